#include "platform/foundation/NSError.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/foundation/tests/DeviceFixture.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "platform/webkit/HTMLPreScanner.h"
#include "platform/webkit/UIWebView.h"
#include "platform/webkit/WebDocument.h"
#include "platform/webkit/WebLayoutWorker.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

using objc::Strong;
using testsupport::LoopbackServer;

namespace {

// Records what a web view tells its delegate; refuses loads of URLs containing "blocked".
class WebRecorder : public objc::NSObject {
    OBJC_CLASS_DECLARE(WebRecorder)
public:
    std::vector<std::string> events; // "start", "finish", "fail <code> <description>", "should <type> <url>"
    bool shouldStart(UIWebView*, NSURLRequest* r, long type) {
        std::string url = r && r->URL() ? r->URL()->absoluteString() : "";
        events.push_back("should " + std::to_string(type) + " " + url);
        return url.find("blocked") == std::string::npos;
    }
    void didStart(UIWebView*) { events.push_back("start"); }
    void didFinish(UIWebView*) { events.push_back("finish"); }
    void didFail(UIWebView*, NSError* e) {
        events.push_back("fail " + std::to_string(e->code()) + " " + e->localizedDescription()->str());
    }
    size_t count(const std::string& prefix) const {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }
};
void WebRecorder::registerMethods(objc::ClassBuilder<WebRecorder>& b) {
    b.method<&WebRecorder::shouldStart>("webView:shouldStartLoadWithRequest:navigationType:");
    b.method<&WebRecorder::didStart>("webViewDidStartLoad:");
    b.method<&WebRecorder::didFinish>("webViewDidFinishLoad:");
    b.method<&WebRecorder::didFail>("webView:didFailLoadWithError:");
}
OBJC_CLASS_DEFINE(WebRecorder, objc::NSObject)

std::string solidPNG(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 255;
    }
    auto png = graphics::encodePNG(px.data(), w, h, static_cast<size_t>(w) * 4);
    return std::string(png.begin(), png.end());
}

class WebViewTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        window_ = UIWindow::create();
        web_ = UIView::create<UIWebView>(CGRectMake(0, 0, 320, 480));
        recorder_ = objc::make<WebRecorder>();
        web_->setDelegate(recorder_.get());
        window_->addSubview(web_.get());
    }
    void TearDown() override {
        web_->stopLoading();
        web_->removeFromSuperview();
        DeviceTest::TearDown();
    }
    // Runs the main loop until the load ends (bounded by seconds).
    bool waitForLoad(double seconds = 10) {
        NSRunLoop* loop = NSRunLoop::mainRunLoop();
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            loop->runUntil(loop->now() + 0.005);
            if (!web_->isLoading()) return true;
        }
        return false;
    }
    void load(const std::string& url, double timeout = 5) {
        auto r = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url).get());
        r->setTimeoutInterval(timeout);
        web_->loadRequest(r.get());
    }
    // Straight RGB of the web view's pixel at a point (scale 2).
    uint32_t rgbAt(double x, double y) {
        auto img = uikit::renderViewToImage(web_.get(), 2);
        int px = static_cast<int>(x * 2), py = static_cast<int>(y * 2);
        const uint8_t* p = img->data() + static_cast<size_t>(py) * img->bytesPerRow() + static_cast<size_t>(px) * 4;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }

    Strong<UIWindow> window_;
    Strong<UIWebView> web_;
    Strong<WebRecorder> recorder_;
};

} // namespace

TEST_F(WebViewTest, PageWithStyleSheetAndImagesRenders) {
    LoopbackServer server({
        {"/",
         {"text/html; charset=utf-8",
          "<html><head><link rel=stylesheet href=\"css/site.css\"><script>document.write('x')</script></head>"
          "<body><h1>Questions</h1><img src=\"blue.png\"><p class=x>text</p><img src=\"/bad.png\"></body></html>"}},
        // The sheet imports itself and one more; each is fetched once.
        {"/css/site.css",
         {"text/css", "@import \"site.css\"; @import url(more.css);\n"
                      "body { margin: 0 } h1 { margin: 0; height: 40px; background-color: #ff0000; color: #ffffff; }"}},
        {"/css/more.css", {"text/css", "img { display: block; width: 50px; height: 50px; } p.x { color: #00ff00 }"}},
        {"/blue.png", {"image/png", solidPNG(10, 10, 0, 0, 255)}},
        {"/bad.png", {"image/png", "\x89PNG\r\n\x1a\n broken"}},
    });
    load(server.url("/"));
    EXPECT_TRUE(web_->isLoading());
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(recorder_->count("start"), 1u);
    EXPECT_EQ(recorder_->count("finish"), 1u);
    EXPECT_EQ(recorder_->count("fail"), 0u);
    for (const char* path : {"/", "/css/site.css", "/css/more.css", "/blue.png", "/bad.png"})
        EXPECT_EQ(server.hits(path), 1) << path;

    EXPECT_EQ(rgbAt(300, 20), 0xff0000u) << "heading's background from the style sheet";
    EXPECT_EQ(rgbAt(25, 65), 0x0000ffu) << "the image, scaled by the imported sheet";
    EXPECT_EQ(rgbAt(100, 65), 0xffffffu) << "white page beside the image";
    EXPECT_NE(rgbAt(5, 460), 0u);
    EXPECT_FALSE(web_->canGoBack());
}

TEST_F(WebViewTest, LinksFollowAndFragmentsScroll) {
    LoopbackServer server({
        {"/a/first.html",
         {"text/html", "<body style=\"margin:0\"><a href=\"next.html\" style=\"display:block;height:50px\">Next</a>"
                       "<a href=\"#end\" style=\"display:block;height:50px\">End</a>"
                       "<a href=\"blocked.html\" style=\"display:block;height:50px\">Blocked</a>"
                       "<a href=\"file:///var/secret.html\" style=\"display:block;height:50px\">File</a>"
                       "<img src=\"file:///var/secret.png\">"
                       "<div style=\"height:3000px\"></div><h2 id=\"end\">End</h2></body>"}},
        {"/a/next.html", {"text/html", "<body style=\"margin:0;background:#0000ff\"><p>Second</p></body>"}},
    });
    put("/var/secret.png", solidPNG(20, 20, 255, 0, 0));
    load(server.url("/a/first.html"));
    ASSERT_TRUE(waitForLoad());
    ASSERT_EQ(recorder_->count("finish"), 1u);
    EXPECT_NE(rgbAt(5, 205), 0xff0000u) << "a page from the network reads no device file";
    EXPECT_EQ(recorder_->events.front(), "should 5 " + server.url("/a/first.html"));

    // A fragment link scrolls to its anchor without loading anything.
    recorder_->events.clear();
    window_->sendTouch(CGPointMake(20, 75));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"should 0 " + server.url("/a/first.html#end")});
    EXPECT_GT(web_->scrollView()->contentOffset().y, 2500);
    EXPECT_EQ(web_->scrollView()->contentOffset().y, web_->scrollView()->maximumContentOffset().y) << "as far as it goes";
    EXPECT_FALSE(web_->isLoading());
    EXPECT_EQ(server.hits("/a/first.html"), 1);
    web_->scrollView()->setContentOffset(CGPointMake(0, 0));

    // The delegate may refuse a link.
    recorder_->events.clear();
    window_->sendTouch(CGPointMake(20, 125));
    EXPECT_EQ(recorder_->events, std::vector<std::string>{"should 0 " + server.url("/a/blocked.html")});
    EXPECT_FALSE(web_->isLoading());

    // A page from the network opens no device files.
    recorder_->events.clear();
    window_->sendTouch(CGPointMake(20, 175));
    EXPECT_EQ(recorder_->events,
              std::vector<std::string>{"fail -1102 You do not have permission to access the requested resource."});
    EXPECT_EQ(web_->document()->url(), server.url("/a/first.html"));

    // A relative link loads the next page in the same view.
    recorder_->events.clear();
    window_->sendTouch(CGPointMake(20, 25));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should 0 " + server.url("/a/next.html"), "start", "finish"}));
    EXPECT_EQ(rgbAt(300, 400), 0x0000ffu);
    ASSERT_TRUE(web_->canGoBack());
    EXPECT_FALSE(web_->canGoForward());

    web_->goBack();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(web_->document()->url(), server.url("/a/first.html"));
    EXPECT_TRUE(web_->canGoForward());
    web_->goForward();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(web_->document()->url(), server.url("/a/next.html"));
    web_->reload();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(server.hits("/a/next.html"), 3);
    EXPECT_EQ(recorder_->count("fail"), 0u);
}

TEST_F(WebViewTest, TransportErrorsFailOnceWithTheirDescription) {
    LoopbackServer server({{"/loop", {"text/html", "", 302, "Location: /loop\r\n"}}});
    struct Case {
        std::string url;
        double timeout;
        std::string event;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort()) + "/", 5,
         "fail -1004 Could not connect to the server."},
        {server.url("/stall"), 0.5, "fail -1001 The request timed out."},
        {"ftp://127.0.0.1/file.html", 5, "fail -1002 unsupported URL"},
        {"mailto:help@example.com", 5, "fail -1002 unsupported URL"},
        {server.url("/loop"), 5, "fail -1007 too many HTTP redirects"},
        {"file:///var/missing.html", 5, "fail -1100 The requested URL was not found on this server."},
    };
    for (const auto& c : cases) {
        recorder_->events.clear();
        load(c.url, c.timeout);
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(waitForLoad()) << c.url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.url;
        EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should 5 " + c.url, "start", c.event})) << c.url;
    }
    EXPECT_FALSE(web_->canGoBack());
}

TEST_F(WebViewTest, StopLoadingEndsTheLoadWithoutCallbacks) {
    LoopbackServer server({});
    load(server.url("/stall"), 5);
    ASSERT_TRUE(web_->isLoading());
    web_->stopLoading();
    EXPECT_FALSE(web_->isLoading());
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    loop->runUntil(loop->now() + 0.2);
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should 5 " + server.url("/stall"), "start"}));
}

TEST_F(WebViewTest, PagesScrollByDragAndWheelAndBounceBack) {
    LoopbackServer server(
        {{"/long",
          {"text/html", "<body style=\"margin:0\"><a href=\"other.html\" style=\"display:block;height:3000px\">x</a></body>"}}});
    load(server.url("/long"));
    ASSERT_TRUE(waitForLoad());
    UIScrollView* scroll = web_->scrollView().get();
    EXPECT_EQ(scroll->contentSize().height, 3000);
    EXPECT_EQ(scroll->contentSize().width, 320);

    // A drag that starts on a link scrolls and follows nothing.
    recorder_->events.clear();
    window_->sendDrag(CGPointMake(100, 400), CGPointMake(100, 100), 10);
    EXPECT_NEAR(scroll->contentOffset().y, 300, 1);
    EXPECT_TRUE(recorder_->events.empty());
    EXPECT_TRUE(window_->sendScroll(CGPointMake(100, 100), 40));
    EXPECT_NEAR(scroll->contentOffset().y, 340, 1);

    // Past the top it stretches, then springs back.
    scroll->setContentOffset(CGPointMake(0, 0));
    window_->touchDown(CGPointMake(100, 100), 1);
    window_->touchMoved(CGPointMake(100, 150));
    window_->touchMoved(CGPointMake(100, 200));
    EXPECT_LT(scroll->contentOffset().y, 0);
    window_->touchUp(CGPointMake(100, 200), 1);
    NSRunLoop* loop = NSRunLoop::mainRunLoop();
    for (int i = 0; i < 200 && scroll->isAnimatingScroll(); ++i) loop->runUntil(loop->now() + 0.01);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_TRUE(recorder_->events.empty());
}

TEST_F(WebViewTest, HTMLStringsResolveAgainstTheirBase) {
    LoopbackServer server({{"/img/dot.png", {"image/png", solidPNG(8, 8, 255, 0, 0)}}});
    web_->loadHTMLStringBaseURL(
        NSString::string("<body style=\"margin:0\"><img src=\"dot.png\" width=40 height=40></body>").get(),
        NSURL::URLWithString(server.url("/img/")).get());
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(recorder_->events, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(server.hits("/img/dot.png"), 1);
    EXPECT_EQ(rgbAt(20, 20), 0xff0000u);

    // A transparent web view shows what lies beneath where the page sets no background.
    web_->setOpaque(false);
    auto img = uikit::renderViewToImage(web_.get(), 2);
    EXPECT_EQ(img->data()[(300 * img->pixelWidth() + 300) * 4 + 3], 0);
}

TEST_F(WebViewTest, ErrorStatusShowsTheServersPage) {
    LoopbackServer server({{"/gone", {"text/html", "<body style=\"margin:0;background:#00ff00\">Not here</body>", 404}}});
    load(server.url("/gone"));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(recorder_->count("fail"), 0u);
    EXPECT_EQ(recorder_->count("finish"), 1u);
    EXPECT_EQ(rgbAt(200, 300), 0x00ff00u);
}

TEST_F(WebViewTest, PagesDeclaredInLatin1AreConverted) {
    LoopbackServer server({{"/latin", {"text/html; charset=ISO-8859-1", "<h1 id=\"caf\xe9\">Caf\xe9</h1>"}}});
    load(server.url("/latin"));
    ASSERT_TRUE(waitForLoad());
    ASSERT_TRUE(web_->document());
    EXPECT_TRUE(web_->document()->anchorTop("caf\xc3\xa9"));
}

TEST_F(WebViewTest, FileURLsLoadFromTheDeviceRoot) {
    put("/var/mobile/FAQ/index.html", "<body style=\"margin:0\"><div style=\"height:30px;background:#ff00ff\"></div>"
                                      "<img src=\"pic.png\" style=\"display:block\"></body>");
    put("/var/mobile/FAQ/pic.png", solidPNG(40, 40, 0, 255, 0));
    load("file:///var/mobile/FAQ/index.html");
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(recorder_->count("finish"), 1u);
    EXPECT_EQ(rgbAt(100, 10), 0xff00ffu);
    EXPECT_EQ(rgbAt(20, 50), 0x00ff00u);
}

TEST_F(WebViewTest, HostilePagesNeitherCrashNorHang) {
    std::string deep;
    for (size_t i = 0; i < WebDocument::kMaxElements / 2 - 10; ++i) deep += "<div><span>"; // far past the nesting limit
    std::string huge(5 * 1024 * 1024, 'a');
    LoopbackServer server({
        {"/deep", {"text/html", deep + "bottom"}},
        {"/huge", {"text/html", huge}},
        {"/broken", {"text/html", "<html><body><p <b>unclosed <table><tr><td><li>x</ul></div>&#xFFFFFFF;<img src="}},
        {"/loop.css", {"text/css", "@import 'loop.css'; body { color: red }"}},
        {"/loop", {"text/html", "<link rel=stylesheet href=loop.css><style>@import 'loop.css';</style><p>x</p>"}},
    });
    struct Case {
        const char* path;
        bool fails;
    };
    for (Case c : {Case{"/deep", false}, Case{"/huge", true}, Case{"/broken", false}, Case{"/loop", false}}) {
        recorder_->events.clear();
        load(server.url(c.path));
        ASSERT_TRUE(waitForLoad(20)) << c.path;
        EXPECT_EQ(recorder_->count("fail"), c.fails ? 1u : 0u) << c.path;
        EXPECT_EQ(recorder_->count("finish"), c.fails ? 0u : 1u) << c.path;
        uikit::renderViewToImage(web_.get(), 2);
    }
    EXPECT_EQ(recorder_->events.back(), "finish");
    EXPECT_EQ(server.hits("/loop.css"), 1);
}

TEST_F(WebViewTest, ScriptAndDataLinksFailAsUnsupported) {
    LoopbackServer server(
        {{"/p",
          {"text/html", "<body style=\"margin:0\"><a href=\" javascript:void(0)\" style=\"display:block;height:50px\">J</a>"
                        "<a href=\"data:text/html,<b>x</b>\" style=\"display:block;height:50px\">D</a>"
                        "<a href=\"JavaScript:alert(1)\" style=\"display:block;height:50px\">K</a></body>"}}});
    load(server.url("/p"));
    ASSERT_TRUE(waitForLoad());
    struct Case {
        double y;
        std::string url;
    };
    for (const Case& c :
         {Case{25, "javascript:void(0)"}, Case{75, "data:text/html,<b>x</b>"}, Case{125, "JavaScript:alert(1)"}}) {
        recorder_->events.clear();
        window_->sendTouch(CGPointMake(20, c.y));
        ASSERT_TRUE(waitForLoad()) << c.url;
        ASSERT_EQ(recorder_->events.size(), 3u) << c.url;
        EXPECT_EQ(recorder_->events[0].rfind("should 0 ", 0), 0u) << c.url;
        EXPECT_EQ(recorder_->events[1], "start") << c.url;
        EXPECT_EQ(recorder_->events[2], "fail -1002 unsupported URL") << c.url;
        EXPECT_EQ(web_->document()->url(), server.url("/p")) << "the page stays";
    }
    EXPECT_EQ(server.hits("/p"), 1);
}

// Pages are laid out away from the main thread: the page shown stays until the next
// one's layout is in, and a page over the layout budget fails with the page shown kept.
TEST_F(WebViewTest, PagesSwapInWhenLaidOutAndOverBudgetOnesFail) {
    std::string many = "<body>";
    for (size_t i = 0; i <= WebDocument::kMaxElements; ++i) many += "<b>x</b>";
    std::string words;
    for (size_t i = 0; i <= WebDocument::kMaxWords; ++i) words += "w ";
    LoopbackServer server({
        {"/a", {"text/html", "<body style=\"margin:0;background:#ff0000\">A</body>"}},
        {"/many", {"text/html", many}},
        {"/words", {"text/html", words}},
    });
    load(server.url("/a"));
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(rgbAt(200, 300), 0xff0000u);

    web_->loadHTMLStringBaseURL(NSString::string("<body style=\"background:#0000ff\">B</body>").get(), nullptr);
    EXPECT_TRUE(web_->isLoading());
    EXPECT_EQ(web_->document()->url(), server.url("/a")) << "shown until the next page is laid out";
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(rgbAt(200, 300), 0x0000ffu);

    load(server.url("/a"));
    ASSERT_TRUE(waitForLoad());
    for (const char* path : {"/many", "/words"}) {
        recorder_->events.clear();
        load(server.url(path));
        ASSERT_TRUE(waitForLoad(20)) << path;
        EXPECT_EQ(recorder_->events.back(), "fail -1103 resource exceeds maximum size") << path;
        EXPECT_EQ(recorder_->count("finish"), 0u) << path;
        EXPECT_EQ(web_->document()->url(), server.url("/a")) << path;
        EXPECT_EQ(rgbAt(200, 300), 0xff0000u) << path;
    }
    web_->goBack();
    ASSERT_TRUE(waitForLoad());
    EXPECT_FALSE(web_->canGoBack()) << "the pages that failed are no entries of the history";
}

// A process that ends while a page is being laid out lets that layout finish before the
// objects made before it (the libraries' own among them) are destroyed.
namespace {
std::atomic<bool> g_layoutRunning{false}; // the job below is inside its pages
std::atomic<bool> g_sentinelGone{false};  // the object made before it was destroyed
struct ExitSentinel {
    ~ExitSentinel() {
        g_sentinelGone = true;
        // Destroyed under a running layout: stays until the layout has seen it.
        while (g_layoutRunning) std::this_thread::yield();
    }
};
} // namespace

TEST(WebLayoutWorker, ExitWaitsForTheLayoutRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ExitSentinel sentinel; // made before the worker's first job
            std::string page;
            for (size_t i = 0; i < WebDocument::kMaxElements / 3; ++i) page += "<p>Some <b>words</b> of text</p>";
            WebLayoutWorker::run([&] {
                g_layoutRunning = true;
                for (int i = 0; i < 3 && !g_sentinelGone; ++i) {
                    WebDocument doc(page, "about:blank");
                    doc.layout(320, 480);
                }
                if (g_sentinelGone) std::_Exit(3);
                g_layoutRunning = false;
            });
            while (!g_layoutRunning) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(WebDocument, TablesDeepInsideTablesLayOutAsBlocks) {
    // Two cells side by side in a table inside `depth` tables: beside each other while the
    // table stays a table, one under the other once it is a block.
    struct Case {
        std::string open, cell, close;
        size_t depth;
        bool sideBySide;
    };
    const std::string t = "<table><tr><td>", te = "</td></tr></table>";
    const std::string c = "<div style=\"display:table\"><div style=\"display:table-cell\">", ce = "</div></div>";
    const Case cases[] = {
        {t, "<table><tr><td id=a>A</td><td id=b>B</td></tr></table>", te, 0, true},
        {t, "<table><tr><td id=a>A</td><td id=b>B</td></tr></table>", te, WebDocument::kMaxTableNesting - 1, true},
        {t, "<table><tr><td id=a>A</td><td id=b>B</td></tr></table>", te, WebDocument::kMaxTableNesting, false},
        {t, "<table><tr><td id=a>A</td><td id=b>B</td></tr></table>", te, 24, false},
        {c,
         "<div style=\"display:table\"><div id=a style=\"display:table-cell\">A</div>"
         "<div id=b style=\"display:table-cell\">B</div></div>",
         ce, WebDocument::kMaxTableNesting - 1, true},
        {c,
         "<div style=\"display:table\"><div id=a style=\"display:table-cell\">A</div>"
         "<div id=b style=\"display:table-cell\">B</div></div>",
         ce, 24, false},
    };
    for (const auto& k : cases) {
        std::string html;
        for (size_t i = 0; i < k.depth; ++i) html += k.open;
        html += k.cell;
        for (size_t i = 0; i < k.depth; ++i) html += k.close;
        // The same at a second width: styles worked out again keep the tables capped.
        for (double width : {320.0, 200.0}) {
            WebDocument doc(html, "about:blank");
            doc.layout(width, 480);
            auto a = doc.anchorTop("a"), b = doc.anchorTop("b");
            ASSERT_TRUE(a && b) << k.depth;
            EXPECT_EQ(*a == *b, k.sideBySide) << k.depth << " " << k.cell << " at " << width;
            if (width == 320) doc.layout(200, 480);
        }
    }
}

TEST(WebDocument, NestingIsLimited) {
    struct Case {
        std::string html;
        size_t depth;
        std::string expected;
    };
    const Case cases[] = {
        {"<div><div><div>x</div></div></div>", 2, "<div><div>x</div></div></div>"},
        {"<p>a<p>b<p>c", 2, "<p>a<p>b<p>c"},
        {"<ul><li>a<li>b<li>c</ul>", 2, "<ul><li>a<li>b<li>c</ul>"},
        {"<b><i>x</i></b><br><img src=a>", 1, "<b>x</i></b><br><img src=a>"},
        {"<script>if (a<b) {}</script><div a='>'>x</div>", 1, "<script>if (a<b) {}</script><div a='>'>x</div>"},
        {"<!-- <div> --><!DOCTYPE html>< 3", 0, "<!-- <div> --><!DOCTYPE html>< 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebDocument::limitNesting(c.html, c.depth), c.expected) << c.html;
}

// A comment left open after other text used to keep the style parser from ever returning.
TEST(WebDocument, StyleCommentsLeftOpenAreClosedWhereTheSheetEnds) {
    struct Case {
        std::string css;
        std::string expected;
    };
    const Case sheets[] = {
        {"x/*", "x/**/"},
        {"p{} /* a", "p{} /* a*/"},
        {"/* a */ b /* c", "/* a */ b /* c*/"},
        {"/* a */", "/* a */"},
        {"p{}/**/", "p{}/**/"},
        {"a{content:\"/*\"}", "a{content:\"/*\"}*/"},
        {"/*/", "/*/*/"},
        {"", ""},
    };
    for (const auto& c : sheets) EXPECT_EQ(HTMLPreScanner::closeStyleComments(c.css), c.expected) << c.css;
    const Case pages[] = {
        {"<style>x/*</style>a", "<style>x/**/</style>a"},
        {"<STYLE media=all>p{}/*</Style><style>/**/</style>", "<STYLE media=all>p{}/**/</Style><style>/**/</style>"},
        {"<style>a{}</style><style>b/*", "<style>a{}</style><style>b/**/"},
        {"<styles>x/*</styles><p>/*", "<styles>x/*</styles><p>/*"},
        {"<p>x/*</p><style", "<p>x/*</p><style"},
    };
    for (const auto& c : pages) EXPECT_EQ(HTMLPreScanner::closeStyleElementComments(c.css), c.expected) << c.css;

    // And such pages and linked sheets lay out.
    for (const char* sheet : {"x/*", " /*", "\x1a/*0;", "p{margin:9px} q/*"}) {
        WebDocument doc("<link rel=stylesheet href=\"/s.css\"><style>y/*</style><p id=a>x", "http://test/p.html");
        for (const auto& url : doc.takeRequests()) {
            std::vector<unsigned char> body(sheet, sheet + std::strlen(sheet));
            doc.addResource(url, &body);
        }
        doc.layout(320, 480);
        EXPECT_TRUE(doc.anchorTop("a")) << sheet;
    }
}
