#pragma once
// The welcome page: the news feed in a table.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once:
// it downloads the feed synchronously, keeps its items (or the one offline item) in feed
// order, and lists them in a plain table on a dark panel. A tap on a row shows the item
// in an alert with "Dismiss".
#include "platform/uikit/UIView.h"

#include <string>

class NSIndexPath;
class NSMutableArray;
class NSMutableDictionary;
class NSString;
class UIAlertView;
class UIColor;
class UITableView;
class UITableViewCell;

class mainView : public UIView {
    OBJC_CLASS_DECLARE(mainView)
public:
    mainView();
    ~mainView() override;

    // "loadingStage": builds the whole page; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();

    // The table's data source and delegate: "numberOfSectionsInTableView:" (1),
    // "tableView:numberOfRowsInSection:" (the items), "tableView:cellForRowAtIndexPath:"
    // (a "newFriendCell" subtitle cell with the item's title and message),
    // "tableView:didSelectRowAtIndexPath:" (deselects, then the item's alert).
    long numberOfSectionsInTableView(UITableView* tableView);
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section);
    objc::Strong<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath);
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath);

    // "newsView", "setNewsView:": the panel the table lies in.
    objc::Strong<UIView> newsView();
    void setNewsView(UIView* view);

    // The instance variables, also registered by name ("tableView", "myObject",
    // "dictionary", "news", "title", "message"); null before loadingStage.
    UITableView* tableView() const { return tableView_.get(); }
    NSMutableArray* items() const { return myObject_.get(); }
    NSMutableDictionary* lastItem() const { return dictionary_.get(); }
    UIAlertView* news() const { return news_.get(); }

    // Where loadingStage downloads the feed: the build's feed URL. Tests point it
    // elsewhere between initWithFrame: and loadingStage.
    const std::string& feedURL() const { return feedURL_; }
    void setFeedURL(std::string url) { feedURL_ = std::move(url); }

private:
    // Builds an item { title: …, message: … }, keeps it in dictionary and appends it.
    void appendItem(const std::string& title, const std::string& message);
    // Item number row's value under key, or null past the end.
    objc::Strong<NSString> itemText(long row, NSString* key) const;

    objc::Strong<UIView> newsView_;                // the panel; the table lies in it
    objc::Strong<UITableView> tableView_;          // the list of items
    objc::Strong<NSMutableArray> myObject_;        // the items shown, in feed order
    objc::Strong<NSMutableDictionary> dictionary_; // the item built last
    objc::Strong<UIAlertView> news_;               // the alert of the row tapped last
    objc::Strong<NSString> title_;                 // the key text "title"
    objc::Strong<NSString> message_;               // the key text "message"
    std::string feedURL_;                          // the feed's address
};
