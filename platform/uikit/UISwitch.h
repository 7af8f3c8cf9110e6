#pragma once
// The on/off switch: always 51 × 31 points whatever frame it is given (the origin is
// kept), a rounded track with a round white thumb, filled with the on colour (green)
// when on. A tap toggles it, sliding the thumb and fading the colour over 0.25 s, and
// sends value-changed; setting it in code sends nothing.
#include "platform/uikit/UIControl.h"

class UIColor;

class UISwitch : public UIControl {
    OBJC_CLASS_DECLARE(UISwitch)
public:
    UISwitch();
    ~UISwitch() override;
    using UIView::create;

    static constexpr double kWidth = 51;
    static constexpr double kHeight = 31;
    static constexpr double kAnimationDuration = 0.25;

    // "initWithFrame:": the frame's origin with the switch's own size; off.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    // "setFrame:": the origin taken, the size kept at 51 × 31. "sizeThatFits:": that size.
    void setFrame(CGRect frame);
    CGSize sizeThatFits(CGSize size);

    // "isOn", "setOn:", "setOn:animated:": no action is sent.
    bool isOn();
    void setOn(bool on);
    void setOnAnimated(bool on, bool animated);
    // "onTintColor", "setOnTintColor:" (null restores green), "thumbTintColor",
    // "setThumbTintColor:" (null restores white).
    objc::Strong<UIColor> onTintColor();
    void setOnTintColor(UIColor* color);
    objc::Strong<UIColor> thumbTintColor();
    void setThumbTintColor(UIColor* color);

    // Where the thumb is drawn now (switch coordinates), for tests of the motion.
    CGRect presentationThumbFrame();
    // The fill shown now over the track's off colour: 0 off, 1 on.
    double presentationOnAmount();

    void touchesEnded(UITouch& touch) override;

private:
    void applyLook();
    CGRect thumbFrame(bool on) const;

    bool on_ = false;                 // the value
    objc::Strong<UIColor> onTint_;    // the fill when on
    objc::Strong<UIColor> thumbTint_; // the thumb
    objc::Strong<UIView> track_;      // the off look: grey rim, white inside
    objc::Strong<UIView> fill_;       // the on colour, faded in and out
    objc::Strong<UIView> thumb_;      // the round knob
};
