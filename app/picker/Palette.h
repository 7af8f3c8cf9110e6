#pragma once
// The colour picker's eighteen swatches, in the order they are made, with their
// grid cells and colours, and the frames of the grid and the "Hex Color" button.
#include "platform/graphics/Geometry.h"

#include <array>

namespace app {

struct Swatch {
    const char* property; // the picker's property, e.g. "blackButton"
    int row;              // 0 at the top … 5
    int column;           // 0 at the left … 2
    double red;           // 0…1, alpha 1
    double green;
    double blue;
    const char* stored; // the six digits the pages store for it
};

inline constexpr std::array<Swatch, 18> kPalette{{
    {"blackButton", 0, 0, 0, 0, 0, "000000"},
    {"darkGrayButton", 0, 1, 1.0 / 3, 1.0 / 3, 1.0 / 3, "555555"},
    {"lightGrayButton", 0, 2, 2.0 / 3, 2.0 / 3, 2.0 / 3, "aaaaaa"},
    {"whiteButton", 1, 0, 1, 1, 1, "ffffff"},
    {"grayButton", 1, 1, 0.5, 0.5, 0.5, "7f7f7f"},
    {"redButton", 1, 2, 1, 0, 0, "ff0000"},
    {"greenButton", 2, 0, 0, 1, 0, "00ff00"},
    {"blueButton", 2, 1, 0, 0, 1, "0000ff"},
    {"cyanButton", 2, 2, 0, 1, 1, "00ffff"},
    {"yellowButton", 3, 0, 1, 1, 0, "ffff00"},
    {"magentaButton", 3, 1, 1, 0, 1, "ff00ff"},
    {"orangeButton", 3, 2, 1, 0.5, 0, "ff7f00"},
    {"purpleButton", 4, 0, 0.5, 0, 0.5, "7f007f"},
    {"brownButton", 4, 1, 0.6, 0.4, 0.2, "996633"},
    {"turquoiseButton", 4, 2, 26 / 255.0, 188 / 255.0, 156 / 255.0, "1abc9c"},
    {"emeraldButton", 5, 0, 46 / 255.0, 204 / 255.0, 113 / 255.0, "2ecc71"},
    {"peterRiverButton", 5, 1, 52 / 255.0, 152 / 255.0, 219 / 255.0, "3498db"},
    {"amethystButton", 5, 2, 155 / 255.0, 89 / 255.0, 182 / 255.0, "9b59b6"},
}};

inline constexpr const char* kHexButtonTitle = "Hex Color";
inline constexpr const char* kHexButtonFont = "HelveticaNeue-Light";
inline constexpr double kHexButtonFontSize = 16;
inline constexpr double kHexButtonBackgroundWhite = 1.0; // white …
inline constexpr double kHexButtonBackgroundAlpha = 0.2; // … at 0.2
// The modal segue's snapshot blur.
inline constexpr double kPickerBlurRadius = 20;
inline constexpr double kPickerSaturationDelta = 0.45;

// Frames in a picker view of width W under a status bar of height S, with
// P = (W − 10) / 3: a swatch at (10 + column × P, S + 60 × row, P − 10, 50) …
CGRect swatchFrame(const Swatch& swatch, double width, double statusBar);
// … and the hex button at (10, S + 360, W − 20, 50).
CGRect hexButtonFrame(double width, double statusBar);

} // namespace app
