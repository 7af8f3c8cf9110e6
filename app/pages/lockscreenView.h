#pragma once
// The lock-screen page: the lock-screen cell style with its live preview.
// Made with initWithFrame: (which builds nothing); loadingStage builds the page, once.
#include "app/picker/ColorPicker.h"
#include "app/picker/ColorPickerTextExtension.h"
#include "platform/uikit/UIView.h"

class UIColor;

class lockscreenView : public UIView {
    OBJC_CLASS_DECLARE(lockscreenView)
public:
    // "loadingStage": builds the whole page; called once, right after initWithFrame:.
    void loadingStage();
    // "darkBGColor": black at alpha 0.2, the colour of the page's panels.
    objc::Strong<UIColor> darkBGColor();

    // The picker this page opened, held while it is on screen ("colorPicker",
    // "setColorPicker:", "textColorPicker", "setTextColorPicker:").
    objc::Strong<ColorPicker> colorPicker();
    void setColorPicker(ColorPicker* picker);
    objc::Strong<ColorPickerTextExtension> textColorPicker();
    void setTextColorPicker(ColorPickerTextExtension* picker);
    // "colorPickerReturnedWithColor:", "colorPickerReturnedWithTextColor:": a colour the
    // picker handed back through the main controller.
    void colorPickerReturnedWithColor(UIColor* color);
    void colorPickerReturnedWithTextColor(UIColor* color);

private:
    objc::Strong<ColorPicker> colorPicker_;                   // the open background-colour picker
    objc::Strong<ColorPickerTextExtension> textColorPicker_;  // the open text-colour picker
};
