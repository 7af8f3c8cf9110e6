#pragma once
// What the shell and the pages agree on: which pages there are, and the
// messages every page answers. The shell makes each page with "initWithFrame:"
// (which builds nothing), then sends "loadingStage" once to build it; every page
// answers "darkBGColor" with the colour of its panels.
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class UIColor;

namespace app {

// The six pages, numbered by the tag of their menu row.
enum class Page {
    Main = 1,
    Banner = 2,
    Lockscreen = 3,
    Notification = 4,
    AlertSound = 5,
    FAQ = 6
};

// A colour as white level and alpha (UIColor colorWithWhite:alpha:).
struct WhiteAlpha {
    double white = 0; // 0 black … 1 white
    double alpha = 0; // opacity
    bool operator==(const WhiteAlpha&) const = default;
};
inline constexpr WhiteAlpha kDarkBGColor{0.0, 0.2}; // every page's darkBGColor

// kDarkBGColor as a colour, what every page's "darkBGColor" answers.
objc::Strong<UIColor> darkBGColor();

// The text of a key in the main bundle's string table; the key itself when it has none.
std::string localized(std::string_view key);

} // namespace app
