// Lock-screen cells: their tinted backdrops, the cells' default text colours and
// the list that does not bounce.
#include "ExtensionFixture.h"

#include "extension/LockScreenHooks.h"

namespace {

using namespace testsupport;
using objc::Object;
using objc::Strong;

class LockScreenTest : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        list_ = UIView::create<SBLockScreenNotificationListView>(CGRectMake(0, 0, 320, 400));
        for (auto [r, g, b] : {std::tuple{255, 0, 0}, std::tuple{0, 0, 255}}) {
            Strong<SBBulletinListItem> item = objc::make<SBBulletinListItem>();
            item->icon = solidImage(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
            list_->model_->items.push_back(item);
        }
    }
    Strong<SBLockScreenNotificationCell> cellAt(long row) {
        Strong<NSIndexPath> path = NSIndexPath::indexPathForRow(row, 0);
        return objc::send<Strong<SBLockScreenNotificationCell>>(list_, "tableView:cellForRowAtIndexPath:"_sel,
                                                                static_cast<Object*>(nullptr), path.get());
    }
    static std::vector<_UIBackdropView*> cellBackdrops(SBLockScreenNotificationCell* cell) {
        return backdropsIn(cell->contentView());
    }
    static Strong<UIColor> cellClassColor(const char* sel) {
        return objc::send<Strong<UIColor>>(objc::objc_getClass("SBLockScreenNotificationCell"), objc::sel(sel));
    }
    Strong<SBLockScreenNotificationListView> list_;
};

TEST_F(LockScreenTest, EachSetOfFilesGivesItsCellBackdrop) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> files;
        bool backdrop;
        bool tinted;
        double r, g, b, alpha;
    };
    const Case cases[] = {
        {"none", {}, false, false, 0, 0, 0, 0},
        {"colour", {{store::kLockScreenColour, "fff000"}}, true, true, 1, 240 / 255.0, 0, 1},
        {"colour wins over auto colour",
         {{store::kLockScreenColour, "00ff00"}, {store::kLockScreenAutoColor, ""}},
         true,
         true,
         0,
         1,
         0,
         1},
        {"colour with alpha",
         {{store::kLockScreenColour, "00ff00"}, {store::kLockScreenColourAlpha, " 0.25px"}},
         true,
         true,
         0,
         1,
         0,
         0.25},
        {"colour that does not parse", {{store::kLockScreenColour, "00ff0g"}}, true, false, 0, 0, 0, 1},
        {"auto colour: the row's icon", {{store::kLockScreenAutoColor, "Auto Color"}}, true, true, 1, 0, 0, 1},
        {"banner files do not count", {{store::kBannerColour, "ff0000"}, {store::kUnicornEffect, ""}}, false, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [path, content] : c.files) put(path, content);
        list_->cells.clear();
        stock() = {};
        Strong<SBLockScreenNotificationCell> cell = cellAt(0);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell.get(), list_->cells[0].get()); // the stock cell is the one returned
        EXPECT_EQ(stock().cellForRow, 1);
        std::vector<_UIBackdropView*> added = cellBackdrops(cell);
        ASSERT_EQ(added.size(), c.backdrop ? 1u : 0u);
        if (c.backdrop) {
            EXPECT_EQ(cell->contentView()->subviews().front().get(), added[0]);
            EXPECT_EQ(added[0]->style(), 2060);
            if (c.tinted) EXPECT_TRUE(sameColor(tintOf(added[0]), c.r, c.g, c.b));
            else EXPECT_EQ(tintOf(added[0]), nullptr);
            EXPECT_NEAR(tintAlphaOf(added[0]), c.alpha, 1e-6);
        }
        for (const auto& [path, content] : c.files) drop(path);
    }
}

TEST_F(LockScreenTest, PictureIsLoadedForEveryCell) {
    putPicture(store::kLockScreenImage, 10, 200, 30);
    EXPECT_TRUE(sameColor(tintOf(cellBackdrops(cellAt(0))[0]), 10 / 255.0, 200 / 255.0, 30 / 255.0));
    putPicture(store::kLockScreenImage, 0, 0, 90);
    EXPECT_TRUE(sameColor(tintOf(cellBackdrops(cellAt(1))[0]), 0, 0, 90 / 255.0));
    put(store::kLockScreenImage, "broken");
    EXPECT_TRUE(sameColor(tintOf(cellBackdrops(cellAt(1))[0]), 0, 0, 0));
}

TEST_F(LockScreenTest, UnicornCellsGetIndependentColorsThatStay) {
    put(store::kLockScreenUnicornEffect, "Unicorn");
    Strong<SBLockScreenNotificationCell> a = cellAt(0), b = cellAt(1);
    Strong<UIColor> ca = tintOf(cellBackdrops(a)[0]), cb = tintOf(cellBackdrops(b)[0]);
    ASSERT_TRUE(ca && cb);
    EXPECT_NE(ca.get(), cb.get());
    EXPECT_FALSE(ca->red() == cb->red() && ca->green() == cb->green() && ca->blue() == cb->blue());
    NSRunLoop::mainRunLoop()->advance(1.0); // no timer recolours lock-screen cells
    EXPECT_EQ(tintOf(cellBackdrops(a)[0]), ca.get());
    EXPECT_FALSE(parlume::state().colorChanger);
}

TEST_F(LockScreenTest, AReusedCellKeepsOneBackdropOfOurs) {
    put(store::kLockScreenColour, "ff0000");
    put(store::kLockScreenColourAlpha, "0.5");
    Strong<SBLockScreenNotificationCell> cell = cellAt(0);
    Strong<UIView> stockContent = UIView::create(CGRectMake(0, 0, 10, 10));
    cell->contentView()->addSubview(stockContent);
    put(store::kLockScreenColour, "0000ff");
    ASSERT_EQ(cellAt(0).get(), cell.get());
    std::vector<_UIBackdropView*> added = cellBackdrops(cell);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(sameColor(tintOf(added[0]), 0, 0, 1));
    EXPECT_EQ(cell->contentView()->subviews().size(), 3u); // SpringBoard's own content stays

    // Options off: the reused cell is handed out as SpringBoard made it.
    drop(store::kLockScreenColour);
    cellAt(0);
    EXPECT_TRUE(cellBackdrops(cell).empty());
    EXPECT_EQ(stockContent->superviewPtr(), cell->contentView().get());
}

TEST_F(LockScreenTest, DefaultTextColorsAreTheSavedOneForBothTexts) {
    // No file: white, and SpringBoard's own colours are never asked for.
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForPrimaryText"), 1, 1, 1));
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForSecondaryText"), 1, 1, 1));
    EXPECT_EQ(stock().primaryColor + stock().secondaryColor, 0);

    put(store::kLockScreenTextColour, "fff000");
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForPrimaryText"), 1, 240 / 255.0, 0));
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForSecondaryText"), 1, 240 / 255.0, 0));
    EXPECT_EQ(objc::send<Strong<NSString>>(objc::objc_getClass("SBLockScreenNotificationCell"), "grabTextColor"_sel)->str(),
              "fff000");

    // A colour that does not parse: SpringBoard's own defaults.
    put(store::kLockScreenTextColour, "yellow");
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForPrimaryText"), 0.5, 0.5, 0.5));
    EXPECT_TRUE(sameColor(cellClassColor("defaultColorForSecondaryText"), 2 / 3.0, 2 / 3.0, 2 / 3.0));
}

TEST_F(LockScreenTest, ScrollingTurnsBouncingOffWhateverTheSettings) {
    Strong<UIScrollView> scroll = UIView::create<UIScrollView>(CGRectMake(0, 0, 320, 400));
    // All three start as true, so finding them false afterwards can only come from the scroll
    // message. No preference file is written.
    scroll->setBounces(true);
    scroll->setAlwaysBounceVertical(true);
    scroll->setAlwaysBounceHorizontal(true);
    objc::send(list_, "scrollViewDidScroll:"_sel, static_cast<Object*>(scroll.get()));
    EXPECT_EQ(stock().scrolled, 1);
    EXPECT_FALSE(scroll->bounces());
    EXPECT_FALSE(scroll->alwaysBounceVertical());
    EXPECT_FALSE(scroll->alwaysBounceHorizontal());
}

} // namespace
