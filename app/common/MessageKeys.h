#pragma once
// Every key the app looks up in its string table (main bundle, empty default
// value, default table: a key without an entry shows as itself). The shell, the
// pages and the pickers name them from here.
#include <array>

namespace app {

inline constexpr const char* kWelcomeTitleKey = "WELCOME_HEADER";
inline constexpr const char* kNoInternetKey = "NO_INTERNET";
inline constexpr const char* kNoInternetMessageKey = "NO_INTERNET_MESSAGE";
inline constexpr const char* kOkayKey = "OKAY";
inline constexpr const char* kTestBannerKey = "TEST_BANNER";
inline constexpr const char* kPhotoLibraryKey = "PHOTO_LIBRARY";
inline constexpr const char* kSaveKey = "SAVE";
inline constexpr const char* kCancelKey = "CANCEL";
inline constexpr const char* kDeletePhotoKey = "DELETE_PHOTO";
inline constexpr const char* kDeleteColorKey = "DELETE_COLOR";
inline constexpr const char* kDeleteTextColorKey = "DELETE_TEXT_COLOR";
inline constexpr const char* kColorSavedKey = "COLOR_SAVED";
inline constexpr const char* kPhotoSavedKey = "PHOTO_SAVED";
inline constexpr const char* kErrorSavingKey = "ERROR_SAVING";
inline constexpr const char* kErrorDeletingKey = "ERROR_DELETING";
inline constexpr const char* kColorAlphaMessageKey = "COLOR_ALPHA_MESSAGE";
inline constexpr const char* kColorAlphaErrorKey = "COLOR_ALPHA_ERROR";
inline constexpr const char* kColorAlphaNumericErrorKey = "COLOR_ALPHA_NUMERIC_ERROR";
inline constexpr const char* kSpeechTemplateDefaultKey = "ALERT_MESSAGE_DEFAULT";
inline constexpr const char* kSpeechTestMessageKey = "ALERT_MESSAGE_TEST_MESSAGE";
inline constexpr const char* kColorPickerMessageKey = "COLOR_PICKER_MESSAGE";
inline constexpr const char* kHexErrorKey = "HEX_ERROR";

inline constexpr std::array<const char*, 22> kMessageKeys{kWelcomeTitleKey,
                                                          kNoInternetKey,
                                                          kNoInternetMessageKey,
                                                          kOkayKey,
                                                          kTestBannerKey,
                                                          kPhotoLibraryKey,
                                                          kSaveKey,
                                                          kCancelKey,
                                                          kDeletePhotoKey,
                                                          kDeleteColorKey,
                                                          kDeleteTextColorKey,
                                                          kColorSavedKey,
                                                          kPhotoSavedKey,
                                                          kErrorSavingKey,
                                                          kErrorDeletingKey,
                                                          kColorAlphaMessageKey,
                                                          kColorAlphaErrorKey,
                                                          kColorAlphaNumericErrorKey,
                                                          kSpeechTemplateDefaultKey,
                                                          kSpeechTestMessageKey,
                                                          kColorPickerMessageKey,
                                                          kHexErrorKey};

} // namespace app
