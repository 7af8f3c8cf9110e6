#pragma once
// Describes what a window shows, for devicectl ui and tests: the view tree with each
// view's class, frame in screen points, effective alpha, hidden, tag, shown text,
// control state and first-responder state; the alert on screen; whether the on-screen
// keyboard is up. Controls are read through the runtime ("text", "currentTitle",
// "isOn", "isSelected", ...) by selector and class name, so any class that answers
// them is described without this module knowing it.
#include "platform/graphics/Geometry.h"

#include <string>
#include <vector>

class UIView;
class UIWindow;

namespace uikit {

// The members "views", "alert" and "keyboard" of the ui JSON object, without the braces
// (the caller adds "front"): `"views": [NODE], "alert": null | {...}, "keyboard": bool`.
std::string inspectWindowJSON(UIWindow* window);

// The view a touch at p (window points) reaches, as the window's own hit test finds it:
// `{"path": [INDEX...], "class": NAME, "frame": [x, y, width, height]}` with the indices of
// subviews from the window down (as inspectWindowJSON lists them), or `null` when none.
std::string hitJSON(UIWindow* window, CGPoint p);

// The text a view shows: "text" or a button's "currentTitle"; false when it shows none.
bool shownText(UIView* view, std::string* text);

// A JSON string literal of UTF-8 text.
std::string jsonString(const std::string& utf8);

} // namespace uikit
