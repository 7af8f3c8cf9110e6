#include "Damage.h"

#include "Animation.h"

#include "platform/graphics/UIColor.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace uikit {

namespace {
unsigned long g_everything = 0;
// Frames drawn by any window, from 1: a layer's damagedInFrame() of 0 is never current.
unsigned long g_frames = 1;

// What a shadow adds around its shape: the blur spreads twice the radius (and the
// drawing rounds to whole pixels), moved by the offset.
CGRect withShadow(CGRect b, const CALayer::Presentation& p, const CALayer* layer) {
    if (!(p.shadowOpacity > 0)) return b;
    double m = 2 * std::max(p.shadowRadius, 0.0) + 2;
    CGSize off = layer->shadowOffset();
    CGRect s{{b.origin.x + off.width - m, b.origin.y + off.height - m}, {b.size.width + 2 * m, b.size.height + 2 * m}};
    return unionRect(b, s);
}

bool clips(UIView* v) {
    CALayer* l = v->layerPtr();
    return v->clipsToBounds() || l->masksToBounds() || l->shouldRasterize();
}

CGRect boundsAt(UIView* v, const CALayer::Presentation& p) {
    CGRect frame = v->followsSuperviewBounds() && v->superviewPtr() ? v->effectiveFrame() : p.frame;
    return {v->layerPtr()->bounds().origin, frame.size};
}

CGRect intersect(CGRect a, CGRect b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return {};
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}
} // namespace

bool rectIsEmpty(CGRect r) { return !(r.size.width > 0) || !(r.size.height > 0); }

CGRect unionRect(CGRect a, CGRect b) {
    if (rectIsEmpty(a)) return b;
    if (rectIsEmpty(b)) return a;
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool rectsIntersect(CGRect a, CGRect b) { return !rectIsEmpty(a) && !rectIsEmpty(b) && !rectIsEmpty(intersect(a, b)); }

void Damage::add(CGRect r) {
    if (full || rectIsEmpty(r)) return;
    rect = any ? unionRect(rect, r) : r;
    any = true;
}

UIWindow* windowOf(UIView* view) {
    if (!view) return nullptr;
    UIView* v = view;
    while (v->superviewPtr()) v = v->superviewPtr();
    return objc::cast<UIWindow>(static_cast<objc::Object*>(v));
}

CGRect rectToSuperview(UIView* view, CGRect r, double t) {
    CALayer* layer = view->layerPtr();
    CALayer::Presentation p = layer->presentation(layer->hasAnimations() ? t : 0);
    CGRect frame = view->followsSuperviewBounds() && view->superviewPtr() ? view->effectiveFrame() : p.frame;
    CGPoint origin = layer->bounds().origin;
    CGAffineTransform m = CATransform3DGetAffineTransform(p.transform);
    // As drawing places it: about the frame's centre, after the bounds origin.
    double hx = frame.size.width / 2, hy = frame.size.height / 2;
    CGPoint corners[4] = {r.origin, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (CGPoint c : corners) {
        CGPoint q = CGPointApplyAffineTransform({c.x - origin.x - hx, c.y - origin.y - hy}, m);
        q = {q.x + frame.origin.x + hx, q.y + frame.origin.y + hy};
        x0 = std::min(x0, q.x);
        y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x);
        y1 = std::max(y1, q.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect drawnExtent(UIView* view, double t) {
    CALayer* layer = view->layerPtr();
    if (layer->isHidden()) return {};
    CALayer::Presentation p = layer->presentation(t);
    if (p.opacity < 0.01) return {};
    CGRect b = boundsAt(view, p);
    CGRect e = withShadow(b, p, layer);
    CGRect subviews;
    for (const auto& sub : view->subviews())
        subviews = unionRect(subviews, rectToSuperview(sub.get(), drawnExtent(sub.get(), t), t));
    if (clips(view)) subviews = intersect(subviews, b);
    return unionRect(e, subviews);
}

CGRect drawnExtentInWindow(UIView* view, double t) { return rectInWindow(view, drawnExtent(view, t), t); }

CGRect rectInWindow(UIView* view, CGRect r, double t) {
    for (UIView* v = view; v->superviewPtr() && !rectIsEmpty(r); v = v->superviewPtr()) {
        UIView* up = v->superviewPtr();
        r = rectToSuperview(v, r, t);
        CALayer* l = up->layerPtr();
        if (l->isHidden()) return {};
        CALayer::Presentation p = l->presentation(t);
        if (p.opacity < 0.01) return {};
        if (clips(up)) r = intersect(r, boundsAt(up, p));
    }
    return r;
}

UIView* damagedView(UIView* view) {
    // Under a rasterised view the whole bitmap is drawn again, scaled and filtered.
    for (UIView* v = view->superviewPtr(); v; v = v->superviewPtr())
        if (v->layerPtr()->shouldRasterize()) view = v;
    return view;
}

void damageView(UIView* view) {
    UIWindow* w = windowOf(view);
    if (!w || w->damagedWhole()) return;
    view = damagedView(view);
    if (view == w) {
        w->addDamage(w->bounds());
        return;
    }
    // Where it was drawn counts at its first change after a frame (later ones change where it
    // will be, which the frame takes from the view itself).
    CALayer* layer = view->layerPtr();
    if (layer->damagedInFrame() == g_frames) return;
    layer->setDamagedInFrame(g_frames);
    w->addDamage(drawnExtentInWindow(view, now()));
    w->addDamagedView(view);
}

void frameDrawn() { ++g_frames; }

void damageEverything() { ++g_everything; }
unsigned long everythingDamagedCount() { return g_everything; }

} // namespace uikit
