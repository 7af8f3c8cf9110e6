#pragma once
// Notification Centre: a dark blurred sheet over the screen with a table of sections,
// a Today section first, then one section per app, newest app first, each under an
// SBNotificationCenterHeaderView with the app's icon and name, and a grabber at the
// bottom. The table scrolls only when its rows do not fit, so that a drag on a short
// list reaches the sheet (which closes on an upward one); the grabber always does.
//
// Each header is made, in this order, through the runtime: initWithFrame:,
// setHasClearButton: (YES for app sections, NO for Today), a first layout
// (layoutSubviews), setBackgroundView: with the stock background view; the table
// lays it out again when it places it.
#include "platform/uikit/UIView.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class NSIndexPath;
class SBBulletinListItem;
class SBNotificationCenterHeaderView;
class UIImage;
class UITableView;

class NotificationCenterView : public UIView {
    OBJC_CLASS_DECLARE(NotificationCenterView)
public:
    NotificationCenterView();
    ~NotificationCenterView() override;

    void build();
    // Groups the items (newest first) by app; the table asks again.
    void setItems(const std::vector<objc::Strong<SBBulletinListItem>>& items);
    // The newest item: it heads its app's section, which moves up to stand first after
    // Today (or is made there). While the sheet shows, only that section is placed anew;
    // while it is hidden, the table waits for the next opening (see prepareToOpen).
    void addItem(SBBulletinListItem* item);
    // The list changed otherwise (removals, replaced texts) while the sheet was hidden:
    // its sections are made again from the items at the next opening.
    void setNeedsItems() { needsItems_ = true; }
    bool needsItems() const { return needsItems_; }
    // The sheet is about to come down with the sections it holds: the table asks again for
    // what is in view only, and the headers are made anew. Its cost does not grow with the
    // number of rows beyond one pass over their positions.
    void prepareToOpen();
    void scrollBy(double dy);
    UITableView* tableView() const { return table_.get(); }
    // The item of a notification row, or null (Today's row, headers, no such row).
    SBBulletinListItem* itemAtIndexPath(const NSIndexPath* path) const;
    // Runs, from the run loop, when an app section's clear button is confirmed, with the
    // app's bundle identifier.
    void setClearHandler(std::function<void(const std::string& identifier)> handler) { clearHandler_ = std::move(handler); }

    static constexpr double kHeaderHeight = 36;
    static constexpr double kRowHeight = 58;
    static constexpr double kTableTop = 20;
    static constexpr double kGrabberHeight = 24;

    // The table's data source and delegate.
    long numberOfSectionsInTableView(objc::Object* tableView);
    long tableViewNumberOfRowsInSection(objc::Object* tableView, long section);
    objc::Strong<objc::Object> tableViewCellForRowAtIndexPath(objc::Object* tableView, objc::Object* indexPath);
    objc::Strong<objc::Object> tableViewViewForHeaderInSection(objc::Object* tableView, long section);
    double tableViewHeightForHeaderInSection(objc::Object* tableView, long section);
    void layoutSubviews();

private:
    struct Section {
        std::string identifier;                              // the app's bundle identifier; empty for Today
        std::string title;                                   // shown in the header
        std::vector<objc::Strong<SBBulletinListItem>> items; // oldest first: row r is items[size - 1 - r]
        SBBulletinListItem* row(size_t r) const { return r < items.size() ? items[items.size() - 1 - r].get() : nullptr; }
    };
    objc::Strong<SBNotificationCenterHeaderView> makeHeader(const Section& s);

    objc::Strong<UIView> blur_;                                            // the dark sheet
    objc::Strong<UITableView> table_;                                      // the sections
    objc::Strong<UIView> grabber_;                                         // the handle under the table
    std::vector<Section> sections_;                                        // Today, then the apps
    std::map<long, objc::Strong<SBNotificationCenterHeaderView>> headers_; // made so far, by section
    std::function<void(const std::string&)> clearHandler_;                 // see setClearHandler()
    bool needsItems_ = false;                                              // sections to be made again before opening
    bool tableBehind_ = false;                                             // items added while hidden, not yet in the table
};
