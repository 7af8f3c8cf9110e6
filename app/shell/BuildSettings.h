#pragma once
// The app's build settings (CMake cache variables of the same names).
namespace app {

inline constexpr const char* kFeedURL = PARLUME_FEED_URL;                 // the welcome page's news feed
inline constexpr const char* kFAQURL = PARLUME_FAQ_URL;                   // the FAQ page
inline constexpr const char* kLoadingSubtitle = PARLUME_LOADING_SUBTITLE; // under "Parlume" while loading
inline constexpr const char* kAppIdentifier = PARLUME_APP_IDENTIFIER;     // CFBundleIdentifier

} // namespace app
