/*
 * Defines a view whose one addition to UIView is a translucent white background, set during
 * initialisation.
 */
#include "SeparatorView.h"

#include "platform/graphics/UIColor.h"

using objc::operator""_sel;

void SeparatorView::registerMethods(objc::ClassBuilder<SeparatorView>& b) {
    b.method<&SeparatorView::initWithFrame>("initWithFrame:");
}
OBJC_CLASS_DEFINE(SeparatorView, UIView)

objc::Strong<objc::Object> SeparatorView::initWithFrame(CGRect frame) {
    auto self = objc::sendSuper<objc::Strong<objc::Object>>(this, SeparatorView::classObject(), "initWithFrame:"_sel, frame);
    // The colour goes to the object the superclass returned, and is skipped when that is null.
    if (self) objc::send(self, "setBackgroundColor:"_sel, UIColor::colorWithWhite(1.0, 0.4));
    return self;
}
