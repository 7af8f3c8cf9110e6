#include "NotificationCenterView.h"

#include "BBBulletin.h"
#include "SBBulletinListItem.h"
#include "SBNotificationCenterHeaderView.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIVisualEffectView.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

using objc::operator""_sel;

using objc::Strong;

OBJC_CLASS_DEFINE(NotificationCenterView, UIView)

namespace {
constexpr const char* kRowIdentifier = "NotificationCenterRow";
} // namespace

NotificationCenterView::NotificationCenterView() = default;
NotificationCenterView::~NotificationCenterView() {
    // The table may be held elsewhere and outlive this view; cutting both links keeps it from
    // calling back into a destroyed object.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

void NotificationCenterView::registerMethods(objc::ClassBuilder<NotificationCenterView>& b) {
    b.method<&NotificationCenterView::numberOfSectionsInTableView>("numberOfSectionsInTableView:");
    b.method<&NotificationCenterView::tableViewNumberOfRowsInSection>("tableView:numberOfRowsInSection:");
    b.method<&NotificationCenterView::tableViewCellForRowAtIndexPath>("tableView:cellForRowAtIndexPath:");
    b.method<&NotificationCenterView::tableViewViewForHeaderInSection>("tableView:viewForHeaderInSection:");
    b.method<&NotificationCenterView::tableViewHeightForHeaderInSection>("tableView:heightForHeaderInSection:");
    b.method<&NotificationCenterView::layoutSubviews>("layoutSubviews");
}

void NotificationCenterView::build() {
    CGRect b = bounds();
    blur_ = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleDark));
    blur_->setFrame(b);
    addSubview(blur_);
    table_ = UITableView::create(CGRectMake(0, kTableTop, b.size.width, b.size.height - kTableTop - kGrabberHeight),
                                 UITableViewStyleGrouped);
    table_->setBackgroundColor(UIColor::clearColor());
    // Every row is as tall: the table places them without asking row by row.
    table_->setRowHeight(kRowHeight);
    table_->setAlwaysBounceVertical(false);
    table_->setAllowsSelection(false);
    table_->setDataSource(this);
    table_->setDelegate(this);
    addSubview(table_);
    grabber_ = makeView<UIView>();
    grabber_->setBackgroundColor(UIColor::colorWithWhite(1, 0.45));
    grabber_->layerPtr()->setCornerRadius(2);
    grabber_->setUserInteractionEnabled(false);
    addSubview(grabber_);
    setItems({});
}

void NotificationCenterView::setItems(const std::vector<Strong<SBBulletinListItem>>& items) {
    sections_.clear();
    headers_.clear();
    needsItems_ = false;
    tableBehind_ = false;
    Section today;
    today.title = "Today";
    sections_.push_back(std::move(today));
    std::unordered_map<std::string, size_t> at; // identifier -> section
    for (const Strong<SBBulletinListItem>& item : items) {
        auto section = objc::send<Strong<NSString>>(item->bulletin(), "section"_sel);
        std::string id = section ? section->str() : std::string();
        auto [it, fresh] = at.try_emplace(id, sections_.size());
        if (fresh) {
            Section s;
            s.identifier = id;
            s.title = item->appName();
            sections_.push_back(std::move(s));
        }
        sections_[it->second].items.push_back(item);
    }
    // Collected newest first; kept oldest first.
    for (Section& s : sections_) std::reverse(s.items.begin(), s.items.end());
    objc::send(table_, "reloadData"_sel);
    setNeedsLayout();
}

void NotificationCenterView::addItem(SBBulletinListItem* item) {
    if (!item || needsItems_) return;
    auto section = objc::send<Strong<NSString>>(item->bulletin(), "section"_sel);
    std::string id = section ? section->str() : std::string();
    size_t k = 0;
    for (size_t i = 1; i < sections_.size() && !k; ++i)
        if (sections_[i].identifier == id) k = i;
    // Headers are made again for what is in view, as after a full rebuild.
    headers_.clear();
    if (!k) {
        Section fresh;
        fresh.identifier = id;
        fresh.title = item->appName();
        sections_.insert(sections_.begin() + 1, std::move(fresh));
        k = 1;
    } else {
        std::rotate(sections_.begin() + 1, sections_.begin() + static_cast<long>(k),
                    sections_.begin() + static_cast<long>(k) + 1);
    }
    sections_[1].items.push_back(Strong<SBBulletinListItem>(item));
    // Hidden, the table catches up once, when the sheet opens.
    if (isHidden() || tableBehind_) {
        tableBehind_ = true;
        return;
    }
    if (sections_[1].items.size() == 1) {
        objc::send(table_, "reloadData"_sel);
        setNeedsLayout();
        return;
    }
    if (k != 1) objc::send(table_, "moveSection:toSection:"_sel, static_cast<long>(k), 1L);
    Strong<NSArray> rows = NSArray::arrayWithObjects({Strong<objc::Object>(NSIndexPath::indexPathForRow(0, 1))});
    objc::send(table_, "insertRowsAtIndexPaths:withRowAnimation:"_sel, static_cast<objc::Object*>(rows.get()), 0L);
    setNeedsLayout();
}

void NotificationCenterView::prepareToOpen() {
    headers_.clear();
    tableBehind_ = false;
    objc::send(table_, "reloadData"_sel);
    setNeedsLayout();
}

void NotificationCenterView::scrollBy(double dy) {
    if (table_) table_->scrollBy(dy);
}

long NotificationCenterView::numberOfSectionsInTableView(objc::Object*) { return static_cast<long>(sections_.size()); }

long NotificationCenterView::tableViewNumberOfRowsInSection(objc::Object*, long section) {
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return 0;
    // Today has one fixed row that is not backed by an item, so its empty items vector is not
    // counted.
    return section == 0 ? 1 : static_cast<long>(sections_[section].items.size());
}

Strong<objc::Object> NotificationCenterView::tableViewCellForRowAtIndexPath(objc::Object* tableView, objc::Object* indexPath) {
    auto table = objc::cast<UITableView>(tableView);
    auto path = objc::cast<NSIndexPath>(indexPath);
    if (!table || !path || path->section() < 0 || static_cast<size_t>(path->section()) >= sections_.size()) return nullptr;
    Strong<UITableViewCell> cell = table->dequeueReusableCell(kRowIdentifier);
    if (!cell) {
        cell = UITableViewCell::create(UITableViewCellStyleSubtitle, kRowIdentifier);
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(15));
        cell->textLabel()->setTextColor(UIColor::whiteColor());
        cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(14));
        cell->detailTextLabel()->setTextColor(UIColor::colorWithWhite(1, 0.7));
        cell->detailTextLabel()->setNumberOfLines(2);
    }
    const Section& s = sections_[path->section()];
    if (path->section() == 0) {
        time_t now = ::time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        char d[64];
        std::strftime(d, sizeof d, "%A, %e %B", &local);
        cell->textLabel()->setTextString(d);
        cell->detailTextLabel()->setTextString("Nothing scheduled");
    } else if (SBBulletinListItem* item = path->row() >= 0 ? s.row(static_cast<size_t>(path->row())) : nullptr) {
        BBBulletin* b = item->bulletin();
        cell->textLabel()->setText(objc::send<Strong<NSString>>(b, "title"_sel));
        cell->detailTextLabel()->setText(objc::send<Strong<NSString>>(b, "message"_sel));
    }
    return cell;
}

Strong<SBNotificationCenterHeaderView> NotificationCenterView::makeHeader(const Section& s) {
    double w = bounds().size.width;
    Strong<SBNotificationCenterHeaderView> header = makeView<SBNotificationCenterHeaderView>(CGRectMake(0, 0, w, kHeaderHeight));
    if (!header) return nullptr;
    // The icon is asked of the newest item when the header is made: an app's icon can be
    // taken back from its rows (IconSlot), and the sheet keeps none of its own.
    Strong<UIImage> icon = s.items.empty() ? nullptr : objc::send<Strong<UIImage>>(s.items.back(), "iconImage"_sel);
    header->setIconAndTitle(icon, s.title);
    // Clearing rebuilds the sections and their headers: it runs after the tap is done.
    header->setClearHandler([this, id = s.identifier] {
        objc::Weak<NotificationCenterView> weak(this);
        NSTimer::scheduledTimerWithTimeInterval(0, false, [weak, id](NSTimer*) {
            if (NotificationCenterView* self = weak.get(); self && self->clearHandler_) self->clearHandler_(id);
        });
    });
    objc::send(header, "setHasClearButton:"_sel, !s.identifier.empty() || !s.items.empty());
    // A header is laid out once before it gets its background, so that what the
    // background is made of can follow what the header shows.
    objc::send(header, "setNeedsLayout"_sel);
    objc::send(header, "layoutIfNeeded"_sel);
    Strong<UIView> background = makeView<UIView>(CGRectMake(0, 0, w, kHeaderHeight));
    background->setBackgroundColor(UIColor::colorWithWhite(1, 0.06));
    objc::send(header, "setBackgroundView:"_sel, static_cast<UIView*>(background.get()));
    return header;
}

Strong<objc::Object> NotificationCenterView::tableViewViewForHeaderInSection(objc::Object*, long section) {
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return nullptr;
    // The same header view is returned until the cache is emptied, so asking again neither builds
    // a second one nor loses the state of the first.
    auto it = headers_.find(section);
    if (it != headers_.end()) return it->second;
    Strong<SBNotificationCenterHeaderView> header = makeHeader(sections_[section]);
    headers_[section] = header;
    return header;
}

double NotificationCenterView::tableViewHeightForHeaderInSection(objc::Object*, long) { return kHeaderHeight; }

void NotificationCenterView::layoutSubviews() {
    CGRect b = bounds();
    if (blur_) blur_->setFrame(b);
    if (table_) table_->setFrame(CGRectMake(0, kTableTop, b.size.width, b.size.height - kTableTop - kGrabberHeight));
    // Centres the 36 by 4 handle in the strip under the table: in a 320 by 568 view it sits at x =
    // 142, y = 554, the strip running from 544 to 568.
    if (grabber_) grabber_->setFrame(CGRectMake(b.size.width / 2 - 18, b.size.height - kGrabberHeight / 2 - 2, 36, 4));
}

SBBulletinListItem* NotificationCenterView::itemAtIndexPath(const NSIndexPath* path) const {
    if (!path || path->section() <= 0 || path->section() >= static_cast<long>(sections_.size())) return nullptr;
    const Section& s = sections_[static_cast<size_t>(path->section())];
    if (path->row() < 0) return nullptr;
    return s.row(static_cast<size_t>(path->row()));
}
