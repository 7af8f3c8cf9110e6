// The lock-screen list: rows fade by where they end up after a scroll, with or without
// a hook that turns bouncing off from inside "scrollViewDidScroll:" (as the extension does).
#include "platform/springboard/BBBulletin.h"
#include "platform/springboard/SBBulletinListItem.h"
#include "platform/springboard/SBLockScreenNotificationCell.h"
#include "platform/springboard/SBLockScreenNotificationListView.h"
#include "platform/springboard/SBLockScreenNotificationModel.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UITableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using objc::operator""_sel;
using objc::Strong;

bool gTurnBouncingOff = false; // the hook below acts as the extension's while set
objc::IMP gPreviousDidScroll{};

void didScrollHook(objc::Object* self, objc::SEL cmd, objc::Object* scrollView) {
    objc::callImp(gPreviousDidScroll, self, cmd, scrollView);
    if (!gTurnBouncingOff) return;
    objc::send(scrollView, "setBounces:"_sel, false);
    objc::send(scrollView, "setAlwaysBounceVertical:"_sel, false);
    objc::send(scrollView, "setAlwaysBounceHorizontal:"_sel, false);
}

void installHookOnce() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    MSHookMessageEx(objc::objc_getClass("SBLockScreenNotificationListView"), "scrollViewDidScroll:"_sel,
                    objc::imp(&didScrollHook), &gPreviousDidScroll);
}

class LockScreenList : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop()->useManualClock(0);
        installHookOnce();
        gTurnBouncingOff = GetParam();
        list_ = UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 380));
        for (int i = 0; i < 12; ++i) {
            auto b = BBBulletin::make(NSString::string("com.example.mail"), NSString::string("Row " + std::to_string(i)),
                                      NSString::string("text"), i, 0);
            list_->model()->addItem(SBBulletinListItem::make(b, nullptr, "Mail"));
        }
        list_->reloadData();
        list_->layoutIfNeeded();
    }
    void TearDown() override { gTurnBouncingOff = false; }

    // Every cell in view has the alpha its place gives it: faded only above the top edge.
    void expectFadedByPlace(const char* when, int leastOpaque = 3) {
        SCOPED_TRACE(when);
        UITableView* table = list_->tableView();
        double top = table->contentOffset().y;
        auto cells = table->visibleCellList();
        ASSERT_FALSE(cells.empty());
        int opaque = 0;
        for (const auto& cell : cells) {
            double y = cell->frame().origin.y - top;
            double want = y >= 0 ? 1.0 : std::max(0.0, 1.0 + y / SBLockScreenNotificationCell::kHeight);
            EXPECT_NEAR(cell->alpha(), want, 1e-9) << "row at " << cell->frame().origin.y << ", offset " << top;
            if (cell->alpha() == 1.0) ++opaque;
        }
        EXPECT_GE(opaque, leastOpaque);
    }
    // Runs the clock until the list settles, laying out as the window's frames would.
    void settle() {
        for (int i = 0; i < 100; ++i) {
            NSRunLoop::mainRunLoop()->advance(1.0 / 60);
            list_->layoutIfNeeded();
        }
    }

    Strong<SBLockScreenNotificationListView> list_;
};

TEST_P(LockScreenList, RowsFadeByTheirFinalPlacesAfterScrolling) {
    expectFadedByPlace("at the top");
    list_->scrollBy(300);
    list_->layoutIfNeeded();
    expectFadedByPlace("scrolled 300");
    settle();
    expectFadedByPlace("scrolled 300, settled");
    list_->scrollBy(5000); // past the end: stretched while it bounces
    list_->layoutIfNeeded();
    expectFadedByPlace("past the end", 0);
    settle();
    expectFadedByPlace("past the end, settled");
    list_->scrollBy(-130);
    list_->layoutIfNeeded();
    expectFadedByPlace("back up part way");
    list_->scrollBy(-5000);
    settle();
    expectFadedByPlace("back at the top");
}

TEST_P(LockScreenList, AReusedCellDoesNotKeepAnEarlierRowsFade) {
    list_->scrollBy(38); // the first row half faded
    list_->layoutIfNeeded();
    settle();
    expectFadedByPlace("half a row down");
    // New rows: the table hands the faded cell out again for a row fully in view.
    list_->reloadData();
    list_->layoutIfNeeded();
    expectFadedByPlace("reloaded");
}

INSTANTIATE_TEST_SUITE_P(Hooks, LockScreenList, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "WithBouncingTurnedOff" : "Stock"; });

} // namespace
