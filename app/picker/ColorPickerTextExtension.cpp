/*
 * Differs from the background-colour picker in the selector given to the base class,
 * "pickedTextColor:".
 */
#include "app/picker/ColorPickerTextExtension.h"

void ColorPickerTextExtension::registerMethods(objc::ClassBuilder<ColorPickerTextExtension>&) {}
OBJC_CLASS_DEFINE(ColorPickerTextExtension, PalettePicker)

ColorPickerTextExtension::ColorPickerTextExtension() : PalettePicker("pickedTextColor:") {}
