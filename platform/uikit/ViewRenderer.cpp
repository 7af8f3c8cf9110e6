#include "ViewRenderer.h"

#include "Animation.h"
#include "platform/graphics/Blur.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using objc::Strong;
using objc::operator""_sel;
using uikit::AnimatedProperty;

namespace uikit {
namespace {

Path roundedRectOutline(CGRect r, double radius) {
    radius = std::clamp(radius, 0.0, std::min(r.size.width, r.size.height) / 2);
    Path p;
    if (radius <= 0) return p.addRect(r);
    const double k = 0.5522847498 * radius; // cubic approximation of a quarter circle
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    p.moveTo({x0 + radius, y0}).lineTo({x1 - radius, y0});
    p.curveTo({x1 - radius + k, y0}, {x1, y0 + radius - k}, {x1, y0 + radius}).lineTo({x1, y1 - radius});
    p.curveTo({x1, y1 - radius + k}, {x1 - radius + k, y1}, {x1 - radius, y1}).lineTo({x0 + radius, y1});
    p.curveTo({x0 + radius - k, y1}, {x0, y1 - radius + k}, {x0, y1 - radius}).lineTo({x0, y0 + radius});
    p.curveTo({x0, y0 + radius - k}, {x0 + radius - k, y0}, {x0 + radius, y0}).close();
    return p;
}

void drawTree(UIView* view, Canvas& canvas, double now, bool asRoot);

// True when sub, drawn now, covers all of clip (its superview's content coordinates) with
// opaque pixels, so that nothing under it shows there.
bool coversOpaquely(UIView* sub, double now, CGRect clip) {
    CALayer* l = sub->layerPtr();
    if (l->isHidden() || l->shouldRasterize()) return false;
    CALayer::Presentation p = l->presentation(now);
    if (p.opacity < 1 || p.cornerRadius > 0 || !(CATransform3DGetAffineTransform(p.transform) == CGAffineTransformIdentity))
        return false;
    CGRect f = sub->followsSuperviewBounds() && sub->superviewPtr() ? sub->effectiveFrame() : p.frame;
    if (clip.minX() < f.minX() || clip.minY() < f.minY() || clip.maxX() > f.maxX() || clip.maxY() > f.maxY()) return false;
    const UIColor* bg = p.backgroundColor.get();
    return (bg && !bg->patternImage() && bg->alpha() >= 1) || sub->drawsOpaquely();
}

// The first subview to draw: the topmost one that covers the whole clip with opaque pixels
// hides every one under it.
constexpr size_t kCoverCandidates = 4;
size_t firstShownSubview(UIView* view, Canvas& canvas, double now) {
    const auto& subs = view->subviews();
    if (subs.size() < 2) return 0;
    double x0, y0, x1, y1;
    cairo_clip_extents(canvas.cairo(), &x0, &y0, &x1, &y1);
    CGRect clip{{x0, y0}, {x1 - x0, y1 - y0}};
    // Covers are on top: the few highest subviews are looked at.
    for (size_t i = subs.size(), looked = 0; i-- > 1 && looked < kCoverCandidates; ++looked)
        if (coversOpaquely(subs[i].get(), now, clip)) return i;
    return 0;
}

// The view's background, content, subviews and border in its bounds coordinates; with own
// false only the subviews (the rest lies outside the clip).
void drawBody(UIView* view, Canvas& canvas, double now, const CALayer::Presentation& p, CGRect b, bool own = true) {
    CALayer* layer = view->layerPtr();
    const UIColor* bg = p.backgroundColor.get();
    if (own && bg && (bg->patternImage() || bg->alpha() > 0)) {
        if (p.cornerRadius > 0) canvas.fillRoundedRect(b, p.cornerRadius, bg);
        else canvas.fillRect(b, bg);
    }
    bool clip = view->clipsToBounds() || layer->masksToBounds();
    if (clip) {
        canvas.save();
        if (p.cornerRadius > 0) canvas.clipRoundedRect(b, p.cornerRadius);
        else canvas.clipRect(b);
    }
    if (own) view->draw(canvas);
    const auto& subs = view->subviews();
    for (size_t i = firstShownSubview(view, canvas, now); i < subs.size(); ++i) drawTree(subs[i].get(), canvas, now, false);
    if (clip) canvas.restore();
    if (own && layer->borderWidth() > 0) {
        double w = layer->borderWidth();
        Strong<UIColor> bc = layer->borderColor();
        if (!bc) bc = UIColor::blackColor();
        CGRect inner{{b.origin.x + w / 2, b.origin.y + w / 2}, {b.size.width - w, b.size.height - w}};
        canvas.strokePath(roundedRectOutline(inner, std::max(0.0, p.cornerRadius - w / 2)), bc.get(), w);
    }
}

// The shadow of a view without a background: the shape of what it draws (its content and
// subviews within the bounds and a margin of twice the radius), in the shadow colour,
// blurred by the radius and laid down at the offset under the view.
void drawContentShadow(UIView* view, Canvas& canvas, double now, const CALayer::Presentation& p, CGRect b) {
    CALayer* layer = view->layerPtr();
    Strong<UIColor> color = layer->shadowColor();
    if (!color) color = UIColor::blackColor();
    double scale = canvas.scale();
    double margin = 2 * std::max(p.shadowRadius, 0.0) + 1;
    CGRect area{{b.origin.x - margin, b.origin.y - margin}, {b.size.width + 2 * margin, b.size.height + 2 * margin}};
    Canvas shape(area.size.width, area.size.height, scale);
    shape.translate(-area.origin.x, -area.origin.y);
    drawBody(view, shape, now, p, b);
    Strong<UIImage> drawn = shape.snapshot();
    if (!drawn) return;
    int w = drawn->pixelWidth(), h = drawn->pixelHeight();
    std::vector<uint8_t> px(drawn->data(), drawn->data() + drawn->bytesPerRow() * h);
    double ca = std::clamp(color->alpha(), 0.0, 1.0);
    const double rgb[3] = {color->red(), color->green(), color->blue()};
    bool any = false;
    for (size_t i = 0; i < px.size(); i += 4) {
        double a = px[i + 3] / 255.0 * ca;
        if (a > 0) any = true;
        for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>(std::lround(std::clamp(rgb[c], 0.0, 1.0) * a * 255));
        px[i + 3] = static_cast<uint8_t>(std::lround(a * 255));
    }
    if (!any) return;
    boxBlurRGBA(px.data(), w, h, w * 4, static_cast<int>(std::lround(std::max(p.shadowRadius, 0.0) * scale)));
    Strong<UIImage> shadow = UIImage::imageWithPixels(w, h, scale, std::move(px));
    CGSize off = layer->shadowOffset();
    canvas.drawImage(shadow, {{area.origin.x + off.width, area.origin.y + off.height}, area.size},
                     std::min(1.0, static_cast<double>(p.shadowOpacity) * p.opacity));
}

// True while something below view animates (what view's bitmap would show is moving).
bool subtreeAnimates(UIView* view, double now) {
    for (const auto& sub : view->subviews()) {
        if (sub->layerPtr()->hasRunningAnimations(now) || subtreeAnimates(sub.get(), now)) return true;
    }
    return false;
}

// A rasterised view: its bitmap, drawn again only when it is stale or its size or scale
// changed, laid down at the view's opacity. While the subtree animates it is drawn as usual.
void drawRasterized(UIView* view, Canvas& canvas, double now, const CALayer::Presentation& p, CGRect b) {
    CALayer* layer = view->layerPtr();
    double scale = layer->rasterizationScale();
    bool moving = layer->isAnimatingProperty(AnimatedProperty::BackgroundColor, now) || subtreeAnimates(view, now);
    UIImage* cached = layer->rasterCache();
    bool fits = cached && std::fabs(cached->size().width - b.size.width) < 1e-6 &&
                std::fabs(cached->size().height - b.size.height) < 1e-6 && cached->scale() == scale;
    if (!fits || moving) {
        Canvas bitmap(b.size.width, b.size.height, scale);
        bitmap.translate(-b.origin.x, -b.origin.y);
        drawBody(view, bitmap, now, p, b);
        Strong<UIImage> image = bitmap.snapshot();
        layer->setRasterCache(moving ? nullptr : image.get());
        canvas.drawImage(image, b, p.opacity);
        return;
    }
    canvas.drawImage(cached, b, p.opacity);
}

void drawTree(UIView* view, Canvas& canvas, double now, bool asRoot) {
    CALayer* layer = view->layerPtr();
    if (layer->isHidden()) return;
    CALayer::Presentation p = layer->presentation(now);
    if (p.opacity < 0.01) return;
    CGRect frame = view->followsSuperviewBounds() && view->superviewPtr() ? view->effectiveFrame() : p.frame;
    CGPoint origin = layer->bounds().origin;
    CGRect b{origin, frame.size};

    canvas.save();
    if (!asRoot) {
        canvas.translate(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
        CGAffineTransform t = CATransform3DGetAffineTransform(p.transform);
        if (!(t == CGAffineTransformIdentity)) canvas.concat(t);
        canvas.translate(-frame.size.width / 2, -frame.size.height / 2);
    }
    canvas.translate(-origin.x, -origin.y);

    // What the view draws itself (with its shadow) may lie outside the clip, as in a frame
    // that draws only what changed: then only its subviews can show, and none when it clips them.
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(canvas.cairo(), &cx0, &cy0, &cx1, &cy1);
    double m = p.shadowOpacity > 0 ? 2 * std::max(p.shadowRadius, 0.0) + 2 +
                                         std::max(std::fabs(layer->shadowOffset().width), std::fabs(layer->shadowOffset().height))
                                   : 0;
    bool own = b.minX() - m < cx1 && b.maxX() + m > cx0 && b.minY() - m < cy1 && b.maxY() + m > cy0;
    if (!own && (view->clipsToBounds() || layer->masksToBounds() || layer->shouldRasterize())) {
        canvas.restore();
        return;
    }

    const UIColor* bg = p.backgroundColor.get();
    bool visibleBg = bg && (bg->patternImage() || bg->alpha() > 0);
    // A background gives the shadow its shape; without one, what the view draws does. As
    // on the phone the shadow follows the background's coverage: a translucent bar casts
    // a faint one.
    if (!own) {
        // Only subviews: no shadow, background, content or border of this view.
    } else if (p.shadowOpacity > 0 && visibleBg) {
        Strong<UIColor> sc = layer->shadowColor();
        if (!sc) sc = UIColor::blackColor();
        double coverage = bg->patternImage() ? 1.0 : bg->alpha();
        canvas.drawShadow(b, p.cornerRadius, sc.get(), p.shadowOpacity * p.opacity * coverage, layer->shadowOffset(),
                          p.shadowRadius);
    } else if (p.shadowOpacity > 0 && b.size.width > 0 && b.size.height > 0) {
        drawContentShadow(view, canvas, now, p, b);
    }
    if (layer->shouldRasterize() && b.size.width > 0 && b.size.height > 0) {
        drawRasterized(view, canvas, now, p, b);
    } else {
        bool group = p.opacity < 1;
        if (group) canvas.beginLayer();
        drawBody(view, canvas, now, p, b, own);
        if (group) canvas.endLayer(p.opacity);
    }
    canvas.restore();
}

} // namespace

void renderView(UIView* view, Canvas& canvas) { renderViewAt(view, canvas, now()); }

void renderViewAt(UIView* view, Canvas& canvas, double t) {
    if (!view) return;
    FrameTime at(t);
    drawTree(view, canvas, t, true);
}

void renderSubtree(UIView* view, Canvas& canvas, double t) {
    if (!view) return;
    drawTree(view, canvas, t, false);
}

Strong<UIImage> renderViewToImage(UIView* view, double scale) {
    if (!view) return {};
    objc::send(view, "layoutIfNeeded"_sel);
    CGSize s = view->effectiveFrame().size;
    Canvas canvas(s.width, s.height, scale);
    renderView(view, canvas);
    return canvas.snapshot();
}

namespace {

// The last blurs made on this thread, each with the pixels it was made from: a
// backdrop over a scene that has not changed since the last frame (Notification
// Centre over the home screen while its rows scroll) costs a comparison, not a blur.
struct BlurMemo {
    int w = 0, h = 0, radius = 0;       // the region's size and the blur's radius in pixels
    std::vector<unsigned char> source;  // the region as it was, w * 4 bytes a row
    cairo_surface_t* blurred = nullptr; // what it blurred to, owned
    uint64_t lastUse = 0;               // for replacing the least recently used
};

struct BlurMemos {
    BlurMemo slots[2];  // a banner's and a full-screen backdrop can alternate
    uint64_t clock = 0; // counts lookups
    ~BlurMemos() {
        for (BlurMemo& m : slots)
            if (m.blurred) cairo_surface_destroy(m.blurred);
    }
};

bool sameRegion(const BlurMemo& m, const unsigned char* region, int stride, int w, int h, int radius) {
    if (!m.blurred || m.w != w || m.h != h || m.radius != radius) return false;
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        if (std::memcmp(m.source.data() + static_cast<size_t>(y) * row, region + static_cast<size_t>(y) * stride, row) != 0)
            return false;
    return true;
}

// A new reference to the blur of the w × h pixels at region: the remembered one
// when these exact pixels were blurred with this radius before, else a fresh one.
cairo_surface_t* blurredRegion(const unsigned char* region, int stride, int w, int h, int radius) {
    thread_local BlurMemos memos;
    ++memos.clock;
    for (BlurMemo& m : memos.slots) {
        if (!sameRegion(m, region, stride, w, h, radius)) continue;
        m.lastUse = memos.clock;
        return cairo_surface_reference(m.blurred);
    }
    cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst = cairo_image_surface_get_data(tmp);
    int dstride = cairo_image_surface_get_stride(tmp);
    const size_t row = static_cast<size_t>(w) * 4;
    BlurMemo* slot = &memos.slots[0];
    for (BlurMemo& m : memos.slots)
        if (m.lastUse < slot->lastUse) slot = &m;
    slot->source.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* from = region + static_cast<size_t>(y) * stride;
        std::memcpy(dst + static_cast<size_t>(y) * dstride, from, row);
        std::memcpy(slot->source.data() + static_cast<size_t>(y) * row, from, row);
    }
    if (radius > 0) boxBlurRGBA(dst, w, h, dstride, radius);
    cairo_surface_mark_dirty(tmp);
    if (slot->blurred) cairo_surface_destroy(slot->blurred);
    slot->blurred = cairo_surface_reference(tmp);
    slot->w = w;
    slot->h = h;
    slot->radius = radius;
    slot->lastUse = memos.clock;
    return tmp;
}

} // namespace

void blurBeneath(Canvas& canvas, CGRect rect, double cornerRadius, double radiusPoints) {
    cairo_t* cr = canvas.cairo();
    // What lies beneath is on the canvas's own surface, also while a group is open.
    cairo_surface_t* root = cairo_get_target(cr);
    int sw = cairo_image_surface_get_width(root), sh = cairo_image_surface_get_height(root);
    double xs[4] = {rect.minX(), rect.maxX(), rect.maxX(), rect.minX()};
    double ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        double x = xs[i], y = ys[i];
        cairo_user_to_device(cr, &x, &y);
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    int radius = static_cast<int>(std::lround(std::max(radiusPoints, 0.0) * canvas.scale()));
    // Sample a margin of one radius around the rect so its edges blur with real neighbours.
    int px0 = std::max(0, static_cast<int>(std::floor(x0)) - radius);
    int py0 = std::max(0, static_cast<int>(std::floor(y0)) - radius);
    int px1 = std::min(sw, static_cast<int>(std::ceil(x1)) + radius);
    int py1 = std::min(sh, static_cast<int>(std::ceil(y1)) + radius);
    if (px1 <= px0 || py1 <= py0 || cx1 <= cx0 || cy1 <= cy0) return;
    int w = px1 - px0, h = py1 - py0;

    cairo_surface_flush(root);
    const unsigned char* src = cairo_image_surface_get_data(root);
    int sstride = cairo_image_surface_get_stride(root);
    cairo_surface_t* tmp =
        blurredRegion(src + static_cast<size_t>(py0) * sstride + static_cast<size_t>(px0) * 4, sstride, w, h, radius);

    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, tmp, px0, py0);
    cairo_set_matrix(cr, &m);
    addRoundedRectPath(cr, rect, cornerRadius);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(tmp);
}

} // namespace uikit
