#include "ColorPicker.h"

void ColorPicker::registerMethods(objc::ClassBuilder<ColorPicker>& b) {
    b.method<&ColorPicker::delegate>("delegate");
    b.method<&ColorPicker::setDelegate>("setDelegate:");
}
OBJC_CLASS_DEFINE(ColorPicker, UIViewController)

objc::Strong<objc::Object> ColorPicker::delegate() { return delegate_.lock(); }
void ColorPicker::setDelegate(objc::Object* delegate) { delegate_ = objc::Weak<objc::Object>(delegate); }
