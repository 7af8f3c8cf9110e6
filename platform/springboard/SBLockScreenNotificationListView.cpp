#include "SBLockScreenNotificationListView.h"

#include "SBBulletinListItem.h"
#include "SBLockScreenNotificationCell.h"
#include "SBLockScreenNotificationModel.h"

#include "platform/foundation/NSArray.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"

#include <algorithm>

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(SBLockScreenNotificationListView, UIView)

namespace {
// Cells are created and dequeued under this one identifier; with differing names the pool would
// never give a cell back.
constexpr const char* kCellIdentifier = "SBLockScreenNotificationCell";
} // namespace

SBLockScreenNotificationListView::SBLockScreenNotificationListView() = default;
SBLockScreenNotificationListView::~SBLockScreenNotificationListView() {
    // The table keeps plain pointers to its data source and delegate.
    if (_tableView) {
        // Others may hold the table longer than this view lives, and it would then call into a
        // destroyed object.
        _tableView->setDataSource(nullptr);
        _tableView->setDelegate(nullptr);
    }
}

void SBLockScreenNotificationListView::registerMethods(objc::ClassBuilder<SBLockScreenNotificationListView>& b) {
    b.method<&SBLockScreenNotificationListView::initWithFrame>("initWithFrame:");
    b.method<&SBLockScreenNotificationListView::model>("model");
    b.method<&SBLockScreenNotificationListView::setModel>("setModel:");
    b.method<&SBLockScreenNotificationListView::numberOfSectionsInTableView>("numberOfSectionsInTableView:");
    b.method<&SBLockScreenNotificationListView::tableViewNumberOfRowsInSection>("tableView:numberOfRowsInSection:");
    b.method<&SBLockScreenNotificationListView::tableViewCellForRowAtIndexPath>("tableView:cellForRowAtIndexPath:");
    b.method<&SBLockScreenNotificationListView::tableViewHeightForRowAtIndexPath>("tableView:heightForRowAtIndexPath:");
    b.method<&SBLockScreenNotificationListView::scrollViewDidScroll>("scrollViewDidScroll:");
    b.method<&SBLockScreenNotificationListView::layoutSubviews>("layoutSubviews");
    b.ivar("_tableView", &SBLockScreenNotificationListView::_tableView);
    b.ivar("_model", &SBLockScreenNotificationListView::_model);
}

Strong<objc::Object> SBLockScreenNotificationListView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<Strong<objc::Object>>(this, classObject(), "initWithFrame:"_sel, frame);
    if (!self) return self;
    // The view starts with an empty model of its own, so items can be added without a prior
    // setModel.
    _model = objc::make<SBLockScreenNotificationModel>();
    _tableView = UITableView::create(CGRectMake(0, 0, frame.size.width, frame.size.height), UITableViewStylePlain);
    _tableView->setBackgroundColor(UIColor::clearColor());
    _tableView->setRowHeight(SBLockScreenNotificationCell::kHeight);
    _tableView->setAllowsSelection(false);
    // Set after the model exists, so any question the table asks from here on finds one.
    _tableView->setDataSource(this);
    _tableView->setDelegate(this);
    addSubview(_tableView);
    return self;
}

Strong<SBLockScreenNotificationModel> SBLockScreenNotificationListView::model() { return _model; }

void SBLockScreenNotificationListView::setModel(SBLockScreenNotificationModel* model) {
    // Setting the same model again does nothing, not even a reload; call reloadData after changing
    // its contents.
    if (model == _model.get()) return;
    _model = model;
    reloadData();
}

void SBLockScreenNotificationListView::reloadData() {
    objc::send(_tableView, "reloadData"_sel);
    // The reload may bring different cells into view, and the layout pass it leads to gives them
    // their alpha.
    setNeedsLayout();
}

void SBLockScreenNotificationListView::insertNewestRow() {
    // Row 0 of section 0 is where the model puts its newest item. Call this once for each item
    // added, after adding it, so that the table's rows and the model's count stay equal.
    Strong<NSArray> rows = NSArray::arrayWithObjects({Strong<objc::Object>(NSIndexPath::indexPathForRow(0, 0))});
    objc::send(_tableView, "insertRowsAtIndexPaths:withRowAnimation:"_sel, static_cast<objc::Object*>(rows.get()), 0L);
    setNeedsLayout();
}

void SBLockScreenNotificationListView::reloadVisibleRows() {
    if (!_tableView) return;
    // Placed first, so that "in view" means where the rows are now.
    objc::send(_tableView, "layoutIfNeeded"_sel);
    Strong<NSArray> visible = _tableView->indexPathsForVisibleRows();
    objc::send(_tableView, "reloadRowsAtIndexPaths:withRowAnimation:"_sel, static_cast<objc::Object*>(visible.get()), 0L);
    setNeedsLayout();
}

void SBLockScreenNotificationListView::scrollBy(double dy) {
    if (_tableView) _tableView->scrollBy(dy);
}

long SBLockScreenNotificationListView::numberOfSectionsInTableView(objc::Object*) { return 1; }

long SBLockScreenNotificationListView::tableViewNumberOfRowsInSection(objc::Object*, long section) {
    // Both another section and a missing model count as zero rows.
    return section == 0 && _model ? _model->count() : 0;
}

Strong<objc::Object> SBLockScreenNotificationListView::tableViewCellForRowAtIndexPath(objc::Object* tableView,
                                                                                      objc::Object* indexPath) {
    auto table = objc::cast<UITableView>(tableView);
    if (!table) return nullptr;
    auto model = objc::send<Strong<objc::Object>>(this, "model"_sel);
    auto item = objc::send<Strong<SBBulletinListItem>>(model, "listItemAtIndexPath:"_sel, indexPath);
    Strong<SBLockScreenNotificationCell> cell =
        objc::cast<SBLockScreenNotificationCell>(Strong<objc::Object>(table->dequeueReusableCell(kCellIdentifier)));
    if (!cell) cell = UITableViewCell::create<SBLockScreenNotificationCell>(UITableViewCellStyleDefault, kCellIdentifier);
    if (cell && item) cell->configureWithItem(item);
    return cell;
}

double SBLockScreenNotificationListView::tableViewHeightForRowAtIndexPath(objc::Object*, objc::Object*) {
    return SBLockScreenNotificationCell::kHeight;
}

void SBLockScreenNotificationListView::scrollViewDidScroll(objc::Object* scrollView) {
    auto table = objc::cast<UITableView>(scrollView);
    // The delegate method takes any object; only a table has rows to place and fade.
    if (!table) return;
    // The table places the rows of the new offset first (taking cells out of the pool),
    // so that every cell is faded by where it ends up, not where it was.
    objc::send(table, "layoutIfNeeded"_sel);
    fadeRows();
}

void SBLockScreenNotificationListView::layoutSubviews() {
    // A layout pass can come before initWithFrame has made the table, and fadeRows relies on there
    // being one.
    if (!_tableView) return;
    _tableView->setFrame(bounds());
    // A reload or a resize hands cells out again: fade them by their new places too.
    objc::send(_tableView, "layoutIfNeeded"_sel);
    fadeRows();
}

void SBLockScreenNotificationListView::fadeRows() {
    // Rows that pass above the list's top edge fade out rather than being cut off.
    double top = _tableView->contentOffset().y;
    for (const auto& cell : _tableView->visibleCellList()) cell->setAlpha(rowAlpha(cell->frame().origin.y - top));
}

double SBLockScreenNotificationListView::rowAlpha(double y) {
    // The fade lasts one row height: at -38 the alpha is 0.5 and at -76 it is 0. The clamp keeps
    // rows further up from going negative.
    return y >= 0 ? 1.0 : std::max(0.0, 1.0 + y / SBLockScreenNotificationCell::kHeight);
}
