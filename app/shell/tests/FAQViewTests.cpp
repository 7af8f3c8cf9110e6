// The FAQ page: its web view, the failure alert for the first load and for links, the
// shipped page as it renders, and the alert right after the app's start-up.
#include "app/shell/FAQView.h"

#include "app/shell/BuildSettings.h"
#include "app/shell/ViewController.h"
#include "app/shell/tests/ShellFixture.h"
#include "tests/support/LoopbackServer.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/webkit/UIWebView.h"
#include "platform/webkit/WebDocument.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

using namespace objc;
using testsupport::LoopbackServer;

namespace {

constexpr double W = 320, H = 568;
constexpr const char* kCannotConnect = "Could not connect to the server.";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The address the next FAQ page made by initWithFrame: loads (empty: the build's).
std::string& nextFaqURL() {
    static std::string url;
    return url;
}
IMP& previousInit() {
    static IMP imp;
    return imp;
}
Strong<Object> initWithAddress(Object* self, SEL sel, CGRect frame) {
    Strong<Object> page = callImp<Strong<Object>>(previousInit(), self, sel, frame);
    if (auto* faq = cast<FAQView>(page.get()); faq && !nextFaqURL().empty()) faq->setFaqURL(nextFaqURL());
    return page;
}
// Lets a test give the pages the app builds another address, once per test program.
void hookFaqInit() {
    static bool done = false;
    if (done) return;
    done = true;
    MSHookMessageEx(objc_getClass("FAQView"), sel_registerName("initWithFrame:"), imp(&initWithAddress), &previousInit());
}

class FAQPage : public ShellFixture {
protected:
    void SetUp() override { enterDevice("/tmp/parlume-faq-XXXXXX", 1000); }
    void TearDown() override {
        nextFaqURL().clear();
        dismissAlerts();
        if (page) {
            if (page->faqWebView()) page->faqWebView()->stopLoading();
            page->removeFromSuperview();
        }
        loop->advance(10);
        leaveDevice();
    }

    void makeWindow() {
        window = UIWindow::create();
        window->setBackgroundColor(UIColor::blackColor());
        window->makeKeyAndVisible();
    }
    // A page on screen that loads url (the build's address when empty).
    void build(const std::string& url = "") {
        if (!window) makeWindow();
        page = makeView<FAQView>(CGRectMake(0, 0, W, H));
        if (!url.empty()) page->setFaqURL(url);
        send(page, sel("loadingStage"));
        window->addSubview(page.get());
    }
    // Runs the loop (the web view's loads report through it) until done() holds, at most
    // `seconds` of real time.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            loop->advance(0.01);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool loaded() {
        return pumpUntil([&] { return !page->faqWebView()->isLoading(); });
    }
    bool alertShown() {
        return pumpUntil([] { return UIAlertView::visibleAlert() != nullptr; });
    }
    // The failure alert on screen, with this message.
    void expectFailureAlert(const std::string& message) {
        UIAlertView* alert = UIAlertView::visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title()->str(), "Tovaret");
        EXPECT_EQ(alert->message()->str(), message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        std::string okay = NSBundle::mainBundle()->localizedStringForKey("OKAY", "", "");
        EXPECT_NE(okay, "OKAY") << "the bundle's string table is found";
        EXPECT_EQ(alert->buttonTitleAtIndex(0)->str(), okay);
        EXPECT_EQ(UIAlertView::waitingAlertCount(), 0u) << "one alert per failure";
    }
    void dismissAlert() {
        if (UIAlertView* a = UIAlertView::visibleAlert()) a->dismissWithClickedButtonIndexAnimated(0, true);
        loop->advance(1);
        ASSERT_FALSE(UIAlertView::visibleAlert());
    }
    // Taps the link whose element has this id, scrolled into view first.
    void tapLink(const char* id) {
        UIWebView* web = page->faqWebView().get();
        std::optional<double> top = web->document()->anchorTop(id);
        ASSERT_TRUE(top) << id;
        double x = 0;
        while (x < W && !web->document()->linkAt({x, *top + 8})) x += 4;
        ASSERT_LT(x, W) << id << " is a link";
        web->scrollView()->setContentOffset({0, std::max(0.0, *top - 100)});
        window->layoutIfNeeded();
        double y = *top - web->scrollView()->contentOffset().y + 8;
        window->sendTouch({x + 4, y});
    }
    std::string shown() { return page->faqWebView()->document() ? page->faqWebView()->document()->url() : ""; }

    Strong<UIWindow> window;
    Strong<FAQView> page;
};

// Straight RGB of an image's pixel.
struct Rgb {
    int r, g, b;
};
Rgb rgbAt(UIImage* img, int x, int y) {
    const uint8_t* p = img->data() + static_cast<size_t>(y) * img->bytesPerRow() + static_cast<size_t>(x) * 4;
    return {p[0], p[1], p[2]};
}
bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace

TEST_F(FAQPage, LoadsItsAddressInAClearWebViewFillingThePage) {
    LoopbackServer server({{"/faq.html", {"text/html", "<body><h1>Questions</h1></body>"}}});
    build(server.url("/faq.html"));
    UIWebView* web = page->faqWebView().get();
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->isLoading()) << "loadingStage returns while the page loads";
    EXPECT_EQ(web->request()->URL()->absoluteString(), server.url("/faq.html"));
    ASSERT_EQ(page->subviews().size(), 1u);
    EXPECT_EQ(page->subviews().front().get(), web);
    EXPECT_EQ(web->frame(), CGRectMake(0, 0, W, H));
    EXPECT_EQ(web->delegate().get(), page.get());
    EXPECT_FALSE(web->isOpaque());
    EXPECT_EQ(web->backgroundColor()->alpha(), 0.0);

    ASSERT_TRUE(loaded());
    EXPECT_EQ(shown(), server.url("/faq.html"));
    EXPECT_EQ(server.hits("/faq.html"), 1);
    EXPECT_FALSE(UIAlertView::visibleAlert());
}

TEST_F(FAQPage, AFailedFirstLoadShowsTheAlertWithTheErrorsDescription) {
    std::string huge = "<body>";
    for (size_t i = 0; i <= WebDocument::kMaxElements; ++i) huge += "<p>Question</p>";
    LoopbackServer server({{"/huge.html", {"text/html", huge}}});
    const struct {
        std::string url;
        std::string message;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort()) + "/faq.html", kCannotConnect},
        {"file:///Applications/Parlume.app/FAQ/index.html", "The requested URL was not found on this server."},
        {"ftp://127.0.0.1/faq.html", "unsupported URL"},
        {server.url("/huge.html"), "resource exceeds maximum size"}, // more than a page may lay out
    };
    for (const auto& c : cases) {
        build(c.url);
        ASSERT_TRUE(alertShown()) << c.url;
        expectFailureAlert(c.message);
        EXPECT_EQ(UIAlertView::visibleAlert()->delegate().get(), page.get());
        dismissAlert();
        // Nothing more: no retry, no second alert.
        loop->advance(5);
        EXPECT_FALSE(UIAlertView::visibleAlert()) << c.url;
        EXPECT_FALSE(page->faqWebView()->isLoading());
        page->removeFromSuperview();
    }
}

TEST_F(FAQPage, ShippedPageRendersWithItsHeadingColorAndPicture) {
    installBundle();
    build(); // the build's address: the page in the installed bundle
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(UIAlertView::visibleAlert());
    UIWebView* web = page->faqWebView().get();
    WebDocument* doc = web->document();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title(), "Parlume FAQ");

    // A question's heading in the style sheet's colour.
    std::optional<double> heading = doc->anchorTop("picture");
    ASSERT_TRUE(heading);
    web->scrollView()->setContentOffset({0, *heading - 20});
    Strong<UIImage> shot = uikit::renderViewToImage(page.get(), 2);
    int headingPixels = 0;
    for (int y = 40; y < 80; ++y)
        for (int x = 0; x < 640; ++x)
            if (near(rgbAt(shot.get(), x, y), {0xff, 0xd2, 0x7a}, 10)) ++headingPixels;
    EXPECT_GT(headingPixels, 40) << "heading text in #ffd27a";

    // The picture: its sun (opaque, at (76, 55) in the picture) where the page puts it,
    // 23 points from the left (body, panel border and padding).
    std::optional<double> picture = doc->anchorTop("picture-example");
    ASSERT_TRUE(picture);
    web->scrollView()->setContentOffset({0, *picture - 100});
    shot = uikit::renderViewToImage(page.get(), 2);
    Strong<UIImage> png = UIImage::imageWithContentsOfFile("/Applications/Parlume.app/FAQ/picture-colour.png");
    ASSERT_TRUE(png);
    Rgb sun = rgbAt(png.get(), 76 * 2, 55 * 2);
    EXPECT_TRUE(near(sun, {255, 217, 115}, 3));
    for (auto [dx, dy] : {std::pair{0, 0}, std::pair{-6, 0}, std::pair{6, 4}}) {
        Rgb at = rgbAt(shot.get(), (23 + 76 + dx) * 2, (100 + 55 + dy) * 2);
        EXPECT_TRUE(near(at, sun, 8)) << dx << "," << dy << ": " << at.r << " " << at.g << " " << at.b;
    }
    // Beside the picture the dark panel, not the picture's colours.
    EXPECT_FALSE(near(rgbAt(shot.get(), (23 + 290) * 2, (100 + 55) * 2), sun, 60));
}

TEST_F(FAQPage, ShippedPageScrollsToItsEndAndKeepsThePathInItsPanel) {
    installBundle();
    makeWindow();
    // Where the app puts its pages: below the navigation bar, as tall as the screen.
    page = makeView<FAQView>(CGRectMake(0, 70, W, H));
    send(page, sel("loadingStage"));
    window->addSubview(page.get());
    ASSERT_TRUE(loaded());
    UIWebView* web = page->faqWebView().get();
    EXPECT_EQ(web->frame(), CGRectMake(0, 0, W, H)) << "the frames stay";
    UIScrollView* scroll = web->scrollView().get();
    EXPECT_EQ(scroll->contentInset().bottom, 70);

    // Scrolled as far as it goes, the page's last point is on the screen.
    scroll->setContentOffset(scroll->maximumContentOffset());
    EXPECT_LE(70 + scroll->contentSize().height - scroll->contentOffset().y, H);

    // The settings path, in the code colour, stays inside its panel (10 points from the right).
    std::optional<double> heading = web->document()->anchorTop("settings");
    ASSERT_TRUE(heading);
    scroll->setContentOffset({0, *heading - 20});
    Strong<UIImage> shot = uikit::renderViewToImage(page.get(), 2);
    int inside = 0, outside = 0;
    for (int y = 20 * 2; y < 160 * 2; ++y)
        for (int x = 0; x < W * 2; ++x)
            if (near(rgbAt(shot.get(), x, y), {0x9f, 0xe6, 0xff}, 30)) ++(x < (W - 10) * 2 ? inside : outside);
    EXPECT_GT(inside, 100) << "the path is drawn";
    EXPECT_EQ(outside, 0) << "the path runs past its panel";
}

TEST_F(FAQPage, AFailingLinkOnTheShippedPageShowsTheAlertAgain) {
    const std::string folder = std::string(PARLUME_APP_BUNDLE_DIR) + "/FAQ/";
    LoopbackServer server({
        {"/FAQ/index.html", {"text/html; charset=utf-8", slurp(folder + "index.html")}},
        {"/FAQ/troubleshooting.html", {"text/html; charset=utf-8", slurp(folder + "troubleshooting.html")}},
        {"/FAQ/faq.css", {"text/css", slurp(folder + "faq.css")}},
        {"/FAQ/picture-colour.png", {"image/png", slurp(folder + "picture-colour.png")}},
    });
    build(server.url("/FAQ/index.html"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(server.hits("/FAQ/faq.css"), 1);
    EXPECT_EQ(server.hits("/FAQ/picture-colour.png"), 1);

    // The link works while the server answers.
    tapLink("trouble-link");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shown(), server.url("/FAQ/troubleshooting.html"));
    EXPECT_FALSE(UIAlertView::visibleAlert());
    tapLink("back-link");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(shown(), server.url("/FAQ/index.html"));

    // Then the server goes away: every tap on the link shows the alert, and the page stays.
    server.stop();
    for (int attempt = 0; attempt < 2; ++attempt) {
        tapLink("trouble-link");
        ASSERT_TRUE(alertShown()) << attempt;
        expectFailureAlert(kCannotConnect);
        EXPECT_EQ(shown(), server.url("/FAQ/index.html"));
        dismissAlert();
    }
}

TEST_F(FAQPage, FailureAlertShowsSoonAfterStartUpOverTheWelcomePage) {
    hookFaqInit();
    installBundle();
    nextFaqURL() = "http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort()) + "/faq.html";
    ASSERT_TRUE(UIApplication::launch(nullptr, NSString::string("AppDelegate")));
    window = UIApplication::sharedApplication()->keyWindow();
    ASSERT_TRUE(window);
    auto vc = cast<ViewController>(Strong<Object>(window->rootViewController()));
    ASSERT_TRUE(vc);

    // The loading screen's two seconds, then the pages are built and the FAQ page's load starts.
    loop->advance(2.01);
    page = Strong<FAQView>(cast<FAQView>(vc->page(app::Page::FAQ).get()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->faqURL(), nextFaqURL());
    auto built = std::chrono::steady_clock::now();
    ASSERT_TRUE(alertShown());
    EXPECT_LT(std::chrono::steady_clock::now() - built, std::chrono::seconds(3)) << "soon after start-up";
    expectFailureAlert(kCannotConnect);

    // Meanwhile the welcome page is the page on screen, and stays so.
    loop->advance(1.5);
    UIView* welcome = vc->page(app::Page::Main).get();
    EXPECT_EQ(vc->prevV().get(), welcome);
    EXPECT_EQ(welcome->frame().origin.x, 0);
    EXPECT_EQ(page->frame().origin.x, W);
    EXPECT_TRUE(UIAlertView::visibleAlert());
}
