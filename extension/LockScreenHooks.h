#pragma once
// Lock-screen styling: the hooks on SBLockScreenNotificationListView (the list,
// data source and scroll delegate of its table) and the class-level hooks on
// SBLockScreenNotificationCell (the cells' default text colours).
#include "platform/objc/Runtime.h"

namespace parlume::lockscreen {

// ---- SBLockScreenNotificationListView ----
objc::Strong<objc::Object> getDominantColor(objc::Object* self, objc::SEL cmd, objc::Object* image);
objc::Strong<objc::Object> randomColor(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> grabColor(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> grabAlpha(objc::Object* self, objc::SEL cmd);
objc::Strong<objc::Object> tableViewCellForRowAtIndexPath(objc::Object* self, objc::SEL cmd, objc::Object* tableView,
                                                          objc::Object* indexPath);
void scrollViewDidScroll(objc::Object* self, objc::SEL cmd, objc::Object* scrollView);

// ---- SBLockScreenNotificationCell, class level (self is the class) ----
objc::Strong<objc::Object> grabTextColor(objc::Object* cls, objc::SEL cmd);
objc::Strong<objc::Object> defaultColorForSecondaryText(objc::Object* cls, objc::SEL cmd);
objc::Strong<objc::Object> defaultColorForPrimaryText(objc::Object* cls, objc::SEL cmd);

struct Previous {
    objc::IMP tableViewCellForRowAtIndexPath;
    objc::IMP scrollViewDidScroll;
    objc::IMP defaultColorForSecondaryText; // consulted only when the stored text colour does not parse
    objc::IMP defaultColorForPrimaryText;   // likewise
};
Previous& previous();

// The tag of the backdrops the extension puts into cells, so that a reused cell
// loses its earlier one before it gets the next.
inline constexpr long kCellBackdropTag = 0x50726f42;

} // namespace parlume::lockscreen
