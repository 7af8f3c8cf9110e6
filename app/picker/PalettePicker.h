#pragma once
// What the two colour pickers share: the eighteen swatches in a three-column grid under
// the status bar, the "Hex Color" button and its dialog. A swatch tap, or a valid hex
// colour, goes to the delegate as the subclass's callback ("pickedColor:" or
// "pickedTextColor:"); the picker neither saves nor dismisses itself.
#include "app/picker/Palette.h"
#include "platform/uikit/UIViewController.h"

#include <array>

class UIAlertView;
class UIButton;

class PalettePicker : public UIViewController {
    OBJC_CLASS_DECLARE(PalettePicker)
public:
    ~PalettePicker() override;

    // "delegate", "setDelegate:": receives the colour; not owned.
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

    // "viewDidLoad": the base class's, then the swatches in table order and the hex button.
    void viewDidLoad();
    // "returnToParent:": the sender's background colour to the delegate.
    void returnToParent(UIButton* sender);
    // "changeColorAlpha": the hex entry dialog (it has nothing to do with alpha).
    void changeColorAlpha();
    // "alertView:clickedButtonAtIndex:": index 0 (the dialog's Cancel, the error alert's
    // OKAY) does nothing; otherwise the typed text is checked and a valid colour handed back.
    void alertViewClickedButtonAtIndex(UIAlertView* alert, long index);

    // The swatches ("blackButton" … "amethystButton") and "hexButton"; null before viewDidLoad.
    objc::Strong<UIButton> swatch(size_t index) const;
    objc::Strong<UIButton> hexButton();

protected:
    // callback: the selector sent to the delegate with the colour.
    explicit PalettePicker(const char* callback);

private:
    template <size_t K>
    static objc::Strong<objc::Object> swatchGetter(objc::Object* self, objc::SEL);
    template <size_t... K>
    static void registerSwatches(objc::ClassBuilder<PalettePicker>& b, std::index_sequence<K...>);

    objc::SEL callback_;                                                // "pickedColor:" or "pickedTextColor:"
    objc::Weak<objc::Object> delegate_;                                 // the presenter that takes the colour
    std::array<objc::Strong<UIButton>, app::kPalette.size()> swatches_; // in table order
    objc::Strong<UIButton> hexButton_;                                  // opens the hex dialog
};
