#pragma once
// A vertical list of rows in sections. Rows and section headers come from a data source
// and a delegate, asked through the runtime; only the rows and headers in view are made,
// and those that scroll out wait in reuse pools for the data source to take them again.
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITableViewHeaderFooterView.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class NSArray;
class NSString;

enum UITableViewStyle : long {
    UITableViewStylePlain = 0,   // headers float at the top while their section is in view
    UITableViewStyleGrouped = 1, // headers scroll with their section
};

// What the table asks of its data source ("dataSource") and delegate ("delegate"), each
// only when the object responds to the selector:
//   data source  "numberOfSectionsInTableView:" (q@:@)          default 1
//                "tableView:numberOfRowsInSection:" (q@:@q)      default 0
//                "tableView:cellForRowAtIndexPath:" (@@:@@)      a null cell leaves the row empty
//   delegate     "tableView:heightForRowAtIndexPath:" (d@:@@)    default rowHeight
//                "tableView:viewForHeaderInSection:" (@@:@q)     default none
//                "tableView:heightForHeaderInSection:" (d@:@q)   default sectionHeaderHeight when
//                                                                the delegate makes header views, else 0
//                "tableView:didSelectRowAtIndexPath:" (v@:@@)    after a tap selected a row
//                "scrollViewDidScroll:" (v@:@)                   after every offset change
class UITableView : public UIScrollView {
    OBJC_CLASS_DECLARE(UITableView)
public:
    UITableView();
    ~UITableView() override;
    using UIView::create;
    // make<UITableView>() then "initWithFrame:style:" through the runtime.
    static objc::Strong<UITableView> create(CGRect frame, long style);

    // "initWithFrame:style:", "initWithFrame:" (plain).
    objc::Strong<objc::Object> initWithFrameStyle(CGRect frame, long style);
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "style": a UITableViewStyle.
    long style() { return style_; }

    // "dataSource", "setDataSource:" (not retained); a new data source reloads at the next layout.
    objc::Strong<objc::Object> dataSource();
    void setDataSource(objc::Object* dataSource);
    // The delegate is the scroll view's ("delegate", "setDelegate:"); setting one here
    // also reloads at the next layout, since heights and headers come from it.
    void setDelegate(objc::Object* delegate);

    // "rowHeight", "setRowHeight:" (44), "sectionHeaderHeight", "setSectionHeaderHeight:" (22).
    double rowHeight();
    void setRowHeight(double height);
    double sectionHeaderHeight();
    void setSectionHeaderHeight(double height);
    // "allowsSelection", "setAllowsSelection:": taps select rows while on.
    bool allowsSelection();
    void setAllowsSelection(bool allows);

    // "reloadData": forgets every row, header and height; the visible ones go to the reuse
    // pools, and the table asks its data source again at once (and lays out at the next pass).
    // The selection is dropped.
    void reloadData();
    // "insertRowsAtIndexPaths:withRowAnimation:": the data source holds these rows already
    // (index paths as they are after the insertion); the table asks only their heights and
    // moves the rows below them down, without animation. What is in view is handed out again
    // at the next layout and the selection is dropped, as after a reload. Rows out of range,
    // or counts that do not add up, reload the whole table instead.
    void insertRowsAtIndexPathsWithRowAnimation(NSArray* indexPaths, long animation);
    // "moveSection:toSection:": the data source has moved the section already; the rows of
    // the sections from the old place to the new keep their heights and move with their
    // sections, whose headers (which belong to the place) are asked again. Out of range: a reload.
    void moveSectionToSection(long section, long newSection);
    // "reloadRowsAtIndexPaths:withRowAnimation:": the rows keep their heights; those in view
    // hand their cells back to the pool, and the data source is asked for them again at the
    // next layout (without animation). Rows not in view, or out of range, need nothing.
    void reloadRowsAtIndexPathsWithRowAnimation(NSArray* indexPaths, long animation);
    // "numberOfSections", "numberOfRowsInSection:" as last loaded.
    long numberOfSections();
    long numberOfRowsInSection(long section);

    // "dequeueReusableCellWithIdentifier:": a cell that scrolled out under this identifier,
    // sent "prepareForReuse"; otherwise a new one of the class registered for it
    // ("registerClass:forCellReuseIdentifier:", made with "initWithStyle:reuseIdentifier:"
    // in the default style); otherwise null.
    objc::Strong<UITableViewCell> dequeueReusableCellWithIdentifier(NSString* identifier);
    objc::Strong<UITableViewCell> dequeueReusableCell(std::string_view identifier);
    void registerClassForCellReuseIdentifier(objc::Object* cellClass, NSString* identifier);
    // "dequeueReusableHeaderFooterViewWithIdentifier:",
    // "registerClass:forHeaderFooterViewReuseIdentifier:": the same for header views.
    objc::Strong<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(NSString* identifier);
    void registerClassForHeaderFooterViewReuseIdentifier(objc::Object* viewClass, NSString* identifier);

    // "cellForRowAtIndexPath:": the cell shown for a visible row, null otherwise.
    objc::Strong<UITableViewCell> cellForRowAtIndexPath(NSIndexPath* indexPath);
    // "headerViewForSection:": the header view shown for a visible section, null otherwise.
    objc::Strong<UIView> headerViewForSection(long section);
    // "visibleCells", "indexPathsForVisibleRows": top to bottom.
    objc::Strong<NSArray> visibleCells();
    objc::Strong<NSArray> indexPathsForVisibleRows();
    std::vector<objc::Strong<UITableViewCell>> visibleCellList() const;
    // "indexPathForCell:" (visible cells only), "indexPathForRowAtPoint:" (content coordinates).
    objc::Strong<NSIndexPath> indexPathForCell(UITableViewCell* cell);
    objc::Strong<NSIndexPath> indexPathForRowAtPoint(CGPoint point);
    // "rectForRowAtIndexPath:", "rectForHeaderInSection:" in content coordinates; zero
    // for a row or section that does not exist.
    CGRect rectForRowAtIndexPath(NSIndexPath* indexPath);
    CGRect rectForHeaderInSection(long section);

    // "indexPathForSelectedRow"; "selectRowAtIndexPath:animated:scrollPosition:" (the
    // position is ignored; the delegate is not told); "deselectRowAtIndexPath:animated:".
    objc::Strong<NSIndexPath> indexPathForSelectedRow();
    void selectRowAtIndexPath(NSIndexPath* indexPath, bool animated, long scrollPosition);
    void deselectRowAtIndexPath(NSIndexPath* indexPath, bool animated);

    // "layoutSubviews": reloads when due, then places the rows and headers in view, taking
    // new ones from the data source and delegate and pooling those that left.
    void layoutSubviews();

    // A tap on a row highlights it while down; released on the same row it selects the row
    // and tells the delegate (the views above are sent touchesCancelled). A touch that
    // moves off as a drag loses the highlight and selects nothing.
    void touchesBegan(UITouch& touch) override;
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void touchesCancelled(UITouch& touch) override;

private:
    struct Row {
        long section; // section index
        long row;     // row index
        bool operator<(const Row& o) const { return section != o.section ? section < o.section : row < o.row; }
        bool operator==(const Row& o) const = default;
    };
    // The content y of each row's top and, last, of the section's bottom. A row put in at
    // either end and a shift of the whole section cost the same at any length: the
    // values are kept less an offset that moves them all at once.
    class RowTops {
    public:
        size_t size() const { return stored_.size(); }
        double operator[](size_t i) const { return stored_[i] + offset_; }
        double front() const { return stored_.front() + offset_; }
        double back() const { return stored_.back() + offset_; }
        void assign(std::vector<double> tops);
        void shift(double dy) { offset_ += dy; }
        // A row of height h put in before row `at` (at == rows: after the last one).
        void insert(size_t at, double h);
        // The index of the first entry above y (greater than it), from index `from` on.
        size_t upperBound(size_t from, double y) const;

    private:
        std::deque<double> stored_; // the tops less offset_
        double offset_ = 0;         // added to every stored value
    };
    struct SectionGeometry {
        double top = 0;          // content y of the section's start (its header)
        double headerHeight = 0; // 0: no header
        RowTops rowTops;         // rows.size() + 1 entries
    };
    void reloadNow();
    void forgetVisible(); // what is in view goes to the pools
    // The rows in view keep their cells, renumbered past rows put in (sorted): only the
    // new rows are asked for at the next layout.
    void keepVisibleRowsPast(const std::vector<Row>& inserted);
    // A height the table falls back on, sanitised; a change reloads at the next layout.
    void setReloadingHeight(double& field, double height);
    void ensureLoaded();
    void loadData();
    double sectionBottom(size_t section) const;
    CGRect rowRect(Row r) const;
    CGRect headerRect(size_t section); // where the header is drawn now
    bool isHeaderView(const UIView* view) const;
    bool validRow(Row r) const;
    std::vector<Row> rowsInRange(double top, double bottom) const;
    std::optional<Row> rowAtY(double y) const;
    std::optional<Row> rowUnderTouch(UITouch& touch);
    void enqueueCell(const objc::Strong<UITableViewCell>& cell);
    void enqueueHeader(const objc::Strong<UIView>& header);
    void layoutRows(double top, double bottom);
    void layoutHeaders(double top, double bottom);
    void setSelectedRow(std::optional<Row> row, bool animated);
    void setHighlightedRow(std::optional<Row> row);

    long style_ = UITableViewStylePlain;                        // a UITableViewStyle
    objc::Weak<objc::Object> dataSource_;                       // rows and cells
    double rowHeight_ = 44;                                     // when the delegate gives no height
    double sectionHeaderHeight_ = 22;                           // when the delegate gives no header height
    bool allowsSelection_ = true;                               // taps select rows
    bool needsReload_ = true;                                   // loadData is due before the next layout
    std::vector<SectionGeometry> sections_;                     // as last loaded
    std::map<Row, objc::Strong<UITableViewCell>> visibleCells_; // rows in view
    std::map<long, objc::Strong<UIView>> visibleHeaders_;       // section headers in view
    std::set<long> headerlessSections_;                         // in view, asked, but given no header view
    std::unordered_map<std::string, std::vector<objc::Strong<UITableViewCell>>> cellPool_;               // by identifier
    std::unordered_map<std::string, std::vector<objc::Strong<UITableViewHeaderFooterView>>> headerPool_; // by identifier
    std::unordered_map<std::string, objc::Class*> cellClasses_;   // registered cell classes
    std::unordered_map<std::string, objc::Class*> headerClasses_; // registered header classes
    std::optional<Row> selected_;                                 // the selected row
    std::optional<Row> highlighted_;                              // the row under a finger
    std::optional<Row> touchRow_;                                 // the row a touch began on
};
