#pragma once
// Which page a colour picker belongs to: bound by the page on screen when its
// segue is prepared, and found again, banner page first, when a colour comes back.
#include "app/common/PageContract.h"

#include <optional>
#include <string_view>

namespace app {

enum class PickerKind {
    Color,     // ColorPicker: segue "colorPicker", the page's colorPicker, colorPickerReturnedWithColor:
    TextColor, // ColorPickerTextExtension: "textColorPicker", textColorPicker, colorPickerReturnedWithTextColor:
};

inline constexpr const char* kColorPickerSegue = "colorPicker";
inline constexpr const char* kTextColorPickerSegue = "textColorPicker";

// The picker a segue presents; none for another identifier.
std::optional<PickerKind> pickerKindForSegue(std::string_view identifier);

// prepareForSegue:sender: — the page whose property takes the picker (found by
// prevV, never by the sender): the banner or the lock-screen page; none for any
// other page, and then nothing is bound and no delegate is set.
std::optional<Page> pickerOwner(Page prevV);

// pickedColor: / pickedTextColor: — the page that receives the colour: the banner
// page when its property of that kind holds a picker, else the lock-screen page
// when its does; none when neither does. That page's picker is dismissed, the
// colour handed over, then the property cleared.
std::optional<Page> pickerRecipient(bool bannerHoldsPicker, bool lockscreenHoldsPicker);

} // namespace app
