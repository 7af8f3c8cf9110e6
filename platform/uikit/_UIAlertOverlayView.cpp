/*
 * Dims the window behind an alert, swallows touches that miss the box, and centres the box in the
 * height left above the keyboard. A new alert or keyboard reserve only marks the layout stale;
 * layoutSubviews does the positioning, and installInWindow runs it at once after sizing the
 * overlay to the window.
 */
#include "_UIAlertOverlayView.h"

#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIKeyboard.h"

#include <algorithm>
#include <cmath>

using objc::Strong;

void _UIAlertOverlayView::registerMethods(objc::ClassBuilder<_UIAlertOverlayView>& b) {
    b.method<&_UIAlertOverlayView::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(_UIAlertOverlayView, UIView)

_UIAlertOverlayView::_UIAlertOverlayView() {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // Touches outside the box end here and go no further.
    setTouchHandler([](UITouch&, UITouchPhase) {});
}
_UIAlertOverlayView::~_UIAlertOverlayView() = default;

void _UIAlertOverlayView::setAlert(UIAlertView* alert) {
    if (alert == alert_.get()) return;
    // The alert is held weakly, so lock keeps the old box alive while its superview lets go of it.
    if (auto old = alert_.lock()) old->removeFromSuperview();
    alert_.reset(alert);
    if (alert) addSubview(alert);
    setNeedsLayout();
}

void _UIAlertOverlayView::setKeyboardReserve(double points) {
    if (points == keyboardReserve_) return;
    keyboardReserve_ = points;
    setNeedsLayout();
}

void _UIAlertOverlayView::layoutSubviews() {
    UIAlertView* alert = alert_.get();
    if (!alert) return;
    CGRect b = bounds();
    CGSize size = objc::send<CGSize>(alert, objc::sel("sizeThatFits:"), b.size);
    // With a height of 480 and 216 reserved, 264 is free, so a box 140 high sits at y = 62. A box
    // taller than the free space starts at 0.
    double free = std::max(0.0, b.size.height - keyboardReserve_);
    // Whole points, so the box's text and hairlines fall on pixel rows.
    double x = std::round((b.size.width - size.width) / 2), y = std::round(std::max(0.0, (free - size.height) / 2));
    objc::send(alert, objc::sel("setFrame:"), CGRectMake(x, y, size.width, size.height));
}

void _UIAlertOverlayView::installInWindow(UIView* window) {
    if (!window) return;
    setFrame(window->bounds());
    // The keyboard, when it is up, stays in front of the alert it types into.
    UIView* front = nullptr;
    for (const auto& v : window->subviews())
        if (v.get() != this && objc::isKindOfClass(v.get(), UIKeyboard::classObject())) front = v.get();
    if (front) window->insertSubviewBelowSubview(this, front);
    else window->addSubview(this);
    objc::send(this, objc::sel("layoutIfNeeded"));
}
