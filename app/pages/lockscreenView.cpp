#include "lockscreenView.h"

#include "platform/graphics/UIColor.h"
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"

void lockscreenView::registerMethods(objc::ClassBuilder<lockscreenView>& b) {
    b.method<&lockscreenView::loadingStage>("loadingStage");
    b.method<&lockscreenView::darkBGColor>("darkBGColor");
    b.method<&lockscreenView::colorPicker>("colorPicker");
    b.method<&lockscreenView::setColorPicker>("setColorPicker:");
    b.method<&lockscreenView::textColorPicker>("textColorPicker");
    b.method<&lockscreenView::setTextColorPicker>("setTextColorPicker:");
    b.method<&lockscreenView::colorPickerReturnedWithColor>("colorPickerReturnedWithColor:");
    b.method<&lockscreenView::colorPickerReturnedWithTextColor>("colorPickerReturnedWithTextColor:");
}
OBJC_CLASS_DEFINE(lockscreenView, UIView)

void lockscreenView::loadingStage() {}

objc::Strong<UIColor> lockscreenView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }

objc::Strong<ColorPicker> lockscreenView::colorPicker() { return colorPicker_; }
void lockscreenView::setColorPicker(ColorPicker* picker) { colorPicker_ = picker; }
objc::Strong<ColorPickerTextExtension> lockscreenView::textColorPicker() { return textColorPicker_; }
void lockscreenView::setTextColorPicker(ColorPickerTextExtension* picker) { textColorPicker_ = picker; }

void lockscreenView::colorPickerReturnedWithColor(UIColor* color) {}
void lockscreenView::colorPickerReturnedWithTextColor(UIColor* color) {}
