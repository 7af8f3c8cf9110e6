#include "app/picker/PickerRouting.h"

namespace app {

std::optional<PickerKind> pickerKindForSegue(std::string_view identifier) {
    if (identifier == kColorPickerSegue) return PickerKind::Color;
    if (identifier == kTextColorPickerSegue) return PickerKind::TextColor;
    return std::nullopt;
}

std::optional<Page> pickerOwner(Page prevV) {
    if (prevV == Page::Banner || prevV == Page::Lockscreen) return prevV;
    return std::nullopt;
}

std::optional<Page> pickerRecipient(bool bannerHoldsPicker, bool lockscreenHoldsPicker) {
    if (bannerHoldsPicker) return Page::Banner;
    if (lockscreenHoldsPicker) return Page::Lockscreen;
    return std::nullopt;
}

} // namespace app
