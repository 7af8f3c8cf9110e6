#pragma once
// The rows every settings page is made of: full-width panels 50 high on the
// page's dark colour, a switch near the right edge and a centred caption beside it.
namespace app {

inline constexpr double kRowHeight = 50;
inline constexpr double kSwitchInset = 65; // the switch's x from the row's right edge
inline constexpr double kSwitchTop = 10;   // the switch's y in its row
inline constexpr const char* kRowFont = "HelveticaNeue-Light";
inline constexpr double kRowFontSize = 16;

} // namespace app
