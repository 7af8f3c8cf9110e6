#pragma once
// What an alert on screen lives in: a view over the whole key window that dims what is
// beneath it, takes every touch outside the alert's box (so nothing beneath reacts while
// the alert is up) and keeps the box centred in the space above the keyboard.
#include "platform/uikit/UIView.h"

class UIAlertView;

class _UIAlertOverlayView : public UIView {
    OBJC_CLASS_DECLARE(_UIAlertOverlayView)
public:
    _UIAlertOverlayView();
    ~_UIAlertOverlayView() override;

    // The alert shown, a subview of this view; null until set.
    UIAlertView* alert() const { return alert_.get(); }
    void setAlert(UIAlertView* alert);
    // Points at the bottom kept free for the keyboard (0 when none comes up).
    double keyboardReserve() const { return keyboardReserve_; }
    void setKeyboardReserve(double points);

    // "layoutSubviews": centres the alert at its fitting size.
    void layoutSubviews();
    // Puts the overlay into the window: frontmost, but below an on-screen keyboard.
    void installInWindow(UIView* window);

private:
    objc::Weak<UIAlertView> alert_; // the box; the overlay's subview owns it
    double keyboardReserve_ = 0;    // see keyboardReserve()
};
