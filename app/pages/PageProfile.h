#pragma once
// What the banner page and the lock-screen page differ in (their six files and
// the colour button's title), and the layout both share: the preview banner and
// the six rows of the scroll view with their controls.
#include "app/common/MessageKeys.h"
#include "app/pages/PageRows.h"
#include "platform/graphics/Geometry.h"
#include "store/PreferenceStore.h"

#include <array>

namespace app {

struct PageProfile {
    store::Surface surface;       // whose files these are
    const char* picture;          // background picture (PNG)
    const char* color;            // background colour (hex text)
    const char* alpha;            // tint alpha (decimal text)
    const char* textColor;        // text colour (hex text)
    const char* unicorn;          // unicorn effect (marker)
    const char* autoColor;        // auto colour (marker)
    const char* colorButtonTitle; // title of the background colour group's tag-0 button
};

const PageProfile& bannerProfile();     // bannerView
const PageProfile& lockscreenProfile(); // lockscreenView

// Marker words and fixed texts of these pages.
inline constexpr const char* kUnicornMarker = "Unicorn";
inline constexpr const char* kAutoColorMarker = "Auto Color";
inline constexpr const char* kPreviewSecondLine = "Parlume";
inline constexpr const char* kPreviewIcon = "AppIcon60x60";
inline constexpr const char* kUnicornCaption = "Unicorn Effect";
inline constexpr const char* kAutoColorCaption = "Auto Color";
inline constexpr const char* kTextColorTitle = "Text Color";
inline constexpr const char* kColorAlphaTitleFormat = "Color Alpha: %@";
inline constexpr double kUnicornInterval = 0.1; // the preview's recolouring timer, repeating

// The rows of the scroll view, top to bottom.
enum class PageRow {
    Picture,
    Unicorn,
    Alpha,
    Color,
    TextColor,
    AutoColor
};
inline constexpr std::array<PageRow, 6> kPageRows{PageRow::Picture, PageRow::Unicorn,   PageRow::Alpha,
                                                  PageRow::Color,   PageRow::TextColor, PageRow::AutoColor};

// The title of colorAlphaButton: "Color Alpha: " and the alpha text as stored.
std::string colorAlphaTitle(std::string_view alphaText);

// Frames, for a page of width W and height H.
struct PageLayout {
    PageLayout(double width, double height);
    double width;  // W
    double height; // H

    CGRect previewBanner() const;     // (0, 0, W, 60), on the page itself
    CGRect previewIcon() const;       // (20, 15, 20, 20), corner radius 6
    CGRect previewTitle() const;      // (60, 15, W − 60, 20), bold system 14, white
    CGRect previewDetail() const;     // (60, 30, W − 60, 20), system 12, white
    CGSize scrollContentSize() const; // (W, H + 20)
    static double rowY(PageRow row);  // 70, 130, 190, 250, 310, 370
    CGRect row(PageRow row) const;    // (0, y, W, 50)
    // A button group's four buttons by tag, within the row's y: tag 0 and 3 the
    // whole row, Save the left half less 2, Cancel the right half less 2.
    CGRect groupButton(PageRow row, long tag) const;
    // A switch row: the switch's origin in its panel, and the caption's frame.
    CGPoint switchOrigin() const; // (W − 65, 10)
    CGRect switchCaption() const; // (0, 0, W − 65, 50)
};

} // namespace app
