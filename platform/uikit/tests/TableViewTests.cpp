#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace objc;

namespace {

using RowId = std::pair<long, long>; // section, row

// A cell that counts how often the table prepares it for reuse.
class CountingCell : public UITableViewCell {
    OBJC_CLASS_DECLARE(CountingCell)
public:
    int prepared = 0;
    void prepare() {
        ++prepared;
        sendSuper<void>(this, CountingCell::classObject(), "prepareForReuse"_sel);
    }
};
void CountingCell::registerMethods(ClassBuilder<CountingCell>& b) { b.method<&CountingCell::prepare>("prepareForReuse"); }
OBJC_CLASS_DEFINE(CountingCell, UITableViewCell)

// Data source and delegate of one section of rows (or several), recording every call.
class RowSource : public NSObject {
    OBJC_CLASS_DECLARE(RowSource)
public:
    std::vector<long> rows{100};             // rows per section
    bool nullCells = false;                  // hand out no cell at all
    std::vector<RowId> asked;                // cellForRowAtIndexPath calls
    std::vector<UITableViewCell*> handedOut; // the cells returned, in order
    int made = 0;                            // cells created (not dequeued)
    std::vector<RowId> selected;             // didSelectRowAtIndexPath calls
    std::vector<double> scrolledTo;          // offsets seen by scrollViewDidScroll:

    long sections(UITableView*) { return static_cast<long>(rows.size()); }
    long rowsIn(UITableView*, long s) { return rows[static_cast<size_t>(s)]; }
    Strong<UITableViewCell> cellFor(UITableView* table, NSIndexPath* ip) {
        asked.emplace_back(ip->section(), ip->row());
        if (nullCells) return nullptr;
        Strong<UITableViewCell> cell = table->dequeueReusableCell("row");
        if (!cell) {
            cell = UITableViewCell::create<CountingCell>(UITableViewCellStyleSubtitle, "row");
            ++made;
        }
        cell->textLabel()->setTextString(std::to_string(ip->section()) + "." + std::to_string(ip->row()));
        handedOut.push_back(cell.get());
        return cell;
    }
    void didSelect(UITableView*, NSIndexPath* ip) { selected.emplace_back(ip->section(), ip->row()); }
    void didScroll(UIScrollView* s) { scrolledTo.push_back(s->contentOffset().y); }
};
void RowSource::registerMethods(ClassBuilder<RowSource>& b) {
    b.method<&RowSource::sections>("numberOfSectionsInTableView:");
    b.method<&RowSource::rowsIn>("tableView:numberOfRowsInSection:");
    b.method<&RowSource::cellFor>("tableView:cellForRowAtIndexPath:");
    b.method<&RowSource::didSelect>("tableView:didSelectRowAtIndexPath:");
    b.method<&RowSource::didScroll>("scrollViewDidScroll:");
}
OBJC_CLASS_DEFINE(RowSource, NSObject)

// Adds section headers (30 points, reusable) and rows of 50 points.
class SectionedSource : public RowSource {
    OBJC_CLASS_DECLARE(SectionedSource)
public:
    std::vector<long> headersAsked;
    Strong<UIView> header(UITableView* table, long s) {
        headersAsked.push_back(s);
        Strong<NSString> id = NSString::string("header");
        Strong<UITableViewHeaderFooterView> h = table->dequeueReusableHeaderFooterViewWithIdentifier(id);
        if (!h) h = UITableViewHeaderFooterView::createWithReuseIdentifier("header");
        h->textLabel()->setTextString("Header " + std::to_string(s));
        return h;
    }
    double headerHeight(UITableView*, long) { return 30; }
    double rowHeightAt(UITableView*, NSIndexPath*) { return 50; }
};
void SectionedSource::registerMethods(ClassBuilder<SectionedSource>& b) {
    b.method<&SectionedSource::header>("tableView:viewForHeaderInSection:");
    b.method<&SectionedSource::headerHeight>("tableView:heightForHeaderInSection:");
    b.method<&SectionedSource::rowHeightAt>("tableView:heightForRowAtIndexPath:");
}
OBJC_CLASS_DEFINE(SectionedSource, RowSource)

// A list delegate whose scrollViewDidScroll: gets hooked the way an extension would.
class HookedListDelegate : public RowSource {
    OBJC_CLASS_DECLARE(HookedListDelegate)
};
void HookedListDelegate::registerMethods(ClassBuilder<HookedListDelegate>&) {}
OBJC_CLASS_DEFINE(HookedListDelegate, RowSource)

std::vector<RowId> visibleRows(UITableView* table) {
    std::vector<RowId> out;
    Strong<NSArray> paths = table->indexPathsForVisibleRows();
    for (const auto& o : *paths) {
        auto* ip = cast<NSIndexPath>(o.get());
        out.emplace_back(ip->section(), ip->row());
    }
    return out;
}

std::vector<RowId> rowRange(long first, long last) {
    std::vector<RowId> out;
    for (long r = first; r <= last; ++r) out.emplace_back(0, r);
    return out;
}

// A table of five 44-point rows in view, its source and a manual clock.
struct TableFixture : ::testing::Test {
    void SetUp() override {
        NSRunLoop::mainRunLoop()->useManualClock(0);
        table = UITableView::create(CGRectMake(0, 0, 320, 220), UITableViewStylePlain);
        source = make<RowSource>();
        table->setDataSource(source);
        table->setDelegate(source);
    }
    void TearDown() override { NSRunLoop::mainRunLoop()->useRealClock(); }
    Strong<UITableView> table;
    Strong<RowSource> source;
};

} // namespace

TEST_F(TableFixture, AsksTheDataSourceForExactlyTheRowsInView) {
    struct Step {
        double offset;
        long first, last;
    };
    const Step steps[] = {
        {0, 0, 4},                  // five rows fill 220 points
        {22, 0, 5},                 // half of row 0 still shows, row 5 comes in
        {44, 1, 5},                 // row 0 has left; row 6 starts exactly at the bottom edge
        {45, 1, 6}, {4180, 95, 99}, // the end of the list
    };
    std::vector<RowId> shown;
    for (const Step& s : steps) {
        source->asked.clear();
        table->setContentOffset({0, s.offset});
        table->layoutIfNeeded();
        std::vector<RowId> expected = rowRange(s.first, s.last);
        EXPECT_EQ(visibleRows(table), expected) << "offset " << s.offset;
        std::vector<RowId> newlyShown;
        for (const RowId& r : expected)
            if (std::find(shown.begin(), shown.end(), r) == shown.end()) newlyShown.push_back(r);
        EXPECT_EQ(source->asked, newlyShown) << "offset " << s.offset;
        shown = expected;
    }
    EXPECT_EQ(table->contentSize(), CGSizeMake(320, 4400));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(97, 0))->frame(), CGRectMake(0, 97 * 44, 320, 44));
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)), nullptr);

    source->asked.clear();
    table->layoutIfNeeded(); // nothing moved: nobody is asked again
    EXPECT_TRUE(source->asked.empty());
}

TEST_F(TableFixture, CellsThatScrollOutAreHandedOutAgainAfterPrepareForReuse) {
    table->layoutIfNeeded();
    ASSERT_EQ(source->handedOut.size(), 5u);
    std::vector<UITableViewCell*> firstPage = source->handedOut;
    table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))->setHighlighted(true);

    // One row at a time through the whole list: the same cells come round again.
    for (int step = 0; step < 95; ++step) {
        table->scrollBy(44);
        table->layoutIfNeeded();
    }
    EXPECT_EQ(visibleRows(table), rowRange(95, 99));
    EXPECT_EQ(source->made, 5); // a row leaves before the next one is asked for
    EXPECT_EQ(source->handedOut.size(), 100u);
    UITableViewCell* reused = source->handedOut[5]; // row 5 took the cell row 0 left
    EXPECT_EQ(reused, firstPage[0]);
    EXPECT_FALSE(reused->isHighlighted());
    int prepared = 0;
    for (UITableViewCell* c : firstPage) prepared += static_cast<CountingCell*>(c)->prepared;
    EXPECT_EQ(prepared, 95); // once for every cell handed out again
    EXPECT_EQ(reused->superviewPtr(), table.get());
    EXPECT_EQ(table->subviews().size(), 5u); // cells that left are off the table

    // reloadData pools every visible cell; the data source takes the same ones back.
    source->handedOut.clear();
    table->reloadData();
    table->layoutIfNeeded();
    ASSERT_EQ(source->handedOut.size(), 5u);
    for (UITableViewCell* c : source->handedOut) EXPECT_NE(std::find(firstPage.begin(), firstPage.end(), c), firstPage.end());
    EXPECT_EQ(source->made, 5);
}

TEST_F(TableFixture, MissingCellsAndAGoneDataSourceLeaveRowsEmpty) {
    source->nullCells = true;
    table->layoutIfNeeded();
    EXPECT_EQ(source->asked, rowRange(0, 4));
    EXPECT_TRUE(table->visibleCellList().empty());

    source->nullCells = false;
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->visibleCellList().size(), 5u);
    source = nullptr; // the table does not keep its data source alive
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(table->visibleCellList().empty());
    EXPECT_EQ(table->contentSize().height, 0);
}

TEST_F(TableFixture, EveryOffsetChangeReachesTheDelegate) {
    table->layoutIfNeeded();
    table->setBounces(false);
    table->setContentOffset({0, 10});
    table->setContentOffset({0, 10}); // no change, no message
    table->scrollBy(30);
    table->scrollBy(100000); // clamped to the end
    table->scrollBy(10);     // already at the end
    send(table, "setContentOffset:"_sel, CGPointMake(0, 0));
    EXPECT_EQ(source->scrolledTo, (std::vector<double>{10, 40, 4180, 0}));

    // An animated change reports every step and ends exactly at the target.
    source->scrolledTo.clear();
    send(table, "setContentOffset:animated:"_sel, CGPointMake(0, 300), true);
    EXPECT_TRUE(source->scrolledTo.empty());
    NSRunLoop::mainRunLoop()->advance(1.0);
    ASSERT_GT(source->scrolledTo.size(), 5u);
    EXPECT_TRUE(std::is_sorted(source->scrolledTo.begin(), source->scrolledTo.end()));
    EXPECT_EQ(source->scrolledTo.back(), 300);
    EXPECT_FALSE(table->isAnimatingScroll());
}

namespace {
IMP g_prevDidScroll;
int g_hookedScrolls = 0;
void hookedDidScroll(Object* self, SEL cmd, Object* scrollView) {
    callImp(g_prevDidScroll, self, cmd, scrollView);
    ++g_hookedScrolls;
    send(scrollView, "setBounces:"_sel, false);
    send(scrollView, "setAlwaysBounceVertical:"_sel, false);
    send(scrollView, "setAlwaysBounceHorizontal:"_sel, false);
}
} // namespace

TEST_F(TableFixture, AHookedScrollViewDidScrollRunsAndCanStopTheBounce) {
    MSHookMessageEx(HookedListDelegate::classObject(), sel("scrollViewDidScroll:"), imp(&hookedDidScroll), &g_prevDidScroll);
    ASSERT_TRUE(g_prevDidScroll);
    auto hooked = make<HookedListDelegate>();
    table->setDataSource(hooked);
    table->setDelegate(hooked);
    table->layoutIfNeeded();
    ASSERT_TRUE(table->bounces());
    ASSERT_TRUE(table->alwaysBounceVertical());

    // The first drag past the top stretches; the hook turns bouncing off while told about
    // it, so the list snaps back to its end at once instead of springing.
    table->scrollBy(-60);
    EXPECT_EQ(g_hookedScrolls, 2);
    EXPECT_EQ(hooked->scrolledTo.size(), 2u); // the previous implementation ran each time
    EXPECT_LT(hooked->scrolledTo.front(), 0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->isAnimatingScroll());
    EXPECT_FALSE(table->bounces());
    EXPECT_FALSE(table->alwaysBounceVertical());
    table->scrollBy(-60); // now it no longer leaves the range at all
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(g_hookedScrolls, 2);
}

TEST_F(TableFixture, BouncingDecidesWhetherTheOffsetLeavesItsRange) {
    struct Case {
        const char* name;
        bool bounces;
        bool always;
        long rows;
        double dy;
        bool overshoots;
        double rest;
    };
    const Case cases[] = {
        {"bounces off, past the top", false, false, 100, -80, false, 0},
        {"bounces off, past the end", false, false, 100, 5000, false, 4180},
        {"bounces, past the top", true, false, 100, -80, true, 0},
        {"bounces, past the end", true, false, 100, 5000, true, 4180},
        {"bounces, rows fit", true, false, 3, 80, false, 0},
        {"bounces, rows fit, always bounce", true, true, 3, 80, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source->rows = {c.rows};
        table->setContentOffset({0, 0});
        table->setBounces(c.bounces);
        table->setAlwaysBounceVertical(c.always);
        table->reloadData();
        table->scrollBy(c.dy);
        double y = table->contentOffset().y;
        if (c.overshoots) {
            EXPECT_NE(y, c.rest);
            EXPECT_LT(std::abs(y - c.rest), std::abs(c.dy)); // stretched less than dragged
            EXPECT_TRUE(table->isAnimatingScroll());
        } else {
            EXPECT_EQ(y, c.rest);
            EXPECT_FALSE(table->isAnimatingScroll());
        }
        NSRunLoop::mainRunLoop()->advance(1.0); // the spring back ends at the edge
        EXPECT_EQ(table->contentOffset().y, c.rest);
        EXPECT_FALSE(table->isAnimatingScroll());
    }

    // Insets widen the range.
    table->setBounces(false);
    table->setContentInset({20, 0, 10, 0});
    source->rows = {100};
    table->reloadData();
    table->scrollBy(-100);
    EXPECT_EQ(table->contentOffset().y, -20);
    table->scrollBy(10000);
    EXPECT_EQ(table->contentOffset().y, 4190);
}

TEST(ScrollView, ContentIsDrawnShiftedByTheOffsetAndClippedToTheBounds) {
    auto root = UIView::create(CGRectMake(0, 0, 100, 200));
    root->setBackgroundColor(UIColor::whiteColor());
    auto scroll = UIView::create<UIScrollView>(CGRectMake(0, 0, 100, 100));
    scroll->setContentSize({100, 300});
    auto block = UIView::create(CGRectMake(0, 100, 100, 50)); // content y 100…150
    block->setBackgroundColor(UIColor::redColor());
    scroll->addSubview(block);
    root->addSubview(scroll);
    auto redAt = [&](int y) {
        Strong<UIImage> image = uikit::renderViewToImage(root, 1);
        const uint8_t* px = image->data() + (static_cast<size_t>(y) * image->pixelWidth() + 50) * 4;
        return px[0] > 200 && px[1] < 50 && px[2] < 50;
    };
    EXPECT_FALSE(redAt(50));
    EXPECT_FALSE(redAt(125)); // below the scroll view: clipped away
    scroll->setContentOffset({0, 75});
    EXPECT_FALSE(redAt(20));
    EXPECT_TRUE(redAt(30)); // content y 105
    EXPECT_TRUE(redAt(70));
    EXPECT_FALSE(redAt(80));
    EXPECT_FALSE(redAt(150));
}

TEST(TableHeaders, EachSectionGetsItsHeaderAndPlainHeadersFloat) {
    auto table = UITableView::create(CGRectMake(0, 0, 320, 400), UITableViewStylePlain);
    auto source = make<SectionedSource>();
    source->rows = {3, 3, 3, 3}; // sections of 30 + 3 × 50 = 180 points
    table->setDataSource(source);
    table->setDelegate(source);
    table->layoutIfNeeded();

    EXPECT_EQ(source->headersAsked, (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(table->contentSize().height, 720);
    EXPECT_EQ(table->rectForHeaderInSection(2), CGRectMake(0, 360, 320, 30));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)), CGRectMake(0, 260, 320, 50));
    for (long s = 0; s < 3; ++s) {
        auto header = cast<UITableViewHeaderFooterView>(table->headerViewForSection(s).get());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frame(), table->rectForHeaderInSection(s));
        EXPECT_EQ(header->textLabel()->displayedText(), "Header " + std::to_string(s));
    }
    EXPECT_EQ(table->headerViewForSection(3), nullptr);
    EXPECT_EQ(visibleRows(table), (std::vector<RowId>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}));
    // Headers lie over the rows.
    EXPECT_TRUE(isKindOfClass(table->subviews().back().get(), UITableViewHeaderFooterView::classObject()));

    // At 200 section 0 is gone and its header went to the pool; section 1's header floats
    // at the top edge, and section 3's header comes in reusing section 0's view.
    UIView* first = table->headerViewForSection(0).get();
    table->setContentOffset({0, 200});
    table->layoutIfNeeded();
    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->frame(), CGRectMake(0, 200, 320, 30));
    EXPECT_EQ(table->headerViewForSection(2)->frame().origin.y, 360);
    EXPECT_EQ(table->headerViewForSection(3).get(), first);
    EXPECT_EQ(source->headersAsked, (std::vector<long>{0, 1, 2, 3}));

    // Near the section's end the next section pushes the floating header up.
    table->setContentOffset({0, 340});
    table->layoutIfNeeded();
    EXPECT_EQ(table->headerViewForSection(1)->frame().origin.y, 330);

    // A grouped table's headers stay with their sections.
    auto grouped = UITableView::create(CGRectMake(0, 0, 320, 400), UITableViewStyleGrouped);
    grouped->setDataSource(source);
    grouped->setDelegate(source);
    grouped->setContentOffset({0, 200});
    grouped->layoutIfNeeded();
    EXPECT_EQ(grouped->headerViewForSection(1)->frame().origin.y, 180);
}

TEST(TableCells, EachStyleLaysOutItsLabels) {
    std::vector<uint8_t> pixels(30 * 30 * 4, 255);
    Strong<UIImage> icon = UIImage::imageWithPixels(30, 30, 1, pixels);
    ASSERT_TRUE(icon);

    auto subtitle = UITableViewCell::create(UITableViewCellStyleSubtitle, "cell");
    ASSERT_TRUE(subtitle);
    subtitle->setFrame(CGRectMake(0, 0, 320, 60));
    subtitle->textLabel()->setTextString("Anna");
    subtitle->detailTextLabel()->setTextString("Lunch?");
    subtitle->layoutIfNeeded();
    CGRect text = subtitle->textLabel()->frame(), detail = subtitle->detailTextLabel()->frame();
    EXPECT_EQ(subtitle->contentView()->frame(), CGRectMake(0, 0, 320, 60));
    EXPECT_EQ(subtitle->textLabel()->superviewPtr(), subtitle->contentView().get());
    EXPECT_GT(text.size.height, 0);
    EXPECT_GT(detail.size.height, 0);
    EXPECT_EQ(text.origin.x, 15);
    EXPECT_EQ(detail.origin.x, 15);
    EXPECT_EQ(text.size.width, 290);
    EXPECT_EQ(text.maxY(), detail.minY());              // one above the other
    EXPECT_NEAR(text.minY(), 60 - detail.maxY(), 1e-9); // centred together

    subtitle->imageView()->setImage(icon);
    subtitle->setNeedsLayout();
    subtitle->layoutIfNeeded();
    EXPECT_EQ(subtitle->imageView()->frame(), CGRectMake(15, 15, 30, 30));
    EXPECT_EQ(subtitle->textLabel()->frame().origin.x, 60);
    EXPECT_EQ(subtitle->detailTextLabel()->frame().origin.x, 60);

    auto plain = UITableViewCell::create(UITableViewCellStyleDefault, "");
    plain->setFrame(CGRectMake(0, 0, 320, 44));
    plain->textLabel()->setTextString("Mail");
    plain->layoutIfNeeded();
    EXPECT_EQ(plain->detailTextLabel(), nullptr);
    EXPECT_EQ(plain->reuseIdentifier(), nullptr);
    EXPECT_EQ(plain->textLabel()->frame(), CGRectMake(15, 0, 290, 44));

    auto value1 = UITableViewCell::create(UITableViewCellStyleValue1, "v");
    value1->setFrame(CGRectMake(0, 0, 320, 44));
    value1->textLabel()->setTextString("Volume");
    value1->detailTextLabel()->setTextString("High");
    value1->layoutIfNeeded();
    CGRect right = value1->detailTextLabel()->frame();
    EXPECT_EQ(right.maxX(), 305);
    EXPECT_GT(right.size.width, 0);
    EXPECT_LE(value1->textLabel()->frame().maxX(), right.minX());
}

TEST(TableCells, ContentViewAndBackgroundsThroughTheRuntime) {
    auto cell = UITableViewCell::create(UITableViewCellStyleSubtitle, "cell");
    Strong<UIView> content = send<Strong<UIView>>(cell, "contentView"_sel);
    ASSERT_TRUE(content);
    EXPECT_EQ(content, cell->contentView());
    EXPECT_EQ(object_getIvarObject(cell, "_contentView").get(), content.get());
    EXPECT_EQ(send<Strong<NSString>>(cell, "reuseIdentifier"_sel)->str(), "cell");

    // What is put at the bottom of the content view stays under the labels.
    auto tint = UIView::create();
    send(content, "insertSubview:atIndex:"_sel, tint.get(), 0L);
    cell->textLabel();
    EXPECT_EQ(content->subviews().front(), tint);

    // Selection shows the selected background under the content view, unless switched off.
    send(cell, "setSelected:animated:"_sel, true, false);
    Strong<UIView> selectedBackground = cell->selectedBackgroundView();
    EXPECT_FALSE(selectedBackground->isHidden());
    EXPECT_EQ(cell->subviews().back(), content);
    send(cell, "setSelectionStyle:"_sel, static_cast<long>(UITableViewCellSelectionStyleNone));
    EXPECT_TRUE(selectedBackground->isHidden());

    auto header = UITableViewHeaderFooterView::createWithReuseIdentifier("h");
    auto backdrop = UIView::create();
    send(header, "setBackgroundView:"_sel, backdrop.get());
    header->setFrame(CGRectMake(0, 0, 300, 30));
    header->layoutIfNeeded();
    EXPECT_EQ(header->subviews().front(), backdrop);
    EXPECT_EQ(backdrop->frame(), CGRectMake(0, 0, 300, 30));
    EXPECT_EQ(send<Strong<UIView>>(header, "contentView"_sel)->frame(), CGRectMake(0, 0, 300, 30));
    auto replacement = UIView::create();
    header->setBackgroundView(replacement);
    EXPECT_EQ(backdrop->superviewPtr(), nullptr);
}

TEST_F(TableFixture, TappingARowSelectsItAndTellsTheDelegate) {
    auto window = UIWindow::create();
    table->setFrame(CGRectMake(0, 20, 320, 220));
    window->addSubview(table);
    window->layoutIfNeeded();

    window->sendTouch({100, 20 + 2 * 44 + 10}); // row 2
    EXPECT_EQ(source->selected, (std::vector<RowId>{{0, 2}}));
    ASSERT_TRUE(table->indexPathForSelectedRow());
    EXPECT_EQ(table->indexPathForSelectedRow()->row(), 2);
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isHighlighted());

    // After scrolling one row the same point lies on row 3; the old selection goes.
    table->scrollBy(44);
    window->layoutIfNeeded();
    window->sendTouch({100, 20 + 2 * 44 + 10});
    EXPECT_EQ(source->selected, (std::vector<RowId>{{0, 2}, {0, 3}}));
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0))->isSelected());
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0))->isSelected());

    send(table, "deselectRowAtIndexPath:animated:"_sel, NSIndexPath::indexPathForRow(3, 0).get(), false);
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr);
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0))->isSelected());

    // A touch that ends on another row selects nothing and leaves no highlight.
    window->touchDown({100, 20 + 10}, 1);
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))->isHighlighted());
    window->touchUp({100, 20 + 3 * 44 + 10}, 1);
    EXPECT_EQ(source->selected.size(), 2u);
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0))->isHighlighted());
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr);

    // With selection off a tap does nothing.
    table->setAllowsSelection(false);
    window->sendTouch({100, 20 + 10});
    EXPECT_EQ(source->selected.size(), 2u);
    EXPECT_EQ(table->indexPathForSelectedRow(), nullptr);
}

TEST(TableRuntime, ClassesAnswerTheSelectorsOthersSend) {
    struct Entry {
        Class* cls;
        std::vector<const char*> selectors;
    };
    const Entry entries[] = {
        {UIScrollView::classObject(),
         {"contentSize", "setContentSize:", "contentOffset", "setContentOffset:", "setContentOffset:animated:", "contentInset",
          "setContentInset:", "bounces", "setBounces:", "alwaysBounceVertical", "setAlwaysBounceVertical:",
          "alwaysBounceHorizontal", "setAlwaysBounceHorizontal:", "delegate", "setDelegate:", "scrollBy:"}},
        {UITableView::classObject(),
         {"initWithFrame:style:", "dataSource", "setDataSource:", "reloadData",
          "dequeueReusableCellWithIdentifier:", "registerClass:forCellReuseIdentifier:", "cellForRowAtIndexPath:", "visibleCells",
          "deselectRowAtIndexPath:animated:", "indexPathForSelectedRow", "rowHeight", "setRowHeight:", "sectionHeaderHeight",
          "setSectionHeaderHeight:", "layoutSubviews"}},
        {UITableViewCell::classObject(),
         {"initWithStyle:reuseIdentifier:", "contentView", "textLabel", "detailTextLabel", "imageView", "reuseIdentifier",
          "prepareForReuse", "selectionStyle", "setSelected:animated:", "setHighlighted:animated:", "layoutSubviews"}},
        {UITableViewHeaderFooterView::classObject(),
         {"initWithReuseIdentifier:", "initWithFrame:", "contentView", "textLabel", "backgroundView",
          "setBackgroundView:", "layoutSubviews"}},
        {NSIndexPath::classObject(), {"section", "row", "compare:", "isEqual:"}},
    };
    for (const Entry& e : entries)
        for (const char* s : e.selectors)
            EXPECT_TRUE(class_respondsToSelector(e.cls, sel(s))) << class_getName(e.cls) << " " << s;

    auto ip = send<Strong<Object>>(NSIndexPath::classObject(), "indexPathForRow:inSection:"_sel, 4L, 2L);
    auto* p = cast<NSIndexPath>(ip.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->row(), 4);
    EXPECT_EQ(p->section(), 2);
    EXPECT_TRUE(send<bool>(ip, "isEqual:"_sel, NSIndexPath::indexPathForRow(4, 2).get()));
    EXPECT_EQ(p->compare(NSIndexPath::indexPathForRow(0, 3)), -1);

    // A registered class makes cells when the pool is empty.
    auto table = UITableView::create(CGRectMake(0, 0, 320, 100), UITableViewStylePlain);
    send(table, "registerClass:forCellReuseIdentifier:"_sel, static_cast<Object*>(CountingCell::classObject()),
         NSString::string("counted").get());
    auto cell = table->dequeueReusableCell("counted");
    ASSERT_TRUE(cell);
    EXPECT_TRUE(isKindOfClass(cell.get(), CountingCell::classObject()));
    EXPECT_EQ(cell->reuseIdentifierString(), "counted");
    EXPECT_EQ(table->dequeueReusableCell("unknown"), nullptr);
}

// A table in a window under a parent that records the phases of the touches it sees.
struct DragFixture : TableFixture {
    void SetUp() override {
        TableFixture::SetUp();
        window = UIWindow::create();
        parent = UIView::create(CGRectMake(0, 0, 320, 568));
        parent->setTouchHandler([this](UITouch&, UITouchPhase p) { phases.push_back(p); });
        table->setFrame(CGRectMake(0, 20, 320, 220));
        parent->addSubview(table);
        window->addSubview(parent);
        window->layoutIfNeeded();
    }
    bool highlighted(long row) { return table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0))->isHighlighted(); }
    Strong<UIWindow> window;
    Strong<UIView> parent;
    std::vector<UITouchPhase> phases;
};

TEST_F(DragFixture, DraggingMovesTheContentWithTheFingerAndSpringsBackOnRelease) {
    using P = UITouchPhase;
    // Up by 100 from row 4: the content follows exactly, the row is no tap, and the
    // parent hears that the touch is gone once it became a drag.
    window->touchDown({100, 200}, 1);
    EXPECT_TRUE(highlighted(4));
    for (int i = 1; i <= 10; ++i) window->touchMoved({100 + i * 0.5, 200 - 10.0 * i});
    EXPECT_TRUE(table->isDragging());
    EXPECT_FALSE(highlighted(4));
    window->touchUp({105, 100}, 1);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 100);
    EXPECT_FALSE(table->isDragging());
    EXPECT_FALSE(table->isAnimatingScroll());
    EXPECT_TRUE(source->selected.empty());
    EXPECT_EQ(phases, (std::vector<P>{P::Began, P::Cancelled}));
    EXPECT_EQ(source->scrolledTo.back(), 100);

    // Down by 200: 100 past the top, shown rubber-banded while the finger is down (no
    // spring back under the finger), springing back to the top after release.
    window->touchDown({100, 50}, 1);
    for (int i = 1; i <= 20; ++i) window->touchMoved({100, 50 + 10.0 * i});
    double stretched = -(1.0 - 1.0 / (100 * 0.55 / 220 + 1.0)) * 220;
    EXPECT_NEAR(table->contentOffset().y, stretched, 1e-6);
    NSRunLoop::mainRunLoop()->advance(1.0);
    EXPECT_NEAR(table->contentOffset().y, stretched, 1e-6);
    // Back up under the finger by 100 undoes the stretch exactly.
    for (int i = 1; i <= 10; ++i) window->touchMoved({100, 250 - 10.0 * i});
    EXPECT_NEAR(table->contentOffset().y, 0, 1e-6);
    for (int i = 1; i <= 5; ++i) window->touchMoved({100, 150 + 10.0 * i});
    window->touchUp({100, 200}, 1);
    EXPECT_LT(table->contentOffset().y, 0);
    EXPECT_TRUE(table->isAnimatingScroll());
    NSRunLoop::mainRunLoop()->advance(1.0);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_FALSE(table->isAnimatingScroll());
}

TEST_F(DragFixture, ShortAndCrossWiseMovesAreNoScroll) {
    using P = UITouchPhase;
    struct Case {
        const char* what;
        CGPoint to;
        bool selects;
        std::vector<P> parentSees;
    };
    const Case cases[] = {
        // Within the slop: still a tap on row 2.
        {"wiggle", {106, 20 + 2 * 44 + 16}, true, {P::Began, P::Cancelled}},
        // Sideways on a table that only scrolls vertically: the parent gets the drag.
        {"sideways", {260, 20 + 2 * 44 + 14}, false, {P::Began, P::Moved, P::Moved, P::Ended}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        phases.clear();
        source->selected.clear();
        window->sendDrag({100, 20 + 2 * 44 + 10}, c.to, 2);
        EXPECT_EQ(table->contentOffset().y, 0);
        EXPECT_EQ(source->selected.size(), c.selects ? 1u : 0u);
        EXPECT_FALSE(highlighted(2));
        EXPECT_EQ(phases, c.parentSees);
    }
    // With scrolling off a vertical drag goes on to the parent too.
    table->setScrollEnabled(false);
    phases.clear();
    window->sendDrag({100, 200}, {100, 100}, 2);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(phases, (std::vector<P>{P::Began, P::Moved, P::Moved, P::Ended}));
}

TEST_F(DragFixture, TheWheelScrollsTheScrollViewUnderThePointer) {
    // Over a cell's label, several views deep: the table scrolls, as scrollBy: does.
    EXPECT_TRUE(window->sendScroll({100, 30}, 88));
    EXPECT_EQ(table->contentOffset().y, 88);
    EXPECT_TRUE(window->sendScroll({100, 30}, -44));
    EXPECT_EQ(table->contentOffset().y, 44);
    // Below the table, or with the table's scrolling off, there is nothing to scroll.
    EXPECT_FALSE(window->sendScroll({100, 400}, 40));
    table->setScrollEnabled(false);
    EXPECT_FALSE(window->sendScroll({100, 30}, 40));
    EXPECT_EQ(table->contentOffset().y, 44);
}

namespace {

// Rows that carry their own heights (from their ids), in sections with headers:
// what moves must keep its height and push what follows by exactly that much.
class IdentifiedSource : public NSObject {
    OBJC_CLASS_DECLARE(IdentifiedSource)
public:
    std::vector<std::vector<int>> ids; // the rows' ids, per section
    int heightsAsked = 0;              // heightForRowAtIndexPath calls
    int cellsAsked = 0;                // cellForRowAtIndexPath calls
    long sections(UITableView*) { return static_cast<long>(ids.size()); }
    long rowsIn(UITableView*, long s) { return static_cast<long>(ids[static_cast<size_t>(s)].size()); }
    Strong<UITableViewCell> cellFor(UITableView* table, NSIndexPath* ip) {
        ++cellsAsked;
        Strong<UITableViewCell> cell = table->dequeueReusableCell("row");
        if (!cell) cell = UITableViewCell::create(UITableViewCellStyleDefault, "row");
        cell->textLabel()->setTextString(std::to_string(ids[static_cast<size_t>(ip->section())][static_cast<size_t>(ip->row())]));
        return cell;
    }
    double heightAt(UITableView*, NSIndexPath* ip) {
        ++heightsAsked;
        return 20 + ids[static_cast<size_t>(ip->section())][static_cast<size_t>(ip->row())] % 5 * 10;
    }
    double headerHeight(UITableView*, long s) { return 10 + 5 * static_cast<double>(s % 2); }
};
void IdentifiedSource::registerMethods(ClassBuilder<IdentifiedSource>& b) {
    b.method<&IdentifiedSource::sections>("numberOfSectionsInTableView:");
    b.method<&IdentifiedSource::rowsIn>("tableView:numberOfRowsInSection:");
    b.method<&IdentifiedSource::cellFor>("tableView:cellForRowAtIndexPath:");
    b.method<&IdentifiedSource::heightAt>("tableView:heightForRowAtIndexPath:");
    b.method<&IdentifiedSource::headerHeight>("tableView:heightForHeaderInSection:");
}
OBJC_CLASS_DEFINE(IdentifiedSource, NSObject)

// Where every header and row of a table lies, its content height, and the texts in view.
struct Layout {
    std::vector<CGRect> rects;
    double height = 0;
    std::vector<std::string> shown;
    bool operator==(const Layout&) const = default;
};
Layout layoutOf(UITableView* t) {
    t->layoutIfNeeded();
    Layout l;
    l.height = t->contentSize().height;
    for (long s = 0; s < t->numberOfSections(); ++s) {
        l.rects.push_back(t->rectForHeaderInSection(s));
        for (long r = 0; r < t->numberOfRowsInSection(s); ++r)
            l.rects.push_back(t->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(r, s)));
    }
    Strong<NSArray> visible = t->indexPathsForVisibleRows();
    for (const auto& o : *visible) {
        auto cell = t->cellForRowAtIndexPath(cast<NSIndexPath>(o.get()));
        l.shown.push_back(cell ? cell->textLabel()->displayedText() : "-");
    }
    return l;
}

Strong<NSArray> paths(std::vector<RowId> rows) {
    NSArray::Items items;
    for (auto [s, r] : rows) items.push_back(Strong<Object>(NSIndexPath::indexPathForRow(r, s)));
    return NSArray::arrayWithObjects(std::move(items));
}

} // namespace

// Rows put in keep the cells in view where they are, moved down with their rows (and the
// selection with them): only the new rows' cells are asked for.
TEST(TableUpdates, InsertedRowsLeaveTheCellsInViewWithTheirRows) {
    auto source = make<IdentifiedSource>();
    source->ids = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {11, 12}};
    auto table = UITableView::create(CGRectMake(0, 0, 320, 200), UITableViewStylePlain);
    table->setDataSource(source);
    table->setDelegate(source);
    table->layoutIfNeeded();
    auto cellShowing = [&](const std::string& text) -> UITableViewCell* {
        for (const auto& cell : table->visibleCellList())
            if (cell->textLabel()->displayedText() == text) return cell.get();
        return nullptr;
    };
    UITableViewCell* second = cellShowing("2");
    UITableViewCell* third = cellShowing("3");
    ASSERT_TRUE(second && third);
    table->selectRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0), false, 0);
    ASSERT_TRUE(third->isSelected());

    source->cellsAsked = 0;
    source->ids[0].insert(source->ids[0].begin(), 100);
    source->ids[0].insert(source->ids[0].begin() + 2, 101);
    table->insertRowsAtIndexPathsWithRowAnimation(paths({{0, 2}, {0, 0}}), 0);
    table->layoutIfNeeded();
    EXPECT_EQ(source->cellsAsked, 2);
    EXPECT_EQ(cellShowing("2"), second);
    EXPECT_EQ(cellShowing("3"), third);
    EXPECT_TRUE(third->frame() == table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(4, 0)));
    Strong<NSIndexPath> selected = table->indexPathForSelectedRow();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->row(), 4);
    EXPECT_TRUE(third->isSelected());
    EXPECT_TRUE(cellShowing("100") && cellShowing("101"));
    EXPECT_FALSE(cellShowing("100")->isSelected());
}

// Rows reloaded in view are asked for again, and only they: no height, no other row; rows
// out of view or out of range ask nothing.
TEST(TableUpdates, ReloadedRowsInViewAreAskedAgainAndNothingElse) {
    auto source = make<IdentifiedSource>();
    source->ids = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    auto table = UITableView::create(CGRectMake(0, 0, 320, 100), UITableViewStylePlain);
    table->setDataSource(source);
    table->setDelegate(source);
    Layout before = layoutOf(table.get());
    ASSERT_FALSE(before.shown.empty());
    source->heightsAsked = source->cellsAsked = 0;
    source->ids[0][0] = 91; // same height (91 % 5 == 1 % 5): only what the row shows changes
    table->reloadRowsAtIndexPathsWithRowAnimation(paths({{0, 0}, {0, 9}, {3, 0}}), 0);
    Layout after = layoutOf(table.get());
    EXPECT_EQ(source->cellsAsked, 1);
    EXPECT_EQ(source->heightsAsked, 0);
    EXPECT_EQ(after.rects, before.rects);
    ASSERT_EQ(after.shown.size(), before.shown.size());
    EXPECT_EQ(after.shown[0], "91");
    for (size_t i = 1; i < after.shown.size(); ++i) EXPECT_EQ(after.shown[i], before.shown[i]);
    // Every row in view, through the runtime.
    source->cellsAsked = 0;
    send(table, "reloadRowsAtIndexPaths:withRowAnimation:"_sel, static_cast<Object*>(table->indexPathsForVisibleRows().get()),
         0L);
    table->layoutIfNeeded();
    EXPECT_EQ(static_cast<size_t>(source->cellsAsked), before.shown.size());
}

// Inserted rows and moved sections lay out exactly as a fresh table over the same data
// would, asking only the new rows' heights; counts that do not add up reload instead.
TEST(TableUpdates, InsertsAndMovesLayOutAsAFreshLoad) {
    auto source = make<IdentifiedSource>();
    int next = 100;
    source->ids = {{1, 2, 3}, {4, 5, 6, 7, 8}, {9}, {10, 11}, {}};
    auto table = UITableView::create(CGRectMake(0, 0, 320, 200), UITableViewStylePlain);
    table->setDataSource(source);
    table->setDelegate(source);
    table->setContentOffset({0, 60});
    layoutOf(table);
    auto fresh = [&] {
        auto t = UITableView::create(CGRectMake(0, 0, 320, 200), UITableViewStylePlain);
        t->setDataSource(source);
        t->setDelegate(source);
        t->setContentOffset({0, 60});
        return layoutOf(t);
    };
    auto insert = [&](std::vector<RowId> rows) {
        std::sort(rows.begin(), rows.end());
        for (auto [s, r] : rows)
            source->ids[static_cast<size_t>(s)].insert(source->ids[static_cast<size_t>(s)].begin() + r, next++);
        table->insertRowsAtIndexPathsWithRowAnimation(paths(rows), 0);
    };
    auto move = [&](long from, long to) {
        auto moved = source->ids[static_cast<size_t>(from)];
        source->ids.erase(source->ids.begin() + from);
        source->ids.insert(source->ids.begin() + to, moved);
        table->moveSectionToSection(from, to);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int heightsAsked;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"at the top",
              [&] {
                  insert({{0, 0}});
              },
              1},
             {"inside a section",
              [&] {
                  insert({{1, 2}});
              },
              1},
             {"at the very end",
              [&] {
                  insert({{3, 2}});
              },
              1},
             {"two sections at once",
              [&] {
                  insert({{2, 1}, {0, 1}});
              },
              2},
             {"into an empty section",
              [&] {
                  insert({{4, 0}});
              },
              1},
             {"fifty at the top one by one, then one at the end",
              [&] {
                  for (int i = 0; i < 50; ++i) insert({{1, 0}});
                  insert({{1, static_cast<long>(source->ids[1].size())}});
              },
              51},
             {"a section up", [&] { move(3, 1); }, 0},
             {"a section down", [&] { move(0, 2); }, 0},
             {"a section onto itself", [&] { move(2, 2); }, 0},
             {"moved, then a row into it",
              [&] {
                  move(2, 1);
                  insert({{1, 0}});
              },
              1},
         }) {
        source->heightsAsked = 0;
        c.change();
        EXPECT_EQ(source->heightsAsked, c.heightsAsked) << c.what;
        Layout got = layoutOf(table);
        EXPECT_TRUE(got == fresh()) << c.what;
    }
    // The data source counts two new rows but the table is told of one: it reloads.
    source->ids[0].insert(source->ids[0].begin(), {next, next + 1});
    next += 2;
    source->heightsAsked = 0;
    table->insertRowsAtIndexPathsWithRowAnimation(paths({{0, 0}}), 0);
    EXPECT_GT(source->heightsAsked, 2);
    EXPECT_TRUE(layoutOf(table) == fresh()) << "after the reload";
    table->moveSectionToSection(0, 9);
    EXPECT_TRUE(layoutOf(table) == fresh()) << "a move out of range reloads";
}
