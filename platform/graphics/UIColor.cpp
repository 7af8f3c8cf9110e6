#include "platform/graphics/UIColor.h"

#include "platform/graphics/UIImage.h"

using objc::Object;
using objc::SEL;
using objc::Strong;

namespace {

Strong<Object> up(Strong<UIColor> c) { return Strong<Object>(std::move(c)); }

template <Strong<UIColor> (*F)()>
Strong<Object> named(Object*, SEL) {
    return up(F());
}

Strong<Object> rgbaMethod(Object*, SEL, double r, double g, double b, double a) { return up(UIColor::colorWithRed(r, g, b, a)); }
Strong<Object> whiteMethod(Object*, SEL, double w, double a) { return up(UIColor::colorWithWhite(w, a)); }
// A null from the cast goes on to colorWithPatternImage, which answers it with null.
Strong<Object> patternMethod(Object*, SEL, Object* image) {
    return up(UIColor::colorWithPatternImage(objc::cast<UIImage>(image)));
}

} // namespace

OBJC_CLASS_DEFINE(UIColor, objc::NSObject)

void UIColor::registerMethods(objc::ClassBuilder<UIColor>& b) {
    b.method<&UIColor::CGColor>("CGColor");
    b.method<&UIColor::colorWithAlphaComponent>("colorWithAlphaComponent:");
    b.classMethod("colorWithRed:green:blue:alpha:", &rgbaMethod);
    b.classMethod("colorWithWhite:alpha:", &whiteMethod);
    b.classMethod("colorWithPatternImage:", &patternMethod);
    b.classMethod("blackColor", &named<&UIColor::blackColor>);
    b.classMethod("darkGrayColor", &named<&UIColor::darkGrayColor>);
    b.classMethod("lightGrayColor", &named<&UIColor::lightGrayColor>);
    b.classMethod("whiteColor", &named<&UIColor::whiteColor>);
    b.classMethod("grayColor", &named<&UIColor::grayColor>);
    b.classMethod("redColor", &named<&UIColor::redColor>);
    b.classMethod("greenColor", &named<&UIColor::greenColor>);
    b.classMethod("blueColor", &named<&UIColor::blueColor>);
    b.classMethod("cyanColor", &named<&UIColor::cyanColor>);
    b.classMethod("yellowColor", &named<&UIColor::yellowColor>);
    b.classMethod("magentaColor", &named<&UIColor::magentaColor>);
    b.classMethod("orangeColor", &named<&UIColor::orangeColor>);
    b.classMethod("purpleColor", &named<&UIColor::purpleColor>);
    b.classMethod("brownColor", &named<&UIColor::brownColor>);
    b.classMethod("clearColor", &named<&UIColor::clearColor>);
    b.ivar("_patternImage", &UIColor::pattern_);
}

Strong<UIColor> UIColor::colorWithRed(double r, double g, double b, double a) {
    auto c = objc::make<UIColor>();
    c->red_ = r;
    c->green_ = g;
    c->blue_ = b;
    c->alpha_ = a;
    return c;
}

Strong<UIColor> UIColor::colorWithWhite(double w, double a) { return colorWithRed(w, w, w, a); }

// The components keep their defaults, so a new pattern has alpha 1 and the image's own alpha is
// left unchanged.
Strong<UIColor> UIColor::colorWithPatternImage(UIImage* image) {
    if (!image) return nullptr;
    auto c = objc::make<UIColor>();
    c->pattern_ = image;
    return c;
}

Strong<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
Strong<UIColor> UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
Strong<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
// The static is set up once, on the first call, and each return wraps the same pointer in a new
// Strong. Holders share this object, so changing its fields in place would change white for all of
// them.
Strong<UIColor> UIColor::whiteColor() {
    // Leaked on purpose: the shared object outlives every holder, also at exit.
    static UIColor* const white = colorWithWhite(1, 1).leak();
    return white;
}
Strong<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
Strong<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
Strong<UIColor> UIColor::greenColor() { return colorWithRed(0, 1, 0, 1); }
Strong<UIColor> UIColor::blueColor() { return colorWithRed(0, 0, 1, 1); }
Strong<UIColor> UIColor::cyanColor() { return colorWithRed(0, 1, 1, 1); }
Strong<UIColor> UIColor::yellowColor() { return colorWithRed(1, 1, 0, 1); }
Strong<UIColor> UIColor::magentaColor() { return colorWithRed(1, 0, 1, 1); }
Strong<UIColor> UIColor::orangeColor() { return colorWithRed(1, 0.5, 0, 1); }
Strong<UIColor> UIColor::purpleColor() { return colorWithRed(0.5, 0, 0.5, 1); }
Strong<UIColor> UIColor::brownColor() { return colorWithRed(0.6, 0.4, 0.2, 1); }
Strong<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }

// The alpha is replaced, not multiplied: a colour of alpha 0.5 asked for 0.5 stays at 0.5. The
// pattern must be copied separately because colorWithRed carries only the components.
Strong<UIColor> UIColor::colorWithAlphaComponent(double a) const {
    auto c = colorWithRed(red_, green_, blue_, a);
    c->pattern_ = pattern_;
    return c;
}

// The pattern test comes before the writes, so a false result leaves the caller's variables
// untouched.
bool UIColor::getRed(double* r, double* g, double* b, double* a) const {
    if (pattern_) return false;
    if (r) *r = red_;
    if (g) *g = green_;
    if (b) *b = blue_;
    if (a) *a = alpha_;
    return true;
}
