#pragma once
// Draws a view tree with its presentation values: for each view (skipped when hidden or
// below 0.01 alpha) its shadow (the shape of its background, or of what it draws when it
// has none), background (rounded, clipped), own content, subviews bottom to top and
// border, composed as a group when its alpha is below 1 (rasterised views: see CALayer).
#include "platform/graphics/Geometry.h"
#include "platform/objc/Object.h"

class Canvas;
class UIImage;
class UIView;

namespace uikit {

// Draws view and its subtree into canvas with the view's top-left corner at the canvas
// origin (the view's own frame origin and transform are ignored). Does not lay out.
void renderView(UIView* view, Canvas& canvas);
// The same with the presentation values at run-loop time t.
void renderViewAt(UIView* view, Canvas& canvas, double t);
// Lays the tree out, then draws it into a new image of the view's size at scale.
objc::Strong<UIImage> renderViewToImage(UIView* view, double scale = 2);
// Draws view as a subview would be drawn in its parent's content coordinates.
void renderSubtree(UIView* view, Canvas& canvas, double now);

} // namespace uikit

namespace uikit {
// Replaces the pixels under rect (this view's coordinates) with a blurred copy of what is
// drawn beneath, respecting the clip and the rounded corners of the shape.
void blurBeneath(Canvas& canvas, CGRect rect, double cornerRadius, double radiusPoints);
} // namespace uikit
