#include "platform/uikit/UITableView.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"

#include <algorithm>
#include <cmath>

using objc::operator""_sel;

OBJC_CLASS_DEFINE(UITableView, UIScrollView)

namespace {
// A null object responds to nothing, so a table without a data source or delegate takes the
// default of each optional message.
bool responds(const objc::Strong<objc::Object>& o, objc::SEL s) { return o && objc::respondsToSelector(o.get(), s); }

// A height from outside: negative or not a number counts as nothing.
double sanitizedHeight(double h) { return std::isfinite(h) && h > 0 ? h : 0; }

// The delegate's height of a row, or of a section's header, as a height from outside.
double askedRowHeight(const objc::Strong<objc::Object>& delegate, UITableView* table, long section, long row) {
    objc::Strong<NSIndexPath> ip = NSIndexPath::indexPathForRow(row, section);
    return sanitizedHeight(objc::send<double>(delegate, "tableView:heightForRowAtIndexPath:"_sel, table, ip.get()));
}
double askedHeaderHeight(const objc::Strong<objc::Object>& delegate, UITableView* table, long section) {
    return sanitizedHeight(objc::send<double>(delegate, "tableView:heightForHeaderInSection:"_sel, table, section));
}

// A class counts as a subclass of itself, so the base cell and header classes can be registered
// too.
bool isSubclassOf(objc::Class* c, objc::Class* base) {
    for (; c; c = objc::class_getSuperclass(c))
        if (c == base) return true;
    return false;
}

// The class object passed as an object, or null when it is no class (or a metaclass).
objc::Class* asClass(objc::Object* o) {
    if (!o) return nullptr;
    objc::Class* meta = objc::object_getClass(o);
    if (!meta || !objc::class_isMetaClass(meta)) return nullptr;
    objc::Class* c = static_cast<objc::Class*>(o);
    return objc::class_isMetaClass(c) ? nullptr : c;
}

// A view from its identifier's reuse pool, told to prepare for reuse; null when the pool is empty.
template <class View>
objc::Strong<View> takeReusable(std::unordered_map<std::string, std::vector<objc::Strong<View>>>& pools, const std::string& key) {
    auto pool = pools.find(key);
    if (pool == pools.end() || pool->second.empty()) return nullptr;
    objc::Strong<View> view = std::move(pool->second.back());
    pool->second.pop_back();
    objc::send<void>(view, "prepareForReuse"_sel);
    return view;
}

// Registers a class for an identifier when it is a kind of base; anything else forgets the identifier.
void registerReusable(std::unordered_map<std::string, objc::Class*>& classes, objc::Object* cls, NSString* identifier,
                      objc::Class* base) {
    if (!identifier || identifier->str().empty()) return;
    objc::Class* c = asClass(cls);
    if (c && isSubclassOf(c, base)) classes[identifier->str()] = c;
    else classes.erase(identifier->str());
}
} // namespace

void UITableView::registerMethods(objc::ClassBuilder<UITableView>& b) {
    b.method<&UITableView::initWithFrameStyle>("initWithFrame:style:");
    b.method<&UITableView::initWithFrame>("initWithFrame:");
    b.method<&UITableView::style>("style");
    b.method<&UITableView::dataSource>("dataSource");
    b.method<&UITableView::setDataSource>("setDataSource:");
    b.method<&UITableView::setDelegate>("setDelegate:");
    b.method<&UITableView::rowHeight>("rowHeight");
    b.method<&UITableView::setRowHeight>("setRowHeight:");
    b.method<&UITableView::sectionHeaderHeight>("sectionHeaderHeight");
    b.method<&UITableView::setSectionHeaderHeight>("setSectionHeaderHeight:");
    b.method<&UITableView::allowsSelection>("allowsSelection");
    b.method<&UITableView::setAllowsSelection>("setAllowsSelection:");
    b.method<&UITableView::reloadData>("reloadData");
    b.method<&UITableView::insertRowsAtIndexPathsWithRowAnimation>("insertRowsAtIndexPaths:withRowAnimation:");
    b.method<&UITableView::moveSectionToSection>("moveSection:toSection:");
    b.method<&UITableView::reloadRowsAtIndexPathsWithRowAnimation>("reloadRowsAtIndexPaths:withRowAnimation:");
    b.method<&UITableView::numberOfSections>("numberOfSections");
    b.method<&UITableView::numberOfRowsInSection>("numberOfRowsInSection:");
    b.method<&UITableView::dequeueReusableCellWithIdentifier>("dequeueReusableCellWithIdentifier:");
    b.method<&UITableView::registerClassForCellReuseIdentifier>("registerClass:forCellReuseIdentifier:");
    b.method<&UITableView::dequeueReusableHeaderFooterViewWithIdentifier>("dequeueReusableHeaderFooterViewWithIdentifier:");
    b.method<&UITableView::registerClassForHeaderFooterViewReuseIdentifier>("registerClass:forHeaderFooterViewReuseIdentifier:");
    b.method<&UITableView::cellForRowAtIndexPath>("cellForRowAtIndexPath:");
    b.method<&UITableView::headerViewForSection>("headerViewForSection:");
    b.method<&UITableView::visibleCells>("visibleCells");
    b.method<&UITableView::indexPathsForVisibleRows>("indexPathsForVisibleRows");
    b.method<&UITableView::indexPathForCell>("indexPathForCell:");
    b.method<&UITableView::indexPathForRowAtPoint>("indexPathForRowAtPoint:");
    b.method<&UITableView::rectForRowAtIndexPath>("rectForRowAtIndexPath:");
    b.method<&UITableView::rectForHeaderInSection>("rectForHeaderInSection:");
    b.method<&UITableView::indexPathForSelectedRow>("indexPathForSelectedRow");
    b.method<&UITableView::selectRowAtIndexPath>("selectRowAtIndexPath:animated:scrollPosition:");
    b.method<&UITableView::deselectRowAtIndexPath>("deselectRowAtIndexPath:animated:");
    b.method<&UITableView::layoutSubviews>("layoutSubviews");
}

UITableView::UITableView() = default;
UITableView::~UITableView() = default;

// The init message may return a different object, so the result is what it returned, not the table
// first made.
objc::Strong<UITableView> UITableView::create(CGRect frame, long style) {
    auto t = objc::make<UITableView>();
    return objc::cast<UITableView>(objc::send<objc::Strong<objc::Object>>(t, "initWithFrame:style:"_sel, frame, style));
}

objc::Strong<objc::Object> UITableView::initWithFrameStyle(CGRect frame, long style) {
    // Any value other than grouped becomes plain, so style_ holds one of two values.
    style_ = style == UITableViewStyleGrouped ? UITableViewStyleGrouped : UITableViewStylePlain;
    // Sent to the superclass on purpose: sent to the table itself, "initWithFrame:" would arrive
    // at initWithFrame below, which sends "initWithFrame:style:" straight back here without end.
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, UITableView::classObject(), "initWithFrame:"_sel, frame);
    if (self.get() != this) return self;
    setBackgroundColor(UIColor::whiteColor());
    // A list stretches at its ends even when its rows fit.
    setAlwaysBounceVertical(true);
    return self;
}

objc::Strong<objc::Object> UITableView::initWithFrame(CGRect frame) {
    return objc::send<objc::Strong<objc::Object>>(this, "initWithFrame:style:"_sel, frame,
                                                  static_cast<long>(UITableViewStylePlain));
}

// The data source is held weakly; a user of it locks it first and gets null once it is gone.
objc::Strong<objc::Object> UITableView::dataSource() { return dataSource_.lock(); }

// The new source is not asked anything yet. Setting the data source, the delegate and the heights
// in a row therefore costs one load, at the next layout or query.
void UITableView::setDataSource(objc::Object* dataSource) {
    if (dataSource == dataSource_.get()) return;
    dataSource_.reset(dataSource);
    needsReload_ = true;
    setNeedsLayout();
}

void UITableView::setDelegate(objc::Object* delegate) {
    // Fetched before the superclass replaces it, since the comparison below needs the previous
    // delegate. The superclass hears of the call even when the delegate is the same.
    objc::Strong<objc::Object> old = UIScrollView::delegate();
    UIScrollView::setDelegate(delegate);
    if (old.get() == delegate) return;
    needsReload_ = true;
    setNeedsLayout();
}

double UITableView::rowHeight() { return rowHeight_; }

void UITableView::setRowHeight(double height) { setReloadingHeight(rowHeight_, height); }

double UITableView::sectionHeaderHeight() { return sectionHeaderHeight_; }

void UITableView::setSectionHeaderHeight(double height) { setReloadingHeight(sectionHeaderHeight_, height); }

void UITableView::setReloadingHeight(double& field, double height) {
    height = sanitizedHeight(height);
    if (height == field) return;
    field = height;
    needsReload_ = true;
    setNeedsLayout();
}

bool UITableView::allowsSelection() { return allowsSelection_; }

void UITableView::setAllowsSelection(bool allows) {
    if (allows == allowsSelection_) return;
    allowsSelection_ = allows;
    // Turning selection off clears the present one. It governs touches: selectRowAtIndexPath does
    // not look at it.
    if (!allows) setSelectedRow(std::nullopt, false);
}

// Counts and heights are asked for before this returns; the cells themselves wait for the next
// layout.
void UITableView::reloadData() {
    reloadNow();
    setNeedsLayout();
}

void UITableView::reloadNow() {
    // The shown views go to the pools before the geometry changes, because they are filed under
    // the old row numbers.
    forgetVisible();
    loadData();
}

// Empties everything that refers to a row or section by number, selection included. The cells are
// not told that they are deselected; layoutRows compares and corrects that when one is used again.
// With touchRow_ cleared, a touch in progress can no longer select.
void UITableView::forgetVisible() {
    for (auto& [row, cell] : visibleCells_) enqueueCell(cell);
    visibleCells_.clear();
    for (auto& [section, header] : visibleHeaders_) enqueueHeader(header);
    visibleHeaders_.clear();
    headerlessSections_.clear();
    selected_.reset();
    highlighted_.reset();
    touchRow_.reset();
}

void UITableView::insertRowsAtIndexPathsWithRowAnimation(NSArray* indexPaths, long) {
    if (!indexPaths || indexPaths->count() == 0) return;
    if (needsReload_) return reloadData(); // everything is asked for anyway
    std::vector<Row> rows;
    for (size_t i = 0; i < indexPaths->count(); ++i) {
        auto ip = objc::cast<NSIndexPath>(indexPaths->objectAtIndex(i));
        if (!ip) return reloadData();
        rows.push_back({ip->section(), ip->row()});
    }
    std::sort(rows.begin(), rows.end());
    objc::Strong<objc::Object> source = dataSource_.lock();
    objc::Strong<objc::Object> delegate = UIScrollView::delegate();
    UITableView* self = this;
    // The data source must already count the new rows, in the same sections.
    long sectionCount = 1;
    if (responds(source, "numberOfSectionsInTableView:"_sel))
        sectionCount = std::max(0L, objc::send<long>(source, "numberOfSectionsInTableView:"_sel, self));
    if (static_cast<size_t>(sectionCount) != sections_.size()) return reloadData();
    for (size_t i = 0; i < rows.size();) {
        long s = rows[i].section;
        size_t j = i;
        while (j < rows.size() && rows[j].section == s) ++j;
        if (s < 0 || s >= sectionCount) return reloadData();
        long before = static_cast<long>(sections_[static_cast<size_t>(s)].rowTops.size()) - 1;
        long now = responds(source, "tableView:numberOfRowsInSection:"_sel)
                       ? std::max(0L, objc::send<long>(source, "tableView:numberOfRowsInSection:"_sel, self, s))
                       : 0;
        if (now != before + static_cast<long>(j - i)) return reloadData();
        i = j;
    }
    bool rowHeights = responds(delegate, "tableView:heightForRowAtIndexPath:"_sel);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i] == rows[i - 1]) return reloadData();
        auto& tops = sections_[static_cast<size_t>(rows[i].section)].rowTops;
        if (rows[i].row < 0 || static_cast<size_t>(rows[i].row) >= tops.size()) return reloadData();
    }
    // In ascending order each index is its final one: the rows above it are in place.
    for (const Row& r : rows) {
        double h = rowHeights ? askedRowHeight(delegate, self, r.section, r.row) : rowHeight_;
        sections_[static_cast<size_t>(r.section)].rowTops.insert(static_cast<size_t>(r.row), h);
        for (size_t s = static_cast<size_t>(r.section) + 1; s < sections_.size(); ++s) {
            sections_[s].top += h;
            sections_[s].rowTops.shift(h);
        }
    }
    keepVisibleRowsPast(rows);
    setContentSize({bounds().size.width, sections_.empty() ? 0 : sectionBottom(sections_.size() - 1)});
    setNeedsLayout();
}

void UITableView::keepVisibleRowsPast(const std::vector<Row>& inserted) {
    // In ascending order each inserted index is its final one: a row moves past every
    // new row placed at or above it.
    auto moved = [&](Row r) {
        // With rows inserted at 1 and 3, old row 2 first becomes 3 by the one at 1, then 4 by the
        // one at 3. Testing against the original number would miss the second step.
        for (const Row& n : inserted)
            if (n.section == r.section && n.row <= r.row) ++r.row;
        return r;
    };
    std::map<Row, objc::Strong<UITableViewCell>> kept;
    // Two different rows cannot end up with the same number, so no cell is lost in the new map.
    for (auto& [row, cell] : visibleCells_) kept.emplace(moved(row), std::move(cell));
    visibleCells_ = std::move(kept);
    if (selected_) selected_ = moved(*selected_);
    if (highlighted_) highlighted_ = moved(*highlighted_);
    // The touched row follows its content. If it slid away from under the finger, the comparison
    // in touchesEnded finds another row and selects nothing.
    if (touchRow_) touchRow_ = moved(*touchRow_);
}

void UITableView::reloadRowsAtIndexPathsWithRowAnimation(NSArray* indexPaths, long) {
    if (!indexPaths) return;
    bool any = false;
    for (size_t i = 0; i < indexPaths->count(); ++i) {
        auto ip = objc::cast<NSIndexPath>(indexPaths->objectAtIndex(i));
        if (!ip) continue;
        auto it = visibleCells_.find(Row{ip->section(), ip->row()});
        if (it == visibleCells_.end()) continue;
        if (highlighted_ == it->first) highlighted_.reset();
        enqueueCell(it->second);
        visibleCells_.erase(it);
        any = true;
    }
    if (any) setNeedsLayout();
}

void UITableView::moveSectionToSection(long section, long newSection) {
    if (needsReload_) return reloadData();
    const long n = static_cast<long>(sections_.size());
    if (section < 0 || section >= n || newSection < 0 || newSection >= n) return reloadData();
    if (section == newSection) return;
    SectionGeometry moved = std::move(sections_[static_cast<size_t>(section)]);
    sections_.erase(sections_.begin() + section);
    sections_.insert(sections_.begin() + newSection, std::move(moved));
    // The sections from the first that moved to the last keep their rows' layout, shifted;
    // their headers, which belong to the place, are asked again.
    objc::Strong<objc::Object> delegate = UIScrollView::delegate();
    UITableView* self = this;
    bool headerHeights = responds(delegate, "tableView:heightForHeaderInSection:"_sel);
    bool headerViews = responds(delegate, "tableView:viewForHeaderInSection:"_sel);
    const size_t lo = static_cast<size_t>(std::min(section, newSection)), hi = static_cast<size_t>(std::max(section, newSection));
    double y = lo == 0 ? 0 : sectionBottom(lo - 1);
    for (size_t s = lo; s <= hi; ++s) {
        SectionGeometry& g = sections_[s];
        double header =
            headerHeights ? askedHeaderHeight(delegate, self, static_cast<long>(s)) : (headerViews ? sectionHeaderHeight_ : 0);
        const double delta = y + header - (g.top + g.headerHeight);
        g.top = y;
        g.headerHeight = header;
        g.rowTops.shift(delta);
        y = g.rowTops.back();
    }
    setContentSize({bounds().size.width, sectionBottom(sections_.size() - 1)});
    forgetVisible();
    setNeedsLayout();
}

// Called before geometry is read on behalf of a caller or for layout. The lookups of shown cells
// and headers skip it, since they report what is on screen.
void UITableView::ensureLoaded() {
    if (needsReload_) reloadNow();
}

void UITableView::loadData() {
    needsReload_ = false;
    sections_.clear();
    objc::Strong<objc::Object> source = dataSource_.lock();
    objc::Strong<objc::Object> delegate = UIScrollView::delegate();
    UITableView* self = this;

    long sectionCount = 1;
    if (responds(source, "numberOfSectionsInTableView:"_sel))
        sectionCount = std::max(0L, objc::send<long>(source, "numberOfSectionsInTableView:"_sel, self));
    bool rowCounts = responds(source, "tableView:numberOfRowsInSection:"_sel);
    bool rowHeights = responds(delegate, "tableView:heightForRowAtIndexPath:"_sel);
    bool headerHeights = responds(delegate, "tableView:heightForHeaderInSection:"_sel);
    bool headerViews = responds(delegate, "tableView:viewForHeaderInSection:"_sel);

    double y = 0;
    sections_.resize(static_cast<size_t>(sectionCount));
    for (long s = 0; s < sectionCount; ++s) {
        SectionGeometry& g = sections_[static_cast<size_t>(s)];
        long rows = rowCounts ? std::max(0L, objc::send<long>(source, "tableView:numberOfRowsInSection:"_sel, self, s)) : 0;
        g.top = y;
        g.headerHeight = headerHeights ? askedHeaderHeight(delegate, self, s) : (headerViews ? sectionHeaderHeight_ : 0);
        y += g.headerHeight;
        std::vector<double> tops(static_cast<size_t>(rows) + 1);
        for (long r = 0; r < rows; ++r) {
            tops[static_cast<size_t>(r)] = y;
            y += rowHeights ? askedRowHeight(delegate, self, s, r) : rowHeight_;
        }
        tops.back() = y;
        g.rowTops.assign(std::move(tops));
    }
    setContentSize({bounds().size.width, y});
}

// A real top is the stored number plus offset_. Moving the whole section changes the offset alone,
// however many rows there are.
void UITableView::RowTops::assign(std::vector<double> tops) {
    stored_.assign(tops.begin(), tops.end());
    offset_ = 0;
}

// Makes room for a row of height h that takes index at, which must be at most the present number
// of rows. Inserting at either end leaves the other stored numbers untouched; in the middle, those
// below are rewritten.
void UITableView::RowTops::insert(size_t at, double h) {
    if (at == 0) {
        // Every top moves down by h, and the new row's top is where the first one was.
        const double first = front();
        offset_ += h;
        // The offset is taken off because reading adds it back. Tops 0, 44, 88 with a row of 44 in
        // front become stored -44, 0, 44, 88 with offset 44, read as 0, 44, 88, 132.
        stored_.push_front(first - offset_);
    } else if (at + 1 == stored_.size()) {
        // Here at is the index of the old bottom, which becomes the new row's top; only a new
        // bottom has to be added.
        stored_.push_back(back() + h - offset_);
    } else {
        // The new row takes over the top of the row it displaces, and the entries after it move
        // down by h. The offset plays no part, as stored numbers are compared with stored numbers.
        const double top = stored_[at];
        auto it = stored_.insert(stored_.begin() + static_cast<std::ptrdiff_t>(at), top);
        for (++it; it != stored_.end(); ++it) *it += h;
    }
}

// The index of the first top greater than y, searching from the given index, or the size when
// there is none. The offset is added in the comparison because y is a real position.
size_t UITableView::RowTops::upperBound(size_t from, double y) const {
    auto it = std::upper_bound(stored_.begin() + static_cast<std::ptrdiff_t>(from), stored_.end(), y,
                               [this](double v, double stored) { return v < stored + offset_; });
    return static_cast<size_t>(it - stored_.begin());
}

double UITableView::sectionBottom(size_t section) const { return sections_[section].rowTops.back(); }

bool UITableView::validRow(Row r) const {
    // The last entry of rowTops is a bottom and not a row, hence the + 1. rowRect indexes without
    // a check, so rows from outside pass through here first.
    return r.section >= 0 && static_cast<size_t>(r.section) < sections_.size() && r.row >= 0 &&
           static_cast<size_t>(r.row) + 1 < sections_[static_cast<size_t>(r.section)].rowTops.size();
}

CGRect UITableView::rowRect(Row r) const {
    const auto& tops = sections_[static_cast<size_t>(r.section)].rowTops;
    double top = tops[static_cast<size_t>(r.row)], bottom = tops[static_cast<size_t>(r.row) + 1];
    return CGRectMake(0, top, const_cast<UITableView*>(this)->bounds().size.width, bottom - top);
}

// Gives where the header is drawn now, unlike rectForHeaderInSection, which gives its resting
// place.
CGRect UITableView::headerRect(size_t section) {
    const SectionGeometry& g = sections_[section];
    double y = g.top;
    if (style_ == UITableViewStylePlain) {
        // A plain table's header stays at the top edge while its section is in view,
        // and is pushed up by the next section's header.
        double edge = contentOffset().y + contentInset().top;
        // With a section from 100 to 400 and a header of 20, an edge at 50 leaves the header at
        // 100, an edge at 250 puts it at 250, and an edge at 390 holds it at 380, already partly
        // pushed out.
        y = std::max(g.top, std::min(edge, sectionBottom(section) - g.headerHeight));
    }
    return CGRectMake(0, y, bounds().size.width, g.headerHeight);
}

// Lists the rows that meet the range in ascending order by section and row, which the binary
// search in layoutRows depends on.
std::vector<UITableView::Row> UITableView::rowsInRange(double top, double bottom) const {
    std::vector<Row> out;
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& tops = sections_[s].rowTops;
        // Passes over sections without rows and those lying wholly outside. Edges that merely
        // touch do not count: with tops 20, 64, 124, a range from 64 starts at row 1, because row
        // 0 ends exactly there.
        if (tops.size() < 2 || tops.back() <= top || tops.front() >= bottom) continue;
        // The first row whose bottom lies below the top edge.
        for (size_t r = tops.upperBound(1, top) - 1; r + 1 < tops.size() && tops[r] < bottom; ++r)
            out.push_back({static_cast<long>(s), static_cast<long>(r)});
    }
    return out;
}

// A row owns its top edge but not its bottom one: with tops 20, 64, 124, a y of 64 is row 1.
// Positions inside a header's own space, or past the last row, give nothing.
std::optional<UITableView::Row> UITableView::rowAtY(double y) const {
    for (size_t s = 0; s < sections_.size(); ++s) {
        const auto& tops = sections_[s].rowTops;
        if (tops.size() < 2 || y < tops.front() || y >= tops.back()) continue;
        return Row{static_cast<long>(s), static_cast<long>(tops.upperBound(0, y)) - 1};
    }
    return std::nullopt;
}

long UITableView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
    ensureLoaded();
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return 0;
    return static_cast<long>(sections_[static_cast<size_t>(section)].rowTops.size()) - 1;
}

objc::Strong<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(NSString* identifier) {
    if (!identifier) return nullptr;
    return dequeueReusableCell(identifier->str());
}

objc::Strong<UITableViewCell> UITableView::dequeueReusableCell(std::string_view identifier) {
    if (identifier.empty()) return nullptr;
    std::string key(identifier);
    if (objc::Strong<UITableViewCell> cell = takeReusable(cellPool_, key)) return cell;
    auto registered = cellClasses_.find(key);
    if (registered == cellClasses_.end()) return nullptr;
    objc::Strong<objc::Object> blank = objc::class_createInstance(registered->second);
    objc::Strong<NSString> id = NSString::string(key);
    auto made = objc::send<objc::Strong<objc::Object>>(blank, "initWithStyle:reuseIdentifier:"_sel,
                                                       static_cast<long>(UITableViewCellStyleDefault), id.get());
    return objc::cast<UITableViewCell>(made);
}

void UITableView::registerClassForCellReuseIdentifier(objc::Object* cellClass, NSString* identifier) {
    registerReusable(cellClasses_, cellClass, identifier, UITableViewCell::classObject());
}

objc::Strong<UITableViewHeaderFooterView> UITableView::dequeueReusableHeaderFooterViewWithIdentifier(NSString* identifier) {
    if (!identifier || identifier->str().empty()) return nullptr;
    const std::string& key = identifier->str();
    if (objc::Strong<UITableViewHeaderFooterView> view = takeReusable(headerPool_, key)) return view;
    auto registered = headerClasses_.find(key);
    if (registered == headerClasses_.end()) return nullptr;
    objc::Strong<objc::Object> blank = objc::class_createInstance(registered->second);
    auto made = objc::send<objc::Strong<objc::Object>>(blank, "initWithReuseIdentifier:"_sel, identifier);
    return objc::cast<UITableViewHeaderFooterView>(made);
}

void UITableView::registerClassForHeaderFooterViewReuseIdentifier(objc::Object* viewClass, NSString* identifier) {
    registerReusable(headerClasses_, viewClass, identifier, UITableViewHeaderFooterView::classObject());
}

// Takes a cell off the table and keeps it for reuse. A cell without an identifier could not be
// found again and is let go.
void UITableView::enqueueCell(const objc::Strong<UITableViewCell>& cell) {
    if (!cell) return;
    // A cell that has since been put into another view is left there.
    if (cell->superviewPtr() == this) cell->removeFromSuperview();
    const std::string& id = cell->reuseIdentifierString();
    if (!id.empty()) cellPool_[id].push_back(cell);
}

void UITableView::enqueueHeader(const objc::Strong<UIView>& header) {
    if (!header) return;
    if (header->superviewPtr() == this) header->removeFromSuperview();
    // A delegate may supply any view as a header; one that is not a reusable header view, or has
    // no identifier, is simply released.
    UITableViewHeaderFooterView* reusable = objc::cast<UITableViewHeaderFooterView>(header.get());
    if (reusable && !reusable->reuseIdentifierString().empty())
        headerPool_[reusable->reuseIdentifierString()].push_back(objc::Strong<UITableViewHeaderFooterView>(reusable));
}

// Answers for shown rows alone; a valid row that is scrolled out of sight gives null.
objc::Strong<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath* indexPath) {
    if (!indexPath) return nullptr;
    auto it = visibleCells_.find(Row{indexPath->section(), indexPath->row()});
    return it == visibleCells_.end() ? nullptr : it->second;
}

objc::Strong<UIView> UITableView::headerViewForSection(long section) {
    auto it = visibleHeaders_.find(section);
    return it == visibleHeaders_.end() ? nullptr : it->second;
}

std::vector<objc::Strong<UITableViewCell>> UITableView::visibleCellList() const {
    std::vector<objc::Strong<UITableViewCell>> out;
    out.reserve(visibleCells_.size());
    for (const auto& [row, cell] : visibleCells_) out.push_back(cell);
    return out;
}

objc::Strong<NSArray> UITableView::visibleCells() {
    NSArray::Items items;
    for (const auto& [row, cell] : visibleCells_) items.emplace_back(cell);
    return NSArray::arrayWithObjects(std::move(items));
}

objc::Strong<NSArray> UITableView::indexPathsForVisibleRows() {
    NSArray::Items items;
    for (const auto& [row, cell] : visibleCells_) items.emplace_back(NSIndexPath::indexPathForRow(row.row, row.section));
    return NSArray::arrayWithObjects(std::move(items));
}

objc::Strong<NSIndexPath> UITableView::indexPathForCell(UITableViewCell* cell) {
    if (!cell) return nullptr;
    // Searched by identity, since the map is ordered by row; a pooled cell is not in it and gives
    // null.
    for (const auto& [row, visible] : visibleCells_)
        if (visible.get() == cell) return NSIndexPath::indexPathForRow(row.row, row.section);
    return nullptr;
}

objc::Strong<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) {
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width) return nullptr;
    std::optional<Row> r = rowAtY(point.y);
    return r ? NSIndexPath::indexPathForRow(r->row, r->section) : nullptr;
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath* indexPath) {
    ensureLoaded();
    if (!indexPath) return CGRectZero;
    Row r{indexPath->section(), indexPath->row()};
    return validRow(r) ? rowRect(r) : CGRectZero;
}

CGRect UITableView::rectForHeaderInSection(long section) {
    ensureLoaded();
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return CGRectZero;
    const SectionGeometry& g = sections_[static_cast<size_t>(section)];
    return CGRectMake(0, g.top, bounds().size.width, g.headerHeight);
}

objc::Strong<NSIndexPath> UITableView::indexPathForSelectedRow() {
    return selected_ ? NSIndexPath::indexPathForRow(selected_->row, selected_->section) : nullptr;
}

void UITableView::selectRowAtIndexPath(NSIndexPath* indexPath, bool animated, long) {
    ensureLoaded();
    if (!indexPath) {
        setSelectedRow(std::nullopt, animated);
        return;
    }
    Row r{indexPath->section(), indexPath->row()};
    if (validRow(r)) setSelectedRow(r, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath* indexPath, bool animated) {
    if (!indexPath || !selected_) return;
    if (*selected_ == Row{indexPath->section(), indexPath->row()}) setSelectedRow(std::nullopt, animated);
}

// Keeps at most one row selected, telling the old cell before the new one. A row out of sight is
// merely recorded; its cell gets the state in layoutRows when it comes into view.
void UITableView::setSelectedRow(std::optional<Row> row, bool animated) {
    if (selected_ == row) return;
    if (selected_) {
        auto old = visibleCells_.find(*selected_);
        if (old != visibleCells_.end()) objc::send<void>(old->second, "setSelected:animated:"_sel, false, animated);
    }
    selected_ = row;
    if (selected_) {
        auto now = visibleCells_.find(*selected_);
        if (now != visibleCells_.end()) objc::send<void>(now->second, "setSelected:animated:"_sel, true, animated);
    }
}

void UITableView::setHighlightedRow(std::optional<Row> row) {
    if (highlighted_ == row) return;
    if (highlighted_) {
        auto old = visibleCells_.find(*highlighted_);
        if (old != visibleCells_.end()) objc::send<void>(old->second, "setHighlighted:animated:"_sel, false, false);
    }
    highlighted_ = row;
    if (highlighted_) {
        auto now = visibleCells_.find(*highlighted_);
        if (now != visibleCells_.end()) objc::send<void>(now->second, "setHighlighted:animated:"_sel, true, false);
    }
}

// Loads stale geometry before using it, and places rows before headers so that the headers can
// then be raised above them.
void UITableView::layoutSubviews() {
    objc::sendSuper<void>(this, UITableView::classObject(), "layoutSubviews"_sel);
    ensureLoaded();
    // The content is as wide as the table, so a new width carries over without a reload.
    if (contentSize().width != bounds().size.width) setContentSize({bounds().size.width, contentSize().height});
    double top = contentOffset().y;
    double bottom = top + bounds().size.height;
    layoutRows(top, bottom);
    layoutHeaders(top, bottom);
}

void UITableView::layoutRows(double top, double bottom) {
    std::vector<Row> wanted = rowsInRange(top, bottom);
    // Rows that left go to the pool first, so that the rows coming in can take them.
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
            continue;
        }
        if (highlighted_ == it->first) highlighted_.reset();
        enqueueCell(it->second);
        it = visibleCells_.erase(it);
    }
    objc::Strong<objc::Object> source = dataSource_.lock();
    bool makesCells = responds(source, "tableView:cellForRowAtIndexPath:"_sel);
    for (const Row& r : wanted) {
        auto found = visibleCells_.find(r);
        if (found != visibleCells_.end()) {
            found->second->setFrame(rowRect(r));
            continue;
        }
        if (!makesCells) continue;
        objc::Strong<NSIndexPath> ip = NSIndexPath::indexPathForRow(r.row, r.section);
        auto made = objc::send<objc::Strong<objc::Object>>(source, "tableView:cellForRowAtIndexPath:"_sel,
                                                           static_cast<UITableView*>(this), ip.get());
        objc::Strong<UITableViewCell> cell = objc::cast<UITableViewCell>(made);
        if (!cell) continue;
        // The data source may have handed out a cell still shown in another row.
        for (auto other = visibleCells_.begin(); other != visibleCells_.end(); ++other)
            if (other->second == cell) {
                visibleCells_.erase(other);
                break;
            }
        cell->setFrame(rowRect(r));
        UIView* lowestHeader = nullptr;
        for (const auto& sub : subviews())
            if (sub->superviewPtr() == this && isHeaderView(sub.get())) {
                lowestHeader = sub.get();
                break;
            }
        if (lowestHeader) insertSubviewBelowSubview(cell, lowestHeader);
        else addSubview(cell);
        if (cell->isSelected() != (selected_ == r)) objc::send<void>(cell, "setSelected:animated:"_sel, selected_ == r, false);
        cell->setNeedsLayout();
        visibleCells_.emplace(r, cell);
    }
}

bool UITableView::isHeaderView(const UIView* view) const {
    for (const auto& [section, header] : visibleHeaders_)
        if (header.get() == view) return true;
    return false;
}

void UITableView::layoutHeaders(double top, double bottom) {
    objc::Strong<objc::Object> delegate = UIScrollView::delegate();
    bool makesHeaders = responds(delegate, "tableView:viewForHeaderInSection:"_sel);
    std::set<long> inView;
    for (size_t s = 0; s < sections_.size(); ++s) {
        if (sections_[s].headerHeight <= 0) continue;
        CGRect r = headerRect(s);
        if (r.maxY() > top && r.minY() < bottom) inView.insert(static_cast<long>(s));
    }
    for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) {
        if (inView.count(it->first)) {
            ++it;
            continue;
        }
        enqueueHeader(it->second);
        it = visibleHeaders_.erase(it);
    }
    for (auto it = headerlessSections_.begin(); it != headerlessSections_.end();)
        it = inView.count(*it) ? std::next(it) : headerlessSections_.erase(it);

    for (long s : inView) {
        CGRect r = headerRect(static_cast<size_t>(s));
        auto found = visibleHeaders_.find(s);
        if (found != visibleHeaders_.end()) {
            found->second->setFrame(r);
            continue;
        }
        if (!makesHeaders || headerlessSections_.count(s)) continue;
        auto made = objc::send<objc::Strong<objc::Object>>(delegate, "tableView:viewForHeaderInSection:"_sel,
                                                           static_cast<UITableView*>(this), s);
        objc::Strong<UIView> header = objc::cast<UIView>(made);
        if (!header) {
            headerlessSections_.insert(s);
            continue;
        }
        header->setFrame(r);
        addSubview(header);
        header->setNeedsLayout();
        visibleHeaders_.emplace(s, header);
    }
    // Headers cover rows; a floating one also covers the header it pushes.
    for (auto& [s, header] : visibleHeaders_) bringSubviewToFront(header);
}

std::optional<UITableView::Row> UITableView::rowUnderTouch(UITouch& touch) {
    ensureLoaded();
    CGPoint p = touch.locationInView(this);
    if (p.x < 0 || p.x >= bounds().size.width) return std::nullopt;
    // A floating header over a row takes the touch itself.
    for (const auto& [s, header] : visibleHeaders_)
        if (header->frame().contains(p)) return std::nullopt;
    return rowAtY(p.y);
}

void UITableView::touchesBegan(UITouch& touch) {
    // Remembers where the touch began; touchesEnded needs the same row at the end before it
    // selects.
    touchRow_ = allowsSelection_ ? rowUnderTouch(touch) : std::nullopt;
    if (touchRow_) setHighlightedRow(touchRow_);
    // The views above see it begin too: the touch may turn into a drag they take.
    UIScrollView::touchesBegan(touch);
}

void UITableView::touchesMoved(UITouch& touch) {
    // Messages sent while scrolling could release the table, which is still used after the call.
    objc::Strong<UITableView> keep(this);
    UIScrollView::touchesMoved(touch);
    // Once the gesture is settled one way or the other, the row gives up the touch, and lifting
    // the finger no longer selects.
    if (touchRow_ && dragState() != DragState::Undecided) {
        touchRow_ = std::nullopt;
        setHighlightedRow(std::nullopt);
    }
}

void UITableView::touchesEnded(UITouch& touch) {
    std::optional<Row> began = std::exchange(touchRow_, std::nullopt);
    if (!began) {
        UIScrollView::touchesEnded(touch);
        return;
    }
    objc::Strong<UITableView> keep(this);
    endTracking();
    setHighlightedRow(std::nullopt);
    // The row takes the touch: the views above that saw it begin hear it is over.
    UIView::touchesCancelled(touch);
    if (!allowsSelection_ || rowUnderTouch(touch) != began || !validRow(*began)) return;
    setSelectedRow(began, false);
    objc::Strong<objc::Object> delegate = UIScrollView::delegate();
    if (responds(delegate, "tableView:didSelectRowAtIndexPath:"_sel)) {
        objc::Strong<NSIndexPath> ip = NSIndexPath::indexPathForRow(began->row, began->section);
        objc::send<void>(delegate, "tableView:didSelectRowAtIndexPath:"_sel, static_cast<UITableView*>(this), ip.get());
    }
}

void UITableView::touchesCancelled(UITouch& touch) {
    // The highlight goes away with the touch; the selection stays as it was.
    if (std::exchange(touchRow_, std::nullopt)) setHighlightedRow(std::nullopt);
    UIScrollView::touchesCancelled(touch);
}
