#pragma once
// Every key the app looks up in its string table (main bundle, empty default
// value, default table: a key without an entry shows as itself).
#include <array>

namespace app {

inline constexpr std::array<const char*, 22> kMessageKeys{
    "WELCOME_HEADER", "NO_INTERNET", "NO_INTERNET_MESSAGE", "OKAY", "TEST_BANNER", "PHOTO_LIBRARY", "SAVE", "CANCEL",
    "DELETE_PHOTO", "DELETE_COLOR", "DELETE_TEXT_COLOR", "COLOR_SAVED", "PHOTO_SAVED", "ERROR_SAVING", "ERROR_DELETING",
    "COLOR_ALPHA_MESSAGE", "COLOR_ALPHA_ERROR", "COLOR_ALPHA_NUMERIC_ERROR", "ALERT_MESSAGE_DEFAULT",
    "ALERT_MESSAGE_TEST_MESSAGE", "COLOR_PICKER_MESSAGE", "HEX_ERROR"};

} // namespace app
