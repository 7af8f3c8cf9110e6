/*
 * Lets UIView find the view under the point, then answers null when that is this container, so the
 * search goes on to the views beneath.
 */
#include "PassThroughView.h"

using objc::operator""_sel;

void PassThroughView::registerMethods(objc::ClassBuilder<PassThroughView>& b) {
    b.method<&PassThroughView::hitTest>("hitTest:withEvent:");
}
OBJC_CLASS_DEFINE(PassThroughView, UIView)

objc::Strong<UIView> PassThroughView::hitTest(CGPoint p, objc::Object* event) {
    auto hit = objc::sendSuper<objc::Strong<UIView>>(this, PassThroughView::classObject(), "hitTest:withEvent:"_sel, p, event);
    if (hit.get() == this) return nullptr;
    return hit;
}
