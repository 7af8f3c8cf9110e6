#pragma once
// Damage: the part of a window that its next frame must draw again, internal to the view
// module. Changes add where a view and everything it draws lies, before and after the
// change, to the damage of the window it is in; a change that cannot say where (a view
// added or removed, a shared setting) damages every window whole.
#include "platform/graphics/Geometry.h"

class UIView;
class UIWindow;

namespace uikit {

// What a window must draw again: all of it, or the bounding box of the rectangles added.
struct Damage {
    bool full = true; // everything (a new canvas, or a change of unknown place)
    bool any = false; // rect holds something
    CGRect rect;      // window points, when neither full nor empty
    void add(CGRect r);
    void clear() {
        full = false;
        any = false;
        rect = {};
    }
};

// The window view is in (its root), or null.
UIWindow* windowOf(UIView* view);
// Where view and what it draws lie at run-loop time t, in the coordinates of its window;
// empty when it is not drawn (hidden, transparent, or under a hidden ancestor).
CGRect drawnExtentInWindow(UIView* view, double t);
// Where view and its subviews draw at t, in view's own content coordinates.
CGRect drawnExtent(UIView* view, double t);
// Maps a rectangle in view's content coordinates into its window's at t (clipped by the
// ancestors that clip; empty when an ancestor is not drawn).
CGRect rectInWindow(UIView* view, CGRect r, double t);
// Maps a rectangle in view's content coordinates into its superview's at t, as drawing does.
CGRect rectToSuperview(UIView* view, CGRect r, double t);
// The view whose extent a change of view damages: view, or its outermost rasterised ancestor.
UIView* damagedView(UIView* view);
// Adds view's drawn extent now to its window's damage (nothing when it is in no window).
void damageView(UIView* view);
// A window drew a frame: the next change of each view damages where it was again.
void frameDrawn();
// Every window draws whole at its next frame.
void damageEverything();
// Grows with every damageEverything().
unsigned long everythingDamagedCount();

// The smallest rectangle holding both (an empty one adds nothing).
CGRect unionRect(CGRect a, CGRect b);
bool rectIsEmpty(CGRect r);
bool rectsIntersect(CGRect a, CGRect b);

} // namespace uikit
