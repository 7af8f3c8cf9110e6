#pragma once
// A button group of the banner and lock-screen pages (picture, background colour,
// text colour): four buttons on one row, tags 0–3, shown or hidden by alpha, and
// the three states they stand for. The page asks the group what a tap means,
// does the work, and tells the group how it went; the group answers with the
// alert to show and the alphas to animate to.
#include "app/common/MessageKeys.h"
#include "app/pages/PageProfile.h"

#include <optional>

namespace app {

enum class GroupState {
    Empty,   // nothing saved, nothing chosen: only tag 0
    Pending, // a value chosen, not saved: Save and Cancel
    Saved,   // a value in the file: only Delete
};

enum class GroupKind {
    Picture,
    BackgroundColor,
    TextColor
};

// The buttons' alphas, by tag.
struct GroupAlphas {
    double choose = 1; // tag 0
    double save = 0;   // tag 1
    double cancel = 0; // tag 2
    double remove = 0; // tag 3
    bool operator==(const GroupAlphas&) const = default;
};
// Empty 1/0/0/0, Pending 0/1/1/0, Saved 0/0/0/1.
GroupAlphas groupAlphas(GroupState state);

// What each tag of the group's action does.
enum class GroupAction {
    Choose,
    Save,
    Cancel,
    Delete,
    None
};
GroupAction groupAction(long tag);

// The fixed parts of a group.
struct GroupSetup {
    GroupKind kind;
    const char* chooseTitle; // tag 0: a key ("PHOTO_LIBRARY") or a literal title
    bool chooseTitleIsKey;   // look the tag-0 title up in the string table
    const char* deleteKey;   // tag 3's key: "DELETE_PHOTO", "DELETE_COLOR", "DELETE_TEXT_COLOR"
    const char* savedKey;    // the success alert's title key: "PHOTO_SAVED" or "COLOR_SAVED"
    const char* segue;       // the colour picker's segue, or null for the picture group
    const char* action;      // the group's action selector
    const char* file;        // the file it saves and deletes
    bool resetsText;         // the preview reset: resetBannerText (true) or resetBlur
    PageRow row;             // where it sits
};
GroupSetup groupSetup(GroupKind kind, const PageProfile& profile);

inline constexpr const char* kSuccessMessage = "\u263B"; // ☻
inline constexpr const char* kFailureMessage = "\u2639"; // ☹
inline constexpr double kGroupAnimationDuration = 0.5;

// The page's alerts: title key (the success one is the group's savedKey) and message.
enum class PageAlert {
    None,
    Saved,
    ErrorSaving,
    ErrorDeleting
};

// What the page does after an event, in this order: show the alert, then set the
// buttons to `alphas` (over 0.5 s when animated, else at once); when `clearsPending`,
// once that animation has finished, empty the pending value and reset the preview.
struct GroupOutcome {
    PageAlert alert = PageAlert::None;
    GroupAlphas alphas;
    bool animated = true;
    bool clearsPending = false;
    bool operator==(const GroupOutcome&) const = default;
};

class ButtonGroup {
public:
    ButtonGroup(GroupKind kind, GroupState initial) : kind_(kind), state_(initial) {}

    GroupKind kind() const { return kind_; }
    GroupState state() const { return state_; }

    // A value arrives (a picked picture, a returned colour): Pending. A picture
    // switches at once, a colour over the animation.
    GroupOutcome valueArrived();
    // Save was tapped and the write went (written) or failed.
    GroupOutcome saved(bool written);
    // Cancel was tapped: Empty, the pending value dropped after the fade.
    GroupOutcome cancelled();
    // Delete was tapped and the file was removed (deleted) or not.
    GroupOutcome deleted(bool deleted);

private:
    GroupOutcome moveTo(GroupState next, bool animated, bool clearsPending);

    GroupKind kind_;   // which group
    GroupState state_; // what its buttons show
};

} // namespace app
