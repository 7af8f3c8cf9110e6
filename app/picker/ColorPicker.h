#pragma once
// The modal palette for a background colour: the chosen colour goes to the delegate
// (ColorPickerDelegate) as "pickedColor:".
#include "app/picker/PalettePicker.h"

class ColorPicker : public PalettePicker {
    OBJC_CLASS_DECLARE(ColorPicker)
public:
    ColorPicker();
};
