#pragma once
// A control with a title, an image and a background image per control state. A state
// without its own value shows the normal state's (a highlighted-and-selected button looks
// for highlighted, then selected, then normal). The system type draws its title in the
// tint blue and fades it while highlighted; the custom type draws white titles and
// leaves the look to the caller.
#include "platform/uikit/UIControl.h"

#include <map>

class NSString;
class UIColor;
class UIImage;
class UIImageView;
class UILabel;

enum UIButtonType : long {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1
};

class UIButton : public UIControl {
    OBJC_CLASS_DECLARE(UIButton)
public:
    UIButton();
    ~UIButton() override;
    using UIView::create;

    // "buttonWithType:" (class-level): a new button of the receiving class (so a subclass
    // gets itself) through "initWithFrame:" with a zero frame, then the type's look.
    static objc::Strong<UIButton> buttonWithType(long type);
    static objc::Strong<UIButton> buttonWithType(objc::Class* cls, long type);
    // "initWithFrame:": a custom-type button.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "buttonType".
    long buttonType();

    // Per state ("setTitle:forState:", "titleForState:", "setTitleColor:forState:",
    // "titleColorForState:", "setImage:forState:", "imageForState:",
    // "setBackgroundImage:forState:", "backgroundImageForState:"); the getters give the
    // state's own value, the current* getters what is shown.
    void setTitleForState(NSString* title, unsigned long state);
    objc::Strong<NSString> titleForState(unsigned long state);
    void setTitleColorForState(UIColor* color, unsigned long state);
    objc::Strong<UIColor> titleColorForState(unsigned long state);
    void setImageForState(UIImage* image, unsigned long state);
    objc::Strong<UIImage> imageForState(unsigned long state);
    void setBackgroundImageForState(UIImage* image, unsigned long state);
    objc::Strong<UIImage> backgroundImageForState(unsigned long state);
    // "currentTitle", "currentTitleColor", "currentImage", "currentBackgroundImage".
    objc::Strong<NSString> currentTitle();
    objc::Strong<UIColor> currentTitleColor();
    objc::Strong<UIImage> currentImage();
    objc::Strong<UIImage> currentBackgroundImage();

    // "titleLabel", "imageView": the views showing them, made with the button. The label's
    // font may be set by the caller; its text and colour follow the state.
    objc::Strong<UILabel> titleLabel();
    objc::Strong<UIImageView> imageView();

    // "tintColor", "setTintColor:": the system type's title colour (blue by default).
    objc::Strong<UIColor> tintColor();
    void setTintColor(UIColor* color);

    // "setHighlighted:", "setSelected:", "setEnabled:": the base behaviour, then the look
    // of the new state. Registered so that subclasses reach them through the runtime.
    void setHighlighted(bool highlighted);
    void setSelected(bool selected);
    void setEnabled(bool enabled);

    // "layoutSubviews": image then title, centred together; "sizeThatFits:" their size.
    void layoutSubviews();
    CGSize sizeThatFits(CGSize size);

    void draw(Canvas& canvas) override;

private:
    template <class T>
    using PerState = std::map<unsigned long, objc::Strong<T>>;
    template <class T>
    static T* lookup(const PerState<T>& values, unsigned long state);
    void applyType(long type);
    void updateContent();

    long type_ = UIButtonTypeCustom;      // a UIButtonType
    PerState<NSString> titles_;           // by UIControlState
    PerState<UIColor> titleColors_;       // by UIControlState
    PerState<UIImage> images_;            // by UIControlState
    PerState<UIImage> backgroundImages_;  // by UIControlState
    objc::Strong<UIColor> tint_;          // the system type's colour
    objc::Strong<UILabel> titleLabel_;    // shows the current title
    objc::Strong<UIImageView> imageView_; // shows the current image
};
