#pragma once
// The lock screen's list of waiting notifications: a table whose data source and
// scroll delegate this view is. The table asks it through the runtime.
#include "platform/uikit/UIView.h"

class NSIndexPath;
class SBLockScreenNotificationModel;
class UITableView;

class SBLockScreenNotificationListView : public UIView {
    OBJC_CLASS_DECLARE(SBLockScreenNotificationListView)
public:
    SBLockScreenNotificationListView();
    ~SBLockScreenNotificationListView() override;

    // "initWithFrame:": the table, with this view as its data source and delegate.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "model", "setModel:".
    objc::Strong<SBLockScreenNotificationModel> model();
    void setModel(SBLockScreenNotificationModel* model);
    // Rows changed: the table asks again.
    void reloadData();
    // The model gained its newest item: the table places row 0 and moves the others down.
    void insertNewestRow();
    // The list comes into view: every row in view is asked for again at the next layout
    // (through "tableView:cellForRowAtIndexPath:"), so that all wear the look of now.
    void reloadVisibleRows();
    // Scrolls the list as one drag step of dy points.
    void scrollBy(double dy);

    // The table's data source and delegate methods.
    long numberOfSectionsInTableView(objc::Object* tableView);
    long tableViewNumberOfRowsInSection(objc::Object* tableView, long section);
    // "tableView:cellForRowAtIndexPath:": a reused or new cell showing the model's item.
    objc::Strong<objc::Object> tableViewCellForRowAtIndexPath(objc::Object* tableView, objc::Object* indexPath);
    double tableViewHeightForRowAtIndexPath(objc::Object* tableView, objc::Object* indexPath);
    // "scrollViewDidScroll:": rows fade as they pass under the clock.
    void scrollViewDidScroll(objc::Object* scrollView);
    // "layoutSubviews": the table fills the view.
    void layoutSubviews();

    UITableView* tableView() const { return _tableView.get(); }

    // The alpha of a row whose top edge lies y points below the list's top edge.
    static double rowAlpha(double y);

private:
    // Fades every cell in view by where the table has placed it.
    void fadeRows();

    objc::Strong<UITableView> _tableView;               // the rows
    objc::Strong<SBLockScreenNotificationModel> _model; // what the rows show
};
