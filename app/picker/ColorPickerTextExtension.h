#pragma once
// A modal palette of colour swatches and a hex entry; the chosen colour goes to the
// delegate (ColorPickerTextExtensionDelegate) as "pickedTextColor:".
#include "platform/uikit/UIViewController.h"

class ColorPickerTextExtension : public UIViewController {
    OBJC_CLASS_DECLARE(ColorPickerTextExtension)
public:
    // "delegate", "setDelegate:": receives "pickedTextColor:"; not owned.
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

private:
    objc::Weak<objc::Object> delegate_;   // the presenter that takes the colour
};
