/*
 * Keeps a touch's position in window coordinates and converts it when asked, so the answer fits
 * the view's place at that moment. The hit view and the window are held weakly: a touch keeps
 * neither alive.
 */
#include "UITouch.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

void UITouch::registerMethods(objc::ClassBuilder<UITouch>& b) {
    b.method<&UITouch::locationInView>("locationInView:");
    b.method<&UITouch::previousLocationInView>("previousLocationInView:");
    b.method<&UITouch::tapCount>("tapCount");
}
OBJC_CLASS_DEFINE(UITouch, objc::NSObject)

UITouch::~UITouch() = default;

CGPoint UITouch::locationInView(UIView* view) const {
    if (!view) return location_;
    return view->convertPointFromView(location_, nullptr);
}

CGPoint UITouch::previousLocationInView(UIView* view) const {
    if (!view) return previous_;
    return view->convertPointFromView(previous_, nullptr);
}

UIView* UITouch::view() const { return view_.get(); }
// The weak reference is typed UIView, hence the cast back.
UIWindow* UITouch::window() const { return objc::cast<UIWindow>(static_cast<objc::Object*>(window_.get())); }
void UITouch::setView(UIView* v) { view_.reset(v); }
void UITouch::setWindow(UIWindow* w) { window_.reset(w); }
