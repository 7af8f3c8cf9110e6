#include "bannerView.h"

#include "platform/graphics/UIColor.h"
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"

void bannerView::registerMethods(objc::ClassBuilder<bannerView>& b) {
    b.method<&bannerView::loadingStage>("loadingStage");
    b.method<&bannerView::darkBGColor>("darkBGColor");
    b.method<&bannerView::colorPicker>("colorPicker");
    b.method<&bannerView::setColorPicker>("setColorPicker:");
    b.method<&bannerView::textColorPicker>("textColorPicker");
    b.method<&bannerView::setTextColorPicker>("setTextColorPicker:");
    b.method<&bannerView::colorPickerReturnedWithColor>("colorPickerReturnedWithColor:");
    b.method<&bannerView::colorPickerReturnedWithTextColor>("colorPickerReturnedWithTextColor:");
}
OBJC_CLASS_DEFINE(bannerView, UIView)

void bannerView::loadingStage() {}

objc::Strong<UIColor> bannerView::darkBGColor() { return UIColor::colorWithRed(0, 0, 0, 0.2); }

objc::Strong<ColorPicker> bannerView::colorPicker() { return colorPicker_; }
void bannerView::setColorPicker(ColorPicker* picker) { colorPicker_ = picker; }
objc::Strong<ColorPickerTextExtension> bannerView::textColorPicker() { return textColorPicker_; }
void bannerView::setTextColorPicker(ColorPickerTextExtension* picker) { textColorPicker_ = picker; }

void bannerView::colorPickerReturnedWithColor(UIColor* color) {}
void bannerView::colorPickerReturnedWithTextColor(UIColor* color) {}
