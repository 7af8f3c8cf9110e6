#include "UIImageView.h"

#include "platform/uikit/UIScreen.h"

#include <cmath>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>

using objc::Strong;
using objc::operator""_sel;

void UIImageView::registerMethods(objc::ClassBuilder<UIImageView>& b) {
    b.method<&UIImageView::initWithImage>("initWithImage:");
    b.method<&UIImageView::image>("image");
    b.method<&UIImageView::setImage>("setImage:");
    b.method<&UIImageView::sizeThatFits>("sizeThatFits:");
}
OBJC_CLASS_DEFINE(UIImageView, UIView)

UIImageView::UIImageView() { setUserInteractionEnabled(false); }
UIImageView::~UIImageView() = default;

Strong<objc::Object> UIImageView::initWithImage(UIImage* image) {
    CGRect f{{0, 0}, image ? image->size() : CGSize{}};
    // The initialiser may hand back another object than this one, so the image is set on the
    // result and the result is returned.
    auto r = objc::send<Strong<objc::Object>>(this, "initWithFrame:"_sel, f);
    if (auto* v = objc::cast<UIImageView>(r.get())) v->setImage(image);
    return r;
}

Strong<UIImageView> UIImageView::create(UIImage* image) {
    auto v = objc::make<UIImageView>();
    return objc::cast<UIImageView>(objc::send<Strong<objc::Object>>(v, "initWithImage:"_sel, image));
}

Strong<UIImage> UIImageView::image() { return image_; }
void UIImageView::setImage(UIImage* image) {
    // Compares identity, not pixels: setting the same object again causes no redraw.
    if (image == image_.get()) return;
    image_ = image;
    setNeedsDisplay();
}

CGSize UIImageView::sizeThatFits(CGSize) { return image_ ? image_->size() : CGSize{}; }

CGRect UIImageView::imageRect() {
    CGRect b = bounds();
    if (!image_) return b;
    CGSize s = image_->size();
    if (s.width <= 0 || s.height <= 0) return b;
    auto place = [&](double w, double h, double fx, double fy) {
        return CGRect{{b.origin.x + (b.size.width - w) * fx, b.origin.y + (b.size.height - h) * fy}, {w, h}};
    };
    switch (static_cast<UIViewContentMode>(contentMode())) {
    case UIViewContentMode::ScaleAspectFit: {
        double k = std::min(b.size.width / s.width, b.size.height / s.height);
        return place(s.width * k, s.height * k, 0.5, 0.5);
    }
    case UIViewContentMode::ScaleAspectFill: {
        double k = std::max(b.size.width / s.width, b.size.height / s.height);
        return place(s.width * k, s.height * k, 0.5, 0.5);
    }
    case UIViewContentMode::Center:
        return place(s.width, s.height, 0.5, 0.5);
    case UIViewContentMode::Top:
        return place(s.width, s.height, 0.5, 0);
    case UIViewContentMode::Bottom:
        return place(s.width, s.height, 0.5, 1);
    case UIViewContentMode::Left:
        return place(s.width, s.height, 0, 0.5);
    case UIViewContentMode::Right:
        return place(s.width, s.height, 1, 0.5);
    case UIViewContentMode::ScaleToFill:
    case UIViewContentMode::Redraw:
        break;
    }
    return b;
}

bool UIImageView::drawsOnlyWhole() {
    if (UIView::drawsOnlyWhole()) return true;
    if (!image_) return false;
    // Pixel for pixel, or shrunk to whole pixels (drawn from a shrunk copy), it comes out the
    // same wherever drawing starts; enlarged, or under a transform, it is filtered anew.
    CGRect r = imageRect();
    double k = UIScreen::mainScreen()->scale();
    double w = r.size.width * k, h = r.size.height * k;
    auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
    if (!whole(w) || !whole(h) || w > image_->pixelWidth() + 1e-6 || h > image_->pixelHeight() + 1e-6) return true;
    for (UIView* v = this; v; v = v->superviewPtr())
        if (!(v->presentationTransform() == CGAffineTransformIdentity)) return true;
    return false;
}

void UIImageView::draw(Canvas& canvas) {
    if (!image_) return;
    CGRect r = imageRect();
    bool overflows = static_cast<UIViewContentMode>(contentMode()) == UIViewContentMode::ScaleAspectFill;
    if (overflows) {
        canvas.save();
        canvas.clipRect(bounds());
    }
    canvas.drawImage(image_.get(), r);
    if (overflows) canvas.restore();
}
