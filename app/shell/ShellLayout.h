#pragma once
// Where the main controller puts its views: the geometry of the loading screen,
// the navigation bar, the pages, the respring bar and the side menu, from the
// root view's size and the status bar's height.
#include "platform/graphics/Geometry.h"

#include <array>

namespace app {

struct ShellLayout {
    // width, height: W and H of the root view's frame; statusBar: S.
    ShellLayout(double width, double height, double statusBar);

    double width;     // W
    double height;    // H
    double statusBar; // S
    double navBar;    // N = S + 50

    CGRect content() const;         // the root view's bounds
    CGRect loadingTitle() const;    // (0, S + 35, W, 60), "Parlume" at 50
    CGRect loadingSubtitle() const; // (0, 92, W, 50), the subtitle at 12
    CGRect navigationBar() const;   // (0, 0, W, N)
    CGRect navBarHairline() const;  // (0, N − 1, W, 1)
    CGRect navBarTitle() const;     // (0, S, W, N − S)
    CGRect navButton() const;       // (0, S, 64, 64 − S)
    CGRect respringBar() const;     // (W × 7/8, S, W/8, N − S)
    CGRect page() const;            // (W, N, W, H): off screen to the right
    CGRect menuIcon() const;        // (20, 50, 30, 30)
    CGRect deviceName() const;      // (20, S + 10, W/2 − 20, 100 − S)
    CGRect menuHeader() const;      // (0, 0, W, 100), light blur
    CGRect menuPanel() const;       // (0, 100, W, 302), black at 0.2
    CGRect separator(int k) const;  // k = 0…6: (0, 100 + 50k, W/2 − 20, 2)
    CGRect menuRow(int k) const;    // k = 0…5: (0, 102 + 50k, W/2, 48)
};

// How far a page's frame runs below the bottom of the screen (0 when it does not): the room
// a scroll view filling the page needs under its content for all of it to scroll into view.
double belowScreen(CGRect pageFrame, CGRect screen);

// The loading screen: both labels fade in over 1.0 s (ease-in), then out over
// 1.0 s (ease-out); the interface is built when the fade-out ends.
inline constexpr double kLoadingFadeIn = 1.0;
inline constexpr double kLoadingFadeOut = 1.0;
// The loader: jump height, zoom and ball separation, and its label.
inline constexpr double kLoaderJumpHeight = 50;
inline constexpr double kLoaderZoom = 20;
inline constexpr double kLoaderSeparation = 20;
inline constexpr const char* kLoaderText = "Loading";
inline constexpr const char* kLoadingTitle = "Parlume";
inline constexpr const char* kShellFont = "HelveticaNeue-UltraLight";
inline constexpr double kLoadingTitleSize = 50;
inline constexpr double kLoadingSubtitleSize = 12;
inline constexpr double kNavTitleSize = 28;
inline constexpr double kDeviceNameSize = 14;
inline constexpr double kMenuRowTitleSize = 18;

// The FAQ page's failure alert: this title, the error's description, and "OKAY".
inline constexpr const char* kFaqFailureTitle = "Tovaret";

// The respring command: the program and its whole argument vector.
inline constexpr const char* kRespringProgram = "/usr/bin/killall";
inline constexpr std::array<const char*, 2> kRespringArguments{"/usr/bin/killall", "SpringBoard"};
inline constexpr long kRespringSystemItem = 13; // the system refresh item

} // namespace app
