#pragma once
// The navigation bar's menu button: three horizontal bars that turn into a cross when
// the button is selected and back into bars when it is not. The bars are dimmed at rest
// and full while the button is pressed.
#include "platform/uikit/UIButton.h"

#include <cstdint>

class CAMediaTimingFunction;
class NSArray;
class UIColor;

class FacebookMenuButton : public UIButton {
    OBJC_CLASS_DECLARE(FacebookMenuButton)
public:
    FacebookMenuButton();
    ~FacebookMenuButton() override;

    // "initWithFrame:": the button, then createBars. "awakeFromNib": createBars.
    objc::Strong<objc::Object> initWithFrame(CGRect frame);
    void awakeFromNib();
    // "setFrame:": then updateBarFrame. "setHighlighted:": then updateBarTint: with the new
    // state. "setSelected:": then animateBars: with the new state (even when unchanged).
    void setFrame(CGRect frame);
    void setHighlighted(bool highlighted);
    void setSelected(bool selected);

    // "createBars": the defaults once, the three bars once, added over the button.
    void createBars();
    // "updateBarFrame": the bars centred in the bounds, whole-point origins.
    void updateBarFrame();
    // "updateBarTint:": every bar in barTint, full when highlighted, at 0.6 when not.
    void updateBarTint(bool highlighted);
    // "animateBars:": the keyframes into the cross (selected) or back into bars.
    void animateBars(bool selected);

    // Properties, plain accessors: "barTint" (setBarTint: recolours for the highlighted
    // state), "barWidth", "barHeight", "barSpacing" (points; the next setFrame: lays the bars
    // out with them), "animationDuration", "bar1", "bar2", "bar3", "bars", "timingFunction",
    // "keyframeTimes", "initialized".
    objc::Strong<UIColor> barTint();
    void setBarTint(UIColor* tint);
    int64_t barWidth();
    void setBarWidth(int64_t w);
    int64_t barHeight();
    void setBarHeight(int64_t h);
    int64_t barSpacing();
    void setBarSpacing(int64_t s);
    double animationDuration();
    void setAnimationDuration(double d);
    objc::Strong<UIView> bar1();
    void setBar1(UIView* bar);
    objc::Strong<UIView> bar2();
    void setBar2(UIView* bar);
    objc::Strong<UIView> bar3();
    void setBar3(UIView* bar);
    objc::Strong<NSArray> bars();
    void setBars(NSArray* bars);
    objc::Strong<CAMediaTimingFunction> timingFunction();
    void setTimingFunction(CAMediaTimingFunction* f);
    objc::Strong<NSArray> keyframeTimes();
    void setKeyframeTimes(NSArray* times);
    bool initialized();
    void setInitialized(bool initialized);

private:
    objc::Strong<UIColor> barTint_;                      // the bars' colour
    int64_t barWidth_ = 0;                               // points
    int64_t barHeight_ = 0;                              // points
    int64_t barSpacing_ = 0;                             // gap between two bars, points
    double animationDuration_ = 0;                       // seconds of the rotations and translations
    objc::Strong<UIView> bar1_, bar2_, bar3_;            // top, middle and bottom bar
    objc::Strong<NSArray> bars_;                         // [bar1, bar2, bar3]
    objc::Strong<CAMediaTimingFunction> timingFunction_; // the bars' Bézier, set on the first animation
    objc::Strong<NSArray> keyframeTimes_;                // NSNumbers, set on the first animation
    bool initialized_ = false;                           // the defaults have been applied
};
