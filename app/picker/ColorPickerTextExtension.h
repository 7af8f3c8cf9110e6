#pragma once
// The modal palette for a text colour: the chosen colour goes to the delegate
// (ColorPickerTextExtensionDelegate) as "pickedTextColor:".
#include "app/picker/PalettePicker.h"

class ColorPickerTextExtension : public PalettePicker {
    OBJC_CLASS_DECLARE(ColorPickerTextExtension)
public:
    ColorPickerTextExtension();
};
