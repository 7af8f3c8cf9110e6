#pragma once
// An activity indicator: a row of three balls that bounce one after the other over a given
// view, with a text label under them. Made for a view ("initWithView:"), it is shown over
// that view's centre ("show", fading in) and taken away ("remove", fading out); the balls
// move with the main run loop's clock while it is shown. It takes no touches.
//
// Geometry: each ball is `zoom` points across, the gap between neighbours is `separation`
// points, and a ball rises `jumpHeight` points above the row at the top of its bounce.
#include "platform/uikit/UIView.h"

#include <string>
#include <vector>

class NSString;
class NSTimer;
class UILabel;

class BouncingBallsLoader : public UIView {
    OBJC_CLASS_DECLARE(BouncingBallsLoader)
public:
    static constexpr int kBalls = 3;
    static constexpr double kPeriod = 0.6;      // seconds of one bounce
    static constexpr double kStagger = 0.15;    // seconds between neighbouring balls
    static constexpr double kFadeSeconds = 0.2; // show and remove
    static constexpr double kLabelGap = 8;      // points between the row and the label
    static constexpr double kLabelHeight = 20;  // points

    BouncingBallsLoader();
    ~BouncingBallsLoader() override;

    // "initWithView:": a loader for view (it is added to view by show).
    objc::Strong<objc::Object> initWithView(UIView* view);
    static objc::Strong<BouncingBallsLoader> create(UIView* view);

    // "jumpHeight", "setJumpHeight:", "zoom", "setZoom:", "separation", "setSeparation:",
    // "text", "setText:"; negative sizes count as 0.
    double jumpHeight();
    void setJumpHeight(double h);
    double zoom();
    void setZoom(double z);
    double separation();
    void setSeparation(double s);
    objc::Strong<NSString> text();
    void setText(NSString* text);

    // "show": frontmost in the view, fading in, balls moving. "remove": fades out, then
    // leaves the view and stops. "isShowing": between show and remove.
    void show();
    void remove();
    bool isShowing();

    // "layoutSubviews": the balls and the label at their places for the current time.
    void layoutSubviews();
    // Where ball i sits now (its frame in the loader), for the run loop's time t.
    CGRect ballFrame(int i, double t) const;
    UILabel* label() const { return label_.get(); }
    const std::vector<objc::Strong<UIView>>& balls() const { return balls_; }

private:
    void placeInHost();
    void tick();
    void stop();

    objc::Weak<UIView> host_;                 // the view it shows over
    std::vector<objc::Strong<UIView>> balls_; // the round views, left to right
    objc::Strong<UILabel> label_;             // the text under the balls
    objc::Strong<NSTimer> timer_;             // moves the balls while shown
    double jumpHeight_ = 30;                  // points
    double zoom_ = 12;                        // ball diameter, points
    double separation_ = 8;                   // gap between balls, points
    double start_ = 0;                        // run-loop time the bouncing began
    bool showing_ = false;                    // between show and remove
    unsigned long generation_ = 0;            // counts shows, so a late fade-out of an earlier remove does nothing
};
