#pragma once
// Offscreen image contexts: a stack of bitmaps that UIImage's drawInRect: draws into and
// that turn into images. Main thread only, as on the phone.
#include "platform/graphics/Geometry.h"
#include "platform/objc/Object.h"

class Canvas;
class UIImage;

// Pushes a transparent context of size points at scale 1 (the phone's default).
void UIGraphicsBeginImageContext(CGSize size);
// The same at scale (0: the main screen's, 2); opaque is accepted for the call's shape.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, double scale);
// An image of what the top context holds, at its scale; null when there is no context.
objc::Strong<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the top context; nothing when there is none.
void UIGraphicsEndImageContext();

namespace graphics {
// The top context's canvas (points, top-left origin), or null.
Canvas* currentCanvas();
} // namespace graphics
