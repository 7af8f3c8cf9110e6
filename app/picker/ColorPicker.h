#pragma once
// A modal palette of colour swatches and a hex entry; the chosen colour goes to the
// delegate (ColorPickerDelegate) as "pickedColor:".
#include "platform/uikit/UIViewController.h"

class ColorPicker : public UIViewController {
    OBJC_CLASS_DECLARE(ColorPicker)
public:
    // "delegate", "setDelegate:": receives "pickedColor:"; not owned.
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

private:
    objc::Weak<objc::Object> delegate_;   // the presenter that takes the colour
};
