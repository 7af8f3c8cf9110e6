#pragma once
// The fixed folder shared by the app and the extension, and the full path of
// every file in it. Both deliverables use these strings as they stand; the
// platform's file layer resolves them inside the device root.
#include <array>
#include <string_view>

namespace store {

inline constexpr const char* kDirectory = "/var/mobile/Library/Preferences/Parlume/";

inline constexpr const char* kBannerColour = "/var/mobile/Library/Preferences/Parlume/BannerColour.txt";
inline constexpr const char* kBannerColourAlpha = "/var/mobile/Library/Preferences/Parlume/BannerColourAlpha.txt";
inline constexpr const char* kBannerTextColour = "/var/mobile/Library/Preferences/Parlume/BannerTextColour.txt";
inline constexpr const char* kBannerImage = "/var/mobile/Library/Preferences/Parlume/BannerImage.png";
inline constexpr const char* kBannerAutoColor = "/var/mobile/Library/Preferences/Parlume/BannerAutoColor.txt";
inline constexpr const char* kUnicornEffect = "/var/mobile/Library/Preferences/Parlume/UnicornEffect.txt";
inline constexpr const char* kLockScreenColour = "/var/mobile/Library/Preferences/Parlume/LockScreenColour.txt";
inline constexpr const char* kLockScreenColourAlpha = "/var/mobile/Library/Preferences/Parlume/LockScreenColourAlpha.txt";
inline constexpr const char* kLockScreenTextColour = "/var/mobile/Library/Preferences/Parlume/LockScreenTextColour.txt";
inline constexpr const char* kLockScreenImage = "/var/mobile/Library/Preferences/Parlume/LockScreenImage.png";
inline constexpr const char* kLockScreenAutoColor = "/var/mobile/Library/Preferences/Parlume/LockScreenAutoColor.txt";
inline constexpr const char* kLockScreenUnicornEffect = "/var/mobile/Library/Preferences/Parlume/LockScreenUnicornEffect.txt";
inline constexpr const char* kNotificationUnicornEffect = "/var/mobile/Library/Preferences/Parlume/NotificationUnicornEffect.txt";
inline constexpr const char* kNotificationAutoColor = "/var/mobile/Library/Preferences/Parlume/NotificationAutoColor.txt";
inline constexpr const char* kNotificationGlow = "/var/mobile/Library/Preferences/Parlume/NotificationGlow.txt";
inline constexpr const char* kNotificationTodayView = "/var/mobile/Library/Preferences/Parlume/NotificationTodayView.txt";
inline constexpr const char* kSpeechToggle = "/var/mobile/Library/Preferences/Parlume/SpeechToggle.txt";
inline constexpr const char* kSpeechText = "/var/mobile/Library/Preferences/Parlume/SpeechText.txt";

// What a file holds. A marker is never read: its presence is the setting.
enum class FileKind {
    Marker,
    HexColor,
    Alpha,
    Picture,
    Template
};

struct PreferenceFile {
    const char* path; // full fixed path
    FileKind kind;    // how readers treat the content
};

inline constexpr std::array<PreferenceFile, 18> kPreferenceFiles{{
    {kBannerColour, FileKind::HexColor},
    {kBannerColourAlpha, FileKind::Alpha},
    {kBannerTextColour, FileKind::HexColor},
    {kBannerImage, FileKind::Picture},
    {kBannerAutoColor, FileKind::Marker},
    {kUnicornEffect, FileKind::Marker},
    {kLockScreenColour, FileKind::HexColor},
    {kLockScreenColourAlpha, FileKind::Alpha},
    {kLockScreenTextColour, FileKind::HexColor},
    {kLockScreenImage, FileKind::Picture},
    {kLockScreenAutoColor, FileKind::Marker},
    {kLockScreenUnicornEffect, FileKind::Marker},
    {kNotificationUnicornEffect, FileKind::Marker},
    {kNotificationAutoColor, FileKind::Marker},
    {kNotificationGlow, FileKind::Marker},
    {kNotificationTodayView, FileKind::Marker},
    {kSpeechToggle, FileKind::Marker},
    {kSpeechText, FileKind::Template},
}};

// The file name behind a full path, e.g. "BannerColour.txt".
constexpr std::string_view fileName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace store
