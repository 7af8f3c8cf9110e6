#include "mainView.h"

#include "app/common/PageContract.h"
#include "app/shell/BuildSettings.h"
#include "app/shell/NewsFeed.h"
#include "app/shell/ShellLayout.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

#include <optional>
#include <vector>

using objc::Strong;
using objc::operator""_sel;

namespace {

constexpr double kTitleSize = 18;   // a row's main text
constexpr double kMessageSize = 14; // a row's detail text

// White light text on a clear background, as every row shows it.
void styleLabel(UILabel* label, double size) {
    if (!label) return;
    objc::send(label, "setTextColor:"_sel, UIColor::whiteColor().get());
    objc::send(label, "setFont:"_sel, UIFont::fontWithName(app::kShellFont, size).get());
}

} // namespace

// The table finds its data source and delegate methods by these selector strings, so each must
// match UIKit's spelling, colons included. darkBGColor is also sent by name, from loadingStage.
void mainView::registerMethods(objc::ClassBuilder<mainView>& b) {
    b.method<&mainView::loadingStage>("loadingStage");
    b.method<&mainView::darkBGColor>("darkBGColor");
    b.method<&mainView::numberOfSectionsInTableView>("numberOfSectionsInTableView:");
    b.method<&mainView::tableViewNumberOfRowsInSection>("tableView:numberOfRowsInSection:");
    b.method<&mainView::tableViewCellForRowAtIndexPath>("tableView:cellForRowAtIndexPath:");
    b.method<&mainView::tableViewDidSelectRowAtIndexPath>("tableView:didSelectRowAtIndexPath:");
    b.method<&mainView::newsView>("newsView");
    b.method<&mainView::setNewsView>("setNewsView:");
    b.ivar("tableView", &mainView::tableView_);
    b.ivar("myObject", &mainView::myObject_);
    b.ivar("dictionary", &mainView::dictionary_);
    b.ivar("news", &mainView::news_);
    b.ivar("title", &mainView::title_);
    b.ivar("message", &mainView::message_);
}
OBJC_CLASS_DEFINE(mainView, UIView)

mainView::mainView() : feedURL_(app::kFeedURL) {}

mainView::~mainView() {
    // The table keeps its data source and delegate unretained.
    if (tableView_) {
        // A table that outlives this view would otherwise send its next query to a destroyed
        // object.
        objc::send(tableView_, "setDataSource:"_sel, static_cast<objc::Object*>(nullptr));
        objc::send(tableView_, "setDelegate:"_sel, static_cast<objc::Object*>(nullptr));
    }
}

Strong<UIColor> mainView::darkBGColor() { return app::darkBGColor(); }

Strong<UIView> mainView::newsView() { return newsView_; }
// Swaps the reference only: the old view stays in the hierarchy and the table stays inside it.
void mainView::setNewsView(UIView* view) { newsView_ = view; }

void mainView::loadingStage() {
    // The page is drawn once into a bitmap at the screen's scale and only moved afterwards.
    Strong<CALayer> layer = objc::send<Strong<CALayer>>(this, "layer"_sel);
    objc::send(layer, "setShouldRasterize:"_sel, true);
    objc::send(layer, "setRasterizationScale:"_sel, objc::send<double>(UIScreen::mainScreen(), "scale"_sel));

    title_ = NSString::string("title");
    message_ = NSString::string("message");
    myObject_ = NSMutableArray::array();

    // The download blocks start-up until it returns or fails (a build setting bounds it).
    Strong<NSURL> url = NSURL::URLWithString(feedURL_);
    Strong<NSData> data = NSData::dataWithContentsOfURL(url.get());
    std::optional<std::vector<unsigned char>> body;
    if (data) body = data->bytes();
    for (const app::FeedItem& item : app::feedItems(body, app::localized)) appendItem(item.title, item.message);

    CGRect bounds = objc::send<CGRect>(this, "bounds"_sel);
    newsView_ = makeView<UIView>(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    objc::send(newsView_, "setBackgroundColor:"_sel, objc::send<Strong<UIColor>>(this, "darkBGColor"_sel).get());
    objc::send(this, "insertSubview:atIndex:"_sel, newsView_.get(), 0L);

    tableView_ = UITableView::create(objc::send<CGRect>(newsView_, "bounds"_sel), UITableViewStylePlain);
    objc::send(tableView_, "setDataSource:"_sel, static_cast<objc::Object*>(this));
    objc::send(tableView_, "setDelegate:"_sel, static_cast<objc::Object*>(this));
    objc::send(tableView_, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    // The page runs below the screen by as much as it starts below its top: the table gets
    // that much room under its rows, so that the last of them scrolls into view.
    double below =
        app::belowScreen(objc::send<CGRect>(this, "frame"_sel), objc::send<CGRect>(UIScreen::mainScreen(), "bounds"_sel));
    if (below > 0) {
        UIEdgeInsets inset = objc::send<UIEdgeInsets>(tableView_, "contentInset"_sel);
        inset.bottom = below;
        objc::send(tableView_, "setContentInset:"_sel, inset);
    }
    objc::send(newsView_, "addSubview:"_sel, tableView_.get());
}

// Each item needs a dictionary of its own because the array keeps a reference to it: with one
// shared dictionary, two items would both show the second one's text.
void mainView::appendItem(const std::string& title, const std::string& message) {
    dictionary_ = NSMutableDictionary::dictionary();
    dictionary_->setObject(NSString::string(title).get(), title_->str());
    dictionary_->setObject(NSString::string(message).get(), message_->str());
    myObject_->addObject(dictionary_.get());
}

// Gives null for a row outside the list, a null key or a call before loadingStage. With three
// items, rows 0 to 2 have text, while -1 and 3 give null.
Strong<NSString> mainView::itemText(long row, NSString* key) const {
    if (!myObject_ || !key || row < 0 || static_cast<size_t>(row) >= myObject_->count()) return {};
    auto* item = objc::cast<NSDictionary>(myObject_->objectAtIndex(static_cast<size_t>(row)).get());
    return item ? item->stringForKey(key->str()) : Strong<NSString>();
}

long mainView::numberOfSectionsInTableView(UITableView*) { return 1; }

long mainView::tableViewNumberOfRowsInSection(UITableView*, long) {
    return myObject_ ? static_cast<long>(myObject_->count()) : 0;
}

Strong<UITableViewCell> mainView::tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) {
    Strong<NSString> identifier = NSString::string(app::kFeedCellIdentifier);
    auto cell = objc::cast<UITableViewCell>(
        objc::send<Strong<objc::Object>>(tableView, "dequeueReusableCellWithIdentifier:"_sel, identifier.get()));
    // The subtitle style supplies the detail label that the message goes into; the default style
    // has none.
    if (!cell) cell = UITableViewCell::create(UITableViewCellStyleSubtitle, app::kFeedCellIdentifier);
    objc::send(cell, "setBackgroundColor:"_sel, UIColor::clearColor().get());
    Strong<UILabel> text = objc::send<Strong<UILabel>>(cell, "textLabel"_sel);
    Strong<UILabel> detail = objc::send<Strong<UILabel>>(cell, "detailTextLabel"_sel);
    styleLabel(text.get(), kTitleSize);
    styleLabel(detail.get(), kMessageSize);

    // A missing index path becomes row -1, for which itemText returns null. The text is set even
    // then, so a recycled cell can't keep its former row's words.
    long row = indexPath ? objc::send<long>(indexPath, "row"_sel) : -1;
    objc::send(text, "setText:"_sel, itemText(row, title_.get()).get());
    objc::send(detail, "setText:"_sel, itemText(row, message_.get()).get());
    return cell;
}

void mainView::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) {
    // Without this the tapped row would stay highlighted behind the alert.
    objc::send(tableView, "deselectRowAtIndexPath:animated:"_sel, indexPath, true);
    long row = indexPath ? objc::send<long>(indexPath, "row"_sel) : -1;
    news_ = UIAlertView::create(itemText(row, title_.get()).get(), itemText(row, message_.get()).get(), this,
                                NSString::string(app::kFeedAlertButton).get());
    objc::send(news_, "show"_sel);
}
