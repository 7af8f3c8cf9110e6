#include "ColorPickerTextExtension.h"

void ColorPickerTextExtension::registerMethods(objc::ClassBuilder<ColorPickerTextExtension>& b) {
    b.method<&ColorPickerTextExtension::delegate>("delegate");
    b.method<&ColorPickerTextExtension::setDelegate>("setDelegate:");
}
OBJC_CLASS_DEFINE(ColorPickerTextExtension, UIViewController)

objc::Strong<objc::Object> ColorPickerTextExtension::delegate() { return delegate_.lock(); }
void ColorPickerTextExtension::setDelegate(objc::Object* delegate) { delegate_ = objc::Weak<objc::Object>(delegate); }
