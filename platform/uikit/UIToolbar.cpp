#include "UIToolbar.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIEvent.h"

#include <algorithm>
#include <cmath>

using objc::Strong;
using objc::operator""_sel;

namespace {
constexpr double kGlyph = 22;       // glyph box
constexpr double kGlyphButton = 32; // width of a glyph item's button
constexpr double kTitlePadding = 4; // at each side of a title
// Multiplies the colour's alpha for a pressed glyph or title, and is the whole opacity of a
// pressed image.
constexpr double kPressedAlpha = 0.2;

Strong<UIColor> systemBlue() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }

Strong<UIFont> titleFont(const UIBarButtonItem* item) {
    return item && const_cast<UIBarButtonItem*>(item)->style() == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(17)
                                                                                           : UIFont::systemFontOfSize(17);
}

// A circular arc as cubic pieces of at most a quarter turn; angles in radians, clockwise
// on screen for a growing angle.
void addArc(Path& p, CGPoint c, double r, double a0, double a1, bool move) {
    int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (M_PI / 2))));
    double step = (a1 - a0) / pieces;
    double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double a) { return CGPoint{c.x + r * std::cos(a), c.y + r * std::sin(a)}; };
    if (move) p.moveTo(at(a0));
    else p.lineTo(at(a0));
    for (int i = 0; i < pieces; ++i) {
        double s = a0 + i * step, e = s + step;
        CGPoint ps = at(s), pe = at(e);
        p.curveTo({ps.x - k * r * std::sin(s), ps.y + k * r * std::cos(s)},
                  {pe.x + k * r * std::sin(e), pe.y - k * r * std::cos(e)}, pe);
    }
}
} // namespace

void uikit::drawBarGlyph(Canvas& canvas, long item, CGRect box, const UIColor* color) {
    double x = box.origin.x, y = box.origin.y, s = box.size.width / kGlyph;
    auto P = [&](double px, double py) { return CGPoint{x + px * s, y + py * s}; };
    const double line = 1.8 * s;
    switch (item) {
    case UIBarButtonSystemItemRefresh: {
        // Most of a circle, open at the top right, with an arrowhead on its end.
        Path arc;
        CGPoint c = P(11, 12);
        double r = 8 * s;
        double start = -M_PI / 2 + 0.35, end = start + 2 * M_PI - 1.1;
        addArc(arc, c, r, start, end, true);
        canvas.strokePath(arc, color, line);
        CGPoint tip{c.x + r * std::cos(end), c.y + r * std::sin(end)};
        // The head points along the arc's direction at its end (the tangent, growing angle).
        double tx = -std::sin(end), ty = std::cos(end);
        double nx = std::cos(end), ny = std::sin(end);
        double h = 4.2 * s;
        Path head;
        head.moveTo({tip.x + tx * h, tip.y + ty * h})
            .lineTo({tip.x - tx * h * 0.6 + nx * h, tip.y - ty * h * 0.6 + ny * h})
            .lineTo({tip.x - tx * h * 0.6 - nx * h, tip.y - ty * h * 0.6 - ny * h})
            .close();
        canvas.fillPath(head, color);
        return;
    }
    case UIBarButtonSystemItemAdd:
        canvas.drawLine(P(11, 2), P(11, 20), color, line);
        canvas.drawLine(P(2, 11), P(20, 11), color, line);
        return;
    case UIBarButtonSystemItemStop:
        canvas.drawLine(P(4, 4), P(18, 18), color, line);
        canvas.drawLine(P(18, 4), P(4, 18), color, line);
        return;
    case UIBarButtonSystemItemPlay: {
        Path p;
        p.moveTo(P(5, 3)).lineTo(P(19, 11)).lineTo(P(5, 19)).close();
        canvas.fillPath(p, color);
        return;
    }
    case UIBarButtonSystemItemPause:
        canvas.fillRect({P(5, 3), {4 * s, 16 * s}}, color);
        canvas.fillRect({P(13, 3), {4 * s, 16 * s}}, color);
        return;
    case UIBarButtonSystemItemRewind:
    case UIBarButtonSystemItemFastForward: {
        bool back = item == UIBarButtonSystemItemRewind;
        for (double off : {0.0, 10.0}) {
            Path p;
            if (back) p.moveTo(P(11 + off, 5)).lineTo(P(1 + off, 11)).lineTo(P(11 + off, 17)).close();
            else p.moveTo(P(1 + off, 5)).lineTo(P(11 + off, 11)).lineTo(P(1 + off, 17)).close();
            canvas.fillPath(p, color);
        }
        return;
    }
    case UIBarButtonSystemItemSearch: {
        Path ring;
        addArc(ring, P(9, 9), 6 * s, 0, 2 * M_PI, true);
        canvas.strokePath(ring, color, line);
        canvas.drawLine(P(13.5, 13.5), P(20, 20), color, line);
        return;
    }
    case UIBarButtonSystemItemTrash:
        canvas.drawLine(P(3, 5), P(19, 5), color, line);
        canvas.drawLine(P(8, 5), P(8, 2), color, line);
        canvas.drawLine(P(8, 2), P(14, 2), color, line);
        canvas.drawLine(P(14, 2), P(14, 5), color, line);
        canvas.strokeRect({P(5, 5), {12 * s, 15 * s}}, color, line);
        return;
    case UIBarButtonSystemItemCompose:
        canvas.strokeRect({P(2, 5), {15 * s, 15 * s}}, color, line);
        canvas.drawLine(P(9, 13), P(20, 2), color, line);
        return;
    case UIBarButtonSystemItemAction:
        canvas.drawLine(P(11, 1), P(11, 14), color, line);
        canvas.drawLine(P(6, 6), P(11, 1), color, line);
        canvas.drawLine(P(16, 6), P(11, 1), color, line);
        canvas.drawLine(P(7, 9), P(3, 9), color, line);
        canvas.drawLine(P(3, 9), P(3, 21), color, line);
        canvas.drawLine(P(3, 21), P(19, 21), color, line);
        canvas.drawLine(P(19, 21), P(19, 9), color, line);
        canvas.drawLine(P(19, 9), P(15, 9), color, line);
        return;
    case UIBarButtonSystemItemReply: {
        Path p;
        p.moveTo(P(9, 4)).lineTo(P(2, 11)).lineTo(P(9, 18));
        canvas.strokePath(p, color, line);
        Path tail;
        tail.moveTo(P(2, 11)).curveTo(P(12, 11), P(19, 12), P(20, 19));
        canvas.strokePath(tail, color, line);
        return;
    }
    default:
        return;
    }
}

// The item button.

void _UIToolbarButton::registerMethods(objc::ClassBuilder<_UIToolbarButton>& b) { b.method<&_UIToolbarButton::text>("text"); }
OBJC_CLASS_DEFINE(_UIToolbarButton, UIControl)

_UIToolbarButton::_UIToolbarButton() = default;
_UIToolbarButton::~_UIToolbarButton() = default;

Strong<objc::Object> _UIToolbarButton::text() {
    // Null, rather than an empty string, stands for a button that shows no title, whether through
    // a glyph, an image, an empty title or a missing item.
    if (!item || item->hasGlyph() || item->image()) return {};
    std::string t = item->displayedTitle();
    return t.empty() ? Strong<objc::Object>() : Strong<objc::Object>(NSString::string(t));
}

double _UIToolbarButton::naturalWidth() {
    if (!item) return 0;
    if (item->isFixedSpace()) return std::max(0.0, item->width());
    if (item->isFlexibleSpace()) return 0;
    if (item->width() > 0) return item->width();
    if (item->hasGlyph()) return kGlyphButton;
    if (UIImage* image = item->image().get()) return image->size().width + 2 * kTitlePadding;
    return std::ceil(Canvas::measureText(item->displayedTitle(), titleFont(item.get()).get(), 0, 1).width) + 2 * kTitlePadding;
}

void _UIToolbarButton::draw(Canvas& canvas) {
    if (!item || item->isFixedSpace() || item->isFlexibleSpace()) return;
    CGRect b = bounds();
    Strong<UIColor> color = item->tintColor() ? item->tintColor() : tint;
    if (!color) color = systemBlue();
    if (!item->isEnabled()) color = color->colorWithAlphaComponent(color->alpha() * 0.35);
    else if (isHighlighted()) color = color->colorWithAlphaComponent(color->alpha() * kPressedAlpha);
    if (item->hasGlyph()) {
        CGRect box{{b.origin.x + (b.size.width - kGlyph) / 2, b.origin.y + (b.size.height - kGlyph) / 2}, {kGlyph, kGlyph}};
        uikit::drawBarGlyph(canvas, item->systemItem(), box, color.get());
        return;
    }
    if (UIImage* image = item->image().get()) {
        CGSize s = image->size();
        CGRect r{{b.origin.x + (b.size.width - s.width) / 2, b.origin.y + (b.size.height - s.height) / 2}, s};
        canvas.drawImage(image, r, isHighlighted() ? kPressedAlpha : 1);
        return;
    }
    canvas.drawText(item->displayedTitle(), titleFont(item.get()).get(), color.get(), b, TextAlignment::Center, 1);
}

void _UIToolbarButton::touchesEnded(UITouch& touch) {
    Strong<_UIToolbarButton> keep(this);
    CGRect b = bounds();
    CGPoint p = touch.locationInView(this);
    bool inside = isTracking() && p.x >= b.minX() - kTouchSlop && p.x <= b.maxX() + kTouchSlop && p.y >= b.minY() - kTouchSlop &&
                  p.y <= b.maxY() + kTouchSlop;
    Strong<UIBarButtonItem> it = item;
    Strong<UIEvent> event(currentEvent());
    UIControl::touchesEnded(touch);
    if (!inside || !it || !it->isEnabled()) return;
    if (Strong<objc::Object> target = it->target()) uikit::sendAction(it->action(), target.get(), it.get(), event.get());
}

// The bar.

void UIToolbar::registerMethods(objc::ClassBuilder<UIToolbar>& b) {
    b.method<&UIToolbar::initWithFrame>("initWithFrame:");
    b.method<&UIToolbar::items>("items");
    b.method<&UIToolbar::setItems>("setItems:");
    b.method<&UIToolbar::setItemsAnimated>("setItems:animated:");
    b.method<&UIToolbar::tintColor>("tintColor");
    b.method<&UIToolbar::setTintColor>("setTintColor:");
    b.method<&UIToolbar::setBackgroundImageForToolbarPositionBarMetrics>("setBackgroundImage:forToolbarPosition:barMetrics:");
    b.method<&UIToolbar::backgroundImageForToolbarPositionBarMetrics>("backgroundImageForToolbarPosition:barMetrics:");
    b.method<&UIToolbar::sizeThatFits>("sizeThatFits:");
    b.method<&UIToolbar::layoutSubviews>("layoutSubviews");
}
OBJC_CLASS_DEFINE(UIToolbar, UIView)

UIToolbar::UIToolbar() : items_(NSArray::array()), tint_(systemBlue()) {}
UIToolbar::~UIToolbar() = default;

Strong<objc::Object> UIToolbar::initWithFrame(CGRect frame) {
    return objc::sendSuper<Strong<objc::Object>>(this, UIToolbar::classObject(), "initWithFrame:"_sel, frame);
}

Strong<NSArray> UIToolbar::items() { return items_; }

// Entries that are not bar button items are dropped, and null gives an empty list. The other
// methods rely on this: rebuildButtons uses its cast without a null test. The bar keeps its own
// array, so later changes to the caller's do not reach it.
void UIToolbar::setItems(NSArray* items) {
    NSArray::Items kept;
    if (items)
        for (const auto& o : *items)
            if (objc::cast<UIBarButtonItem>(o.get())) kept.push_back(o);
    items_ = NSArray::arrayWithObjects(std::move(kept));
    rebuildButtons();
}

void UIToolbar::setItemsAnimated(NSArray* items, bool) { setItems(items); }

void UIToolbar::rebuildButtons() {
    // Must come before the clear, which forgets which views to take out of the bar.
    for (auto& b : buttons_) b->removeFromSuperview();
    buttons_.clear();
    for (const auto& o : *items_) {
        auto* item = objc::cast<UIBarButtonItem>(o.get());
        item->setOwner(this);
        auto button = makeView<_UIToolbarButton>();
        button->item = item;
        // A copy, so setTintColor has to hand a new tint to every button again.
        button->tint = tint_;
        bool space = item->isFixedSpace() || item->isFlexibleSpace();
        // Spaces get a button too, which keeps buttons and items in step for layout, but they take
        // no touches.
        button->setUserInteractionEnabled(!space);
        addSubview(button);
        buttons_.push_back(button);
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// The pointers are borrowed from buttons_ and hold only until the items are next set.
std::vector<_UIToolbarButton*> UIToolbar::itemButtons() const {
    std::vector<_UIToolbarButton*> out;
    for (const auto& b : buttons_)
        if (!b->item->isFixedSpace() && !b->item->isFlexibleSpace()) out.push_back(b.get());
    return out;
}

Strong<UIColor> UIToolbar::tintColor() { return tint_; }
void UIToolbar::setTintColor(UIColor* color) {
    Strong<UIColor> c = color ? Strong<UIColor>(color) : systemBlue();
    if (c.get() == tint_.get()) return;
    tint_ = c;
    for (auto& b : buttons_) {
        b->tint = tint_;
        b->setNeedsDisplay();
    }
}

void UIToolbar::setBackgroundImageForToolbarPositionBarMetrics(UIImage* image, long position, long metrics) {
    auto key = std::make_pair(position, metrics);
    // Each pair of position and metrics has one image; null removes that entry, so a lookup finds
    // nothing rather than a stored null.
    if (image) backgrounds_[key] = image;
    else backgrounds_.erase(key);
    setNeedsDisplay();
}

Strong<UIImage> UIToolbar::backgroundImageForToolbarPositionBarMetrics(long position, long metrics) {
    auto it = backgrounds_.find({position, metrics});
    return it == backgrounds_.end() ? Strong<UIImage>() : it->second;
}

// Only images stored for the default metrics are considered for drawing. The result is borrowed
// from backgrounds_, so it lasts while its entry does.
UIImage* UIToolbar::backgroundImage() const {
    // The bar stands in no particular position: its own, then any position's default metrics.
    for (long position : {UIBarPositionAny, UIBarPositionBottom, UIBarPositionTop}) {
        auto it = backgrounds_.find({position, UIBarMetricsDefault});
        if (it != backgrounds_.end()) return it->second.get();
    }
    return nullptr;
}

CGSize UIToolbar::sizeThatFits(CGSize size) { return {size.width, kHeight}; }

void UIToolbar::layoutSubviews() {
    CGRect b = bounds();
    std::vector<double> widths;
    double used = 0;
    int flexible = 0;
    for (auto& button : buttons_) {
        double w = button->naturalWidth();
        widths.push_back(w);
        used += w;
        if (button->item->isFlexibleSpace()) ++flexible;
    }
    // Gaps stand between neighbours, spaces included, so n buttons have n - 1. The test keeps the
    // unsigned size from wrapping when the bar is empty.
    if (!buttons_.empty()) used += kGap * static_cast<double>(buttons_.size() - 1);
    // When the buttons need more than the bar has, the spare width is 0: they keep their natural
    // widths and the row runs on past the right margin.
    double spare = std::max(0.0, b.size.width - 2 * kMargin - used);
    double x = b.origin.x + kMargin;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        double w = widths[i];
        // Reached only if at least one flexible space was counted, so the divisor is not 0. With
        // 100 points to spare, two flexible spaces get 50 each.
        if (buttons_[i]->item->isFlexibleSpace()) w = spare / flexible;
        buttons_[i]->setFrame({{x, b.origin.y}, {w, b.size.height}});
        x += w + kGap;
    }
}

void UIToolbar::draw(Canvas& canvas) {
    CGRect b = bounds();
    if (UIImage* image = backgroundImage()) {
        // An image without pixels draws nothing but still replaces the standard background, which
        // leaves the bar clear, without fill or hairline.
        if (image->pixelWidth() > 0) canvas.drawImage(image, b);
        return;
    }
    canvas.fillRect(b, UIColor::colorWithWhite(0.97, 0.9).get());
    // The half-point line along the top edge goes over the fill, so it must be drawn second.
    canvas.fillRect({b.origin, {b.size.width, 0.5}}, UIColor::colorWithWhite(0, 0.3).get());
}
