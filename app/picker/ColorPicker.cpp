/*
 * Binds the shared palette to the "pickedColor:" callback, adding no selectors.
 */
#include "app/picker/ColorPicker.h"

void ColorPicker::registerMethods(objc::ClassBuilder<ColorPicker>&) {}
OBJC_CLASS_DEFINE(ColorPicker, PalettePicker)

ColorPicker::ColorPicker() : PalettePicker("pickedColor:") {}
