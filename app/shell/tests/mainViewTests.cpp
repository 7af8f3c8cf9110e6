// The welcome page with feeds served over loopback: the rows it lists, their look, and
// the alert of a tapped row.
#include "app/shell/mainView.h"

#include "app/shell/BuildSettings.h"
#include "app/shell/tests/ShellFixture.h"
#include "tests/support/LoopbackServer.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace objc;
using testsupport::LoopbackServer;

namespace {

// Each test loads a page from a feed address, reads the visible cells back as title and message
// pairs, and compares them with what that feed should give. buildFrom serves a document over
// loopback and hands its address to build, which sets the address, sends loadingStage, and then
// puts the page in the window for layout. Taps go through the window as touches, so they need the
// page on screen with its table unscrolled. The fixture's window lasts a whole test, while page is
// replaced by each build.
constexpr double W = 320, H = 568;

// The defaulted equality compares both texts, so one EXPECT_EQ on two vectors checks count, order
// and content together.
struct Row {
    std::string title, message;
    bool operator==(const Row&) const = default;
};
// Google Test finds this operator through the type's namespace and prints readable rows when a
// comparison fails.
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << "{" << r.title << " | " << r.message << "}"; }

std::string text(UILabel* label) { return label && label->text() ? label->text()->str() : "<none>"; }

class WelcomePage : public ShellFixture {
protected:
    void SetUp() override {
        enterDevice("/tmp/parlume-welcome-XXXXXX", 0);
        window = UIWindow::create();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        dismissAlerts();
        // The page is null when a test ends before its first build.
        if (page) page->removeFromSuperview();
        loop->advance(1);
        leaveDevice();
    }

    // A page built from the feed at url, on screen and laid out.
    void build(const std::string& url) {
        // The former page is not taken out of the window here, so a test that builds again removes
        // it first.
        page = makeView<mainView>(CGRectMake(0, 0, W, H));
        page->setFeedURL(url);
        send(page, sel("loadingStage"));
        window->addSubview(page.get());
        window->layoutIfNeeded();
    }
    // A page built from a feed document served over loopback.
    void buildFrom(const std::string& document) {
        // The server lives only until this function returns, so the feed must have been fetched by
        // the end of build; later taps and scrolls work from what the page already holds.
        LoopbackServer server({{"/feed.json", {"application/json", document}}});
        build(server.url("/feed.json"));
        // Exactly one hit rules out both a feed that was never asked for and one loaded a second
        // time by layout.
        EXPECT_EQ(server.hits("/feed.json"), 1);
    }
    // What the table shows, top to bottom.
    std::vector<Row> rows() {
        std::vector<Row> out;
        // Only cells on screen are listed: at 44 points a row, a 568-point table shows about 13,
        // so longer lists come back cut off.
        for (const Strong<UITableViewCell>& cell : page->tableView()->visibleCellList())
            out.push_back({text(cell->textLabel().get()), text(cell->detailTextLabel().get())});
        return out;
    }
    // Taps row k of the table (default row height).
    void tapRow(int k) { window->sendTouch({W / 2, 44.0 * k + 22}); }

    std::string localized(const char* key) { return NSBundle::mainBundle()->localizedStringForKey(key, "", ""); }

    Strong<UIWindow> window;
    Strong<mainView> page;
};

} // namespace

TEST_F(WelcomePage, ThreeItemsInFeedOrderAndTheSecondOnesAlert) {
    buildFrom(R"([{"title":"First","message":"one"},{"title":"Second","message":"two"},{"title":"Third","message":"three"}])");
    EXPECT_EQ(rows(), (std::vector<Row>{{"First", "one"}, {"Second", "two"}, {"Third", "three"}}));
    EXPECT_EQ(send<long>(page, sel("numberOfSectionsInTableView:"), page->tableView()), 1);
    EXPECT_FALSE(UIAlertView::visibleAlert()) << "nothing shows at start";

    tapRow(1);
    UIAlertView* alert = UIAlertView::visibleAlert();
    // An assertion, not an expectation, because the lines below dereference the alert.
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert, page->news());
    EXPECT_EQ(alert->title()->str(), "Second");
    EXPECT_EQ(alert->message()->str(), "two");
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0)->str(), "Dismiss");
    EXPECT_EQ(alert->delegate().get(), page.get());
    EXPECT_FALSE(page->tableView()->indexPathForSelectedRow()) << "the row is deselected";

    // Dismissing changes nothing else; the list stays as it was.
    alert->dismissWithClickedButtonIndexAnimated(0, true);
    // The dismissal is animated, so the loop is given a second before the alert is expected to be
    // gone.
    loop->advance(1);
    EXPECT_FALSE(UIAlertView::visibleAlert());
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(WelcomePage, DocumentsThatAreNoListOfItemsShowNoRowsAndNoMessage) {
    const struct {
        const char* name;
        std::string document;
    } cases[] = {
        {"an empty array", "[]"},
        {"a body that is not JSON", "<html><body>Service unavailable</body></html>"},
        {"a truncated array", R"([{"title":"a","message":"b"})"},
        {"an empty body", ""},
        {"an object", R"({"title":"a","message":"b"})"},
        {"a string", R"("news")"},
        {"a number", "42"},
        {"null", "null"},
    };
    // The truncated array holds one complete item and the object has an item's keys, yet neither
    // may give a row.
    for (const auto& c : cases) {
        buildFrom(c.document);
        // A body that arrives but can't be used gives an empty list, unlike a failed request,
        // which gives the offline row.
        EXPECT_TRUE(rows().empty()) << c.name;
        EXPECT_EQ(page->items()->count(), 0u) << c.name;
        EXPECT_FALSE(UIAlertView::visibleAlert()) << c.name;
        page->removeFromSuperview();
    }
}

TEST_F(WelcomePage, ItemsKeepOnlyTitleAndMessageAndShowOddValuesAsEmptyTexts) {
    buildFrom(R"([
        {"id": 7, "title": "Extra", "link": "http://x/", "message": "members", "tags": ["a"]},
        {"title": 42, "message": "number title"},
        {"title": "null message", "message": null},
        {"message": "no title"},
        3, "text", null, [],
        {"title": {"nested": true}, "message": false}
    ])");
    EXPECT_EQ(rows(),
              (std::vector<Row>{{"Extra", "members"}, {"", "number title"}, {"null message", ""}, {"", "no title"}, {"", ""}}));

    // Each item holds exactly its two texts; the last built is the page's dictionary.
    ASSERT_EQ(page->items()->count(), 5u);
    auto* first = cast<NSDictionary>(page->items()->objectAtIndex(0).get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->count(), 2u);
    EXPECT_EQ(first->stringForKey("title")->str(), "Extra");
    EXPECT_FALSE(first->objectForKey("link"));
    EXPECT_EQ(page->lastItem(), page->items()->lastObject().get());

    // The row with a number as its title opens an alert with an empty title.
    tapRow(1);
    ASSERT_TRUE(UIAlertView::visibleAlert());
    EXPECT_EQ(UIAlertView::visibleAlert()->title()->str(), "");
    EXPECT_EQ(UIAlertView::visibleAlert()->message()->str(), "number title");
}

TEST_F(WelcomePage, NoAnswerGivesTheOfflineRowAndItsAlert) {
    const std::string offlineTitle = localized("NO_INTERNET"), offlineMessage = localized("NO_INTERNET_MESSAGE");
    // A failed lookup gives back the key itself, which would make the expected texts below
    // meaningless.
    ASSERT_NE(offlineTitle, "NO_INTERNET") << "the bundle's string table is found";
    // With no routes, this server answers /missing.json with an error; it must outlive the loop
    // that uses its address.
    LoopbackServer server({});
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"a port where nothing listens", "http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort()) + "/feed.json"},
        {"an HTTP error", server.url("/missing.json")},
        {"a missing file", "file:///Applications/Parlume.app/feed.json"},
        {"an address that is no URL", "not a url"},
    };
    for (const auto& c : cases) {
        build(c.url);
        EXPECT_EQ(rows(), (std::vector<Row>{{offlineTitle, offlineMessage}})) << c.name;
        EXPECT_FALSE(UIAlertView::visibleAlert()) << c.name;
        page->removeFromSuperview();
    }

    // The loop removed its pages, so the first case is built again to have a row to tap.
    build(cases[0].url);
    tapRow(0);
    UIAlertView* alert = UIAlertView::visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title()->str(), offlineTitle);
    EXPECT_EQ(alert->message()->str(), offlineMessage);
    ASSERT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0)->str(), "Dismiss");
}

TEST_F(WelcomePage, TheLastRowScrollsIntoViewOnAPageBelowTheBar) {
    LoopbackServer server({{"/feed.json", {"application/json", [] {
                                               std::string feed = "[";
                                               for (int i = 0; i < 40; ++i)
                                                   feed += std::string(i ? "," : "") + R"({"title":"Item )" + std::to_string(i) +
                                                           R"(","message":"m"})";
                                               return feed + "]";
                                           }()}}});
    // Where the app puts its pages: below the navigation bar, as tall as the screen.
    page = makeView<mainView>(CGRectMake(0, 70, W, H));
    page->setFeedURL(server.url("/feed.json"));
    send(page, sel("loadingStage"));
    window->addSubview(page.get());
    window->layoutIfNeeded();
    UITableView* table = page->tableView();
    EXPECT_EQ(table->frame(), CGRectMake(0, 0, W, H)) << "the frames stay";
    EXPECT_EQ(table->contentInset().bottom, 70);
    table->setContentOffset(table->maximumContentOffset());
    EXPECT_LE(70 + table->contentSize().height - table->contentOffset().y, H) << "the last row ends on the screen";
}

TEST_F(WelcomePage, PanelTableAndRowsHaveThePagesLook) {
    std::string feed = "[";
    for (int i = 0; i < 40; ++i)
        feed += std::string(i ? "," : "") + R"({"title":"Item )" + std::to_string(i) + R"(","message":"m"})";
    buildFrom(feed + "]");

    // Rasterised at the screen's scale.
    EXPECT_TRUE(page->layer()->shouldRasterize());
    EXPECT_EQ(page->layer()->rasterizationScale(), 2.0);
    // The panel fills the page at its back, in darkBGColor; the plain, clear table fills the panel.
    UIView* panel = page->newsView().get();
    ASSERT_TRUE(panel);
    EXPECT_EQ(page->subviews().front().get(), panel);
    EXPECT_EQ(panel->frame(), CGRectMake(0, 0, W, H));
    double r = -1, g = -1, b = -1, a = -1;
    panel->backgroundColor()->getRed(&r, &g, &b, &a);
    EXPECT_EQ(r + g + b, 0.0);
    EXPECT_DOUBLE_EQ(a, 0.2);
    UITableView* table = page->tableView();
    EXPECT_EQ(table->superviewPtr(), panel);
    EXPECT_EQ(table->frame(), CGRectMake(0, 0, W, H));
    EXPECT_EQ(table->style(), UITableViewStylePlain);
    EXPECT_EQ(table->backgroundColor()->alpha(), 0.0);
    EXPECT_EQ(table->dataSource().get(), page.get());
    EXPECT_EQ(table->delegate().get(), page.get());

    // Subtitle cells under one identifier, white light text on clear.
    Strong<UITableViewCell> cell = table->visibleCellList().front();
    EXPECT_EQ(cell->style(), UITableViewCellStyleSubtitle);
    EXPECT_EQ(cell->reuseIdentifierString(), "newFriendCell");
    EXPECT_EQ(cell->backgroundColor()->alpha(), 0.0);
    for (auto [label, size] : {std::pair{cell->textLabel(), 18.0}, std::pair{cell->detailTextLabel(), 14.0}}) {
        EXPECT_EQ(label->font()->fontName(), "HelveticaNeue-UltraLight");
        EXPECT_EQ(label->font()->pointSize(), size);
        double lr = 0, lg = 0, lb = 0, la = 0;
        label->textColor()->getRed(&lr, &lg, &lb, &la);
        EXPECT_EQ(lr + lg + lb + la, 4.0);
    }

    // Every item has a row, in order, also past the first screen; scrolled-out cells come back.
    EXPECT_EQ(table->numberOfRowsInSection(0), 40);
    table->setContentOffset({0, 44.0 * 30});
    window->layoutIfNeeded();
    EXPECT_EQ(rows().front().title, "Item 30");
    EXPECT_EQ(rows().back().title, "Item 39");
    EXPECT_EQ(table->visibleCellList().front()->reuseIdentifierString(), "newFriendCell");
}
