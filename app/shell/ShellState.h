#pragma once
// The main controller's state without its views: whether the side menu is open,
// which page and row are current, the navigation bar's title, the respring bar,
// and where the content view and the pages stand. The controller feeds it the
// menu taps and mirrors what comes back into its views.
#include "app/common/MessageKeys.h"
#include "app/common/PageContract.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// One row of the side menu, top to bottom.
struct MenuRow {
    const char* title;  // the row's title, also the navigation bar's title for tags 2–6
    long tag;           // 1…6; the menu button has tag 0
    Page page;          // the page the row shows
    bool showsRespring; // the respring bar is shown while this row was chosen last
};
inline constexpr std::array<MenuRow, 6> kMenuRows{{
    {"Main", 1, Page::Main, false},
    {"Banner", 2, Page::Banner, false},
    {"Lockscreen", 3, Page::Lockscreen, false},
    {"Notification", 4, Page::Notification, true},
    {"Alert Sound", 5, Page::AlertSound, false},
    {"FAQ", 6, Page::FAQ, false},
}};

inline constexpr long kMenuButtonTag = 0;
inline constexpr double kSlideDuration = 1.0; // the content view's and the pages' slides, default curve

inline constexpr WhiteAlpha kSelectedMenuButton{0.0, 0.2};   // selectedMenuButton: black at 0.2
inline constexpr WhiteAlpha kUnselectedMenuButton{1.0, 0.2}; // unselectedMenuButton: white at 0.2

// The row of a tag 1…6, or null.
const MenuRow* menuRowForTag(long tag);
const MenuRow& menuRowForPage(Page page);

// bringView:andRemove:, as data: over one slide, `show` moves left by W and
// `hide` (when there is one) right by W; the same page in both stays put.
struct PageSwitch {
    Page show;                // slides in from the right
    std::optional<Page> hide; // slides out to the right
    bool operator==(const PageSwitch&) const = default;
};

// What one settingsClicked:withEvent: asks of the views, in this order.
struct MenuTap {
    enum class Kind {
        Ignored,
        MenuToggle,
        RowChosen
    };
    Kind kind = Kind::Ignored;
    // RowChosen: 1. the previous row's colour becomes unselected, 2. the title is
    // set, 3. the chosen row's colour becomes selected (it is the current row).
    long previousRowTag = 0; // its row gets kUnselectedMenuButton
    std::string title;       // navBarTitle's new text
    long rowTag = 0;         // its row gets kSelectedMenuButton
    // MenuToggle and RowChosen: 4. navButton's selected state, 5. (RowChosen) the
    // respring bar, 6. the content view's x moves by contentDx over 1.0 s.
    bool buttonSelected = false; // the new selected state of the menu button
    bool respringShown = false;  // RowChosen: showRespring (true) or hideRespring
    double contentDx = 0;        // relative move of the content view: +W/2 or -W/2
    // RowChosen: 7. the page switch, after which `page` is prevV.
    std::optional<PageSwitch> pageSwitch;
    Page page = Page::Main; // RowChosen: the current page afterwards
};

class ShellState {
public:
    // width: W, the root view's width. welcomeTitle: the text of "WELCOME_HEADER".
    ShellState(double width, std::string welcomeTitle);

    // Once the views are built, the welcome page slides in, with nothing to hide.
    PageSwitch start();

    // settingsClicked:withEvent: with the sender's tag and the tap count of the
    // event's touch. A tap count other than 1 and tags outside 0–6 are ignored.
    // A row closes the menu (toggle, W/2 to the left) whatever the state: rows lie
    // behind the content view and can be touched only while the menu is open.
    MenuTap settingsClicked(long tag, long tapCount);

    // The menu button's selected state (the bars form a cross while it is set).
    bool buttonSelected() const { return buttonSelected_; }
    // The menu is open while the content view stands half a screen to the right.
    bool menuOpen() const { return contentX_ > 0; }
    // The content view's x as its frame holds it (the end value of a running slide).
    double contentX() const { return contentX_; }
    // prevV and prevButton.
    Page currentPage() const { return page_; }
    long currentRowTag() const { return rowTag_; }
    const std::string& title() const { return title_; }
    bool respringShown() const { return respringShown_; }
    // A page's x in the content view: W off screen, 0 on screen.
    double pageX(Page page) const { return pageX_[static_cast<size_t>(page) - 1]; }
    // The title a row sets: the welcome text for Main, else the row's own title.
    std::string titleForRow(const MenuRow& row) const;

private:
    void apply(const PageSwitch& s);

    double width_;                  // W
    std::string welcomeTitle_;      // the text of "WELCOME_HEADER"
    bool buttonSelected_ = false;   // navButton's selected state
    double contentX_ = 0;           // the content view's x
    Page page_ = Page::Main;        // prevV
    long rowTag_ = 1;               // prevButton's tag
    std::string title_;             // navBarTitle's text
    bool respringShown_ = false;    // the respring bar's alpha is 1
    std::array<double, 6> pageX_{}; // each page's x, by tag − 1
};

} // namespace app
