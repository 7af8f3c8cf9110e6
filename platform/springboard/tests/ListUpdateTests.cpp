// Posting one bulletin places one row: the lock-screen list and Notification Centre
// end up exactly as a full rebuild from all the bulletins would make them.
#include "platform/springboard/BBBulletin.h"
#include "platform/springboard/NotificationCenterView.h"
#include "platform/springboard/SBBulletinListItem.h"
#include "platform/springboard/SBLockScreenNotificationListController.h"
#include "platform/springboard/SBLockScreenNotificationListView.h"
#include "platform/springboard/SBLockScreenNotificationModel.h"
#include "platform/springboard/SBNotificationCenterHeaderView.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using objc::operator""_sel;
using objc::Strong;

// The apps of 40 posts, in order: new apps, the top app again, and apps further down.
std::vector<std::string> postedApps() {
    std::vector<std::string> apps;
    const char* pattern[] = {"com.example.mail",     "com.example.messages", "com.example.mail",
                             "org.unknown.app",      "org.unknown.app",      "",
                             "com.example.messages", "com.example.mail"};
    for (int i = 0; i < 40; ++i) apps.push_back(pattern[(i * 5 + i / 8) % 8]);
    return apps;
}

Strong<SBBulletinListItem> itemFor(const std::string& app, int i) {
    auto b =
        BBBulletin::make(NSString::string(app), NSString::string("Title " + std::to_string(i)), NSString::string("text"), i, i);
    return SBBulletinListItem::make(b, nullptr, app.empty() ? "" : app.substr(app.rfind('.') + 1));
}

// Every header and row of a table, the texts in view and the content height.
std::vector<std::string> describe(UITableView* t) {
    // Pending changes must be laid out first, or the cells in view would still be those of the
    // previous layout. Strings let two tables be compared with one ==, and a failure prints the
    // rows that differ.
    t->layoutIfNeeded();
    std::vector<std::string> out{"height " + std::to_string(t->contentSize().height)};
    for (long s = 0; s < t->numberOfSections(); ++s) {
        CGRect h = t->rectForHeaderInSection(s);
        out.push_back("header " + std::to_string(h.origin.y) + " " + std::to_string(h.size.height));
        for (long r = 0; r < t->numberOfRowsInSection(s); ++r)
            out.push_back("row " + std::to_string(t->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s)).origin.y));
    }
    // The geometry above covers rows out of view as well; text is read only from cells that exist
    // on screen.
    for (const auto& cell : t->visibleCellList()) {
        auto text = cell->textLabel() ? cell->textLabel()->displayedText() : std::string();
        out.push_back("shown " + text + " at " + std::to_string(cell->frame().origin.y));
    }
    return out;
}

struct ListUpdates : ::testing::Test {
    void SetUp() override { NSRunLoop::mainRunLoop()->useManualClock(0); }
    void TearDown() override { NSRunLoop::mainRunLoop()->useRealClock(); }
};

} // namespace

TEST_F(ListUpdates, EachPostPlacesOneLockScreenRowAsAReloadWould) {
    auto list = UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 380));
    auto controller = objc::make<SBLockScreenNotificationListController>();
    controller->setListView(list);
    std::vector<Strong<SBBulletinListItem>> made;
    controller->setItemMaker([&](objc::Object* b) {
        auto item = SBBulletinListItem::make(static_cast<BBBulletin*>(b), nullptr, "Mail");
        made.push_back(item);
        return item;
    });
    std::vector<std::string> apps = postedApps();
    for (int i = 0; i < static_cast<int>(apps.size()); ++i) {
        auto b = BBBulletin::make(NSString::string(apps[i]), NSString::string("Title " + std::to_string(i)),
                                  NSString::string("text"), i, i);
        objc::send(controller, "observer:addBulletin:forFeed:"_sel, static_cast<objc::Object*>(nullptr),
                   static_cast<objc::Object*>(b.get()), static_cast<objc::Object*>(nullptr));
        if (i % 7 == 3) list->layoutIfNeeded(); // frames in between, now and then
    }
    // Newest first, through the model and through the table.
    auto model = list->model();
    ASSERT_EQ(model->count(), 40);
    for (long r = 0; r < 40; ++r)
        EXPECT_EQ(model->listItemAtIndexPath(NSIndexPath::indexPathForRow(r, 0)).get(), made[39 - r].get()) << r;
    EXPECT_EQ(model->newest().get(), made.back().get());
    EXPECT_EQ(model->items().front().get(), made.back().get());
    std::vector<std::string> placed = describe(list->tableView());
    list->reloadData();
    EXPECT_EQ(placed, describe(list->tableView()));
}

TEST_F(ListUpdates, EachPostPlacesItsNotificationCenterRowAsARebuildWouldOpenOrClosed) {
    CGRect screen = CGRectMake(0, 0, 320, 568);
    auto added = UIView::create<NotificationCenterView>(screen);
    added->build();
    std::vector<Strong<SBBulletinListItem>> newestFirst;
    std::vector<std::string> apps = postedApps();
    for (int i = 0; i < static_cast<int>(apps.size()); ++i) {
        auto item = itemFor(apps[i], i);
        newestFirst.insert(newestFirst.begin(), item);
        added->addItem(item);
        if (i % 5 == 2) added->layoutIfNeeded();
    }
    auto rebuilt = UIView::create<NotificationCenterView>(screen);
    rebuilt->build();
    rebuilt->setItems(newestFirst);
    for (NotificationCenterView* v : {added.get(), rebuilt.get()}) v->layoutIfNeeded();
    EXPECT_EQ(describe(added->tableView()), describe(rebuilt->tableView()));
    // Posts while the sheet is closed keep its sections; opening lays out only what shows.
    auto closed = UIView::create<NotificationCenterView>(screen);
    closed->build();
    closed->setHidden(true);
    for (int i = 0; i < static_cast<int>(apps.size()); ++i) {
        closed->addItem(newestFirst[apps.size() - 1 - static_cast<size_t>(i)]);
        if (i % 5 == 2) closed->layoutIfNeeded();
    }
    closed->setHidden(false);
    closed->prepareToOpen();
    closed->layoutIfNeeded();
    EXPECT_EQ(describe(closed->tableView()), describe(rebuilt->tableView()));
    // The same sections, rows and headers, in the same order.
    long sections = added->numberOfSectionsInTableView(nullptr);
    ASSERT_EQ(sections, rebuilt->numberOfSectionsInTableView(nullptr));
    EXPECT_EQ(sections, 5) << "Today and four apps";
    for (long s = 0; s < sections; ++s) {
        long rows = added->tableViewNumberOfRowsInSection(nullptr, s);
        ASSERT_EQ(rows, rebuilt->tableViewNumberOfRowsInSection(nullptr, s)) << s;
        for (long r = s == 0 ? 1 : 0; r < rows; ++r) {
            auto ip = NSIndexPath::indexPathForRow(r, s);
            auto a = objc::cast<UITableViewCell>(added->tableViewCellForRowAtIndexPath(added->tableView(), ip.get()));
            auto b = objc::cast<UITableViewCell>(rebuilt->tableViewCellForRowAtIndexPath(rebuilt->tableView(), ip.get()));
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->textLabel()->displayedText(), b->textLabel()->displayedText()) << s << "." << r;
        }
        auto ha = objc::cast<SBNotificationCenterHeaderView>(added->tableViewViewForHeaderInSection(nullptr, s));
        auto hb = objc::cast<SBNotificationCenterHeaderView>(rebuilt->tableViewViewForHeaderInSection(nullptr, s));
        ASSERT_TRUE(ha && hb) << s;
        auto title = [](objc::Object* header) {
            auto label = objc::cast<UILabel>(objc::object_getIvarObject(header, "_titleLabel"));
            return label ? label->displayedText() : std::string("-");
        };
        EXPECT_EQ(title(ha.get()), title(hb.get())) << s;
    }
}
