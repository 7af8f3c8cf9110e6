#pragma once
// A banner: its own dark blurred rounded backdrop, the app icon and the text view.
// SpringBoard drives it through the runtime in this order:
// setBannerContext:withReplaceReason:, noteWillAppear, layout (layoutSubviews, which
// sends _layoutBackdropView), and noteDidDismissWithReason: once it has left.
#include "platform/uikit/UIView.h"

class SBBannerContext;
class SBDefaultBannerTextView;
class UIImageView;
class _UIBackdropView;

class SBBannerContextView : public UIView {
    OBJC_CLASS_DECLARE(SBBannerContextView)
public:
    SBBannerContextView();
    ~SBBannerContextView() override;

    // "initWithFrame:": makes the backdrop (laid out only by _layoutBackdropView), icon and texts.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "setBannerContext:withReplaceReason:": shows the context's item (icon, title, message).
    void setBannerContextWithReplaceReason(objc::Object* context, long reason);
    // "noteWillAppear": the banner is about to slide in.
    void noteWillAppear();
    // "_layoutBackdropView": sizes the stock backdrop to the banner and shows it.
    void _layoutBackdropView();
    // "noteDidDismissWithReason:": the banner has left the screen.
    void noteDidDismissWithReason(long reason);
    // "layoutSubviews": the backdrop (through the runtime), the icon and the text view.
    void layoutSubviews();

    SBBannerContext* bannerContext() const { return _bannerContext.get(); }
    SBDefaultBannerTextView* textView() const { return _textView.get(); }
    _UIBackdropView* backdrop() const { return _backdrop.get(); }
    bool visibleOnScreen() const { return appeared_ && !dismissed_; }

private:
    objc::Strong<_UIBackdropView> _backdrop;         // the stock backdrop, hidden until laid out
    objc::Strong<UIImageView> _iconImageView;        // the app icon
    objc::Strong<SBDefaultBannerTextView> _textView; // title, message, date
    objc::Strong<SBBannerContext> _bannerContext;    // what is shown
    bool appeared_ = false;                          // noteWillAppear came
    bool dismissed_ = false;                         // noteDidDismissWithReason: came
};
