#pragma once
// A section header or footer of a table: a content view with a text label, over an
// optional background view; reusable like cells.
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIView.h"

#include <string>
#include <string_view>

class UILabel;

class UITableViewHeaderFooterView : public UIView {
    OBJC_CLASS_DECLARE(UITableViewHeaderFooterView)
public:
    UITableViewHeaderFooterView();
    ~UITableViewHeaderFooterView() override;
    using UIView::create;

    // make<T>() then "initWithReuseIdentifier:" through the runtime.
    template <class T = UITableViewHeaderFooterView>
    static objc::Strong<T> createWithReuseIdentifier(std::string_view reuseIdentifier) {
        objc::Strong<T> v = objc::make<T>();
        objc::Strong<NSString> id = reuseIdentifier.empty() ? nullptr : NSString::string(reuseIdentifier);
        auto r = objc::send<objc::Strong<objc::Object>>(v, objc::sel("initWithReuseIdentifier:"), id.get());
        return objc::cast<T>(r);
    }

    // "initWithReuseIdentifier:": keeps the identifier, then sends "initWithFrame:"
    // (320 × 22) so that overriding or hooked frame initialisers run.
    objc::Strong<objc::Object> initWithReuseIdentifier(NSString* reuseIdentifier);
    // "initWithFrame:".
    objc::Strong<objc::Object> initWithFrame(CGRect frame);

    // "contentView" (also "_contentView"): fills the view, above the background view.
    objc::Strong<UIView> contentView();
    // "textLabel": made on first use inside the content view.
    objc::Strong<UILabel> textLabel();
    // "backgroundView", "setBackgroundView:": fills the view under the content view;
    // setting a new one removes the old one.
    objc::Strong<UIView> backgroundView();
    void setBackgroundView(UIView* view);

    // "reuseIdentifier"; null without one.
    objc::Strong<NSString> reuseIdentifier();
    const std::string& reuseIdentifierString() const { return reuseIdentifier_; }
    // "prepareForReuse": sent by the table before it hands the view out again.
    void prepareForReuse();

    // "layoutSubviews": background and content fill the view; the label sits inside the
    // content view with a 15-point margin on each side.
    void layoutSubviews();

private:
    UIView* ensureContentView();

    std::string reuseIdentifier_;         // empty: not reusable
    objc::Strong<UIView> contentView_;    // holds the content
    objc::Strong<UILabel> textLabel_;     // made on first use
    objc::Strong<UIView> backgroundView_; // under the content, or null
};
