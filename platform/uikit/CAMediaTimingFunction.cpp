#include "CAMediaTimingFunction.h"

#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cmath>

using objc::Strong;

void CAMediaTimingFunction::registerMethods(objc::ClassBuilder<CAMediaTimingFunction>& b) {
    b.classMethod(
        "functionWithControlPoints::::", +[](objc::Object*, objc::SEL, float a, float c, float d, float e) {
            return Strong<objc::Object>(CAMediaTimingFunction::functionWithControlPoints(a, c, d, e));
        });
    b.classMethod(
        "functionWithName:", +[](objc::Object*, objc::SEL, objc::Object* name) {
            auto* n = objc::cast<NSString>(name);
            return Strong<objc::Object>(
                CAMediaTimingFunction::functionWithName(n ? std::string_view(n->str()) : std::string_view()));
        });
}
OBJC_CLASS_DEFINE(CAMediaTimingFunction, objc::NSObject)

Strong<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x, float c2y) {
    auto f = objc::make<CAMediaTimingFunction>();
    // Only x is clamped, since time must not run backwards along the curve. y may leave 0…1: with
    // c1y = -0.5 progress first dips below 0.
    f->c1x_ = std::clamp(c1x, 0.0f, 1.0f);
    f->c1y_ = c1y;
    f->c2x_ = std::clamp(c2x, 0.0f, 1.0f);
    f->c2y_ = c2y;
    return f;
}

Strong<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(std::string_view name) {
    // Here x and y are the same polynomial, 3s² - 2s³, so valueAt returns its input to within the
    // solver's tolerance, although s itself differs from x.
    if (name == kCAMediaTimingFunctionLinear) return functionWithControlPoints(0, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseIn) return functionWithControlPoints(0.42f, 0, 1, 1);
    if (name == kCAMediaTimingFunctionEaseOut) return functionWithControlPoints(0, 0, 0.58f, 1);
    if (name == kCAMediaTimingFunctionEaseInEaseOut) return functionWithControlPoints(0.42f, 0, 0.58f, 1);
    return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
}

void CAMediaTimingFunction::getControlPointAtIndex(long index, float point[2]) const {
    if (!point) return;
    switch (index) {
    case 0:
        point[0] = 0;
        point[1] = 0;
        break;
    case 1:
        point[0] = c1x_;
        point[1] = c1y_;
        break;
    case 2:
        point[0] = c2x_;
        point[1] = c2y_;
        break;
    default:
        point[0] = 1;
        point[1] = 1;
        break;
    }
}

namespace {
// One coordinate of the cubic from 0 through p1, p2 to 1 at parameter s.
double bezier(double p1, double p2, double s) {
    double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
double bezierSlope(double p1, double p2, double s) {
    double u = 1 - s;
    return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
}
} // namespace

double CAMediaTimingFunction::valueAt(double x) const {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    // x(s) is monotonic because both control x values lie in 0…1: Newton steps, with
    // bisection whenever a step leaves the bracket or the slope vanishes.
    double lo = 0, hi = 1, s = x;
    for (int i = 0; i < 40; ++i) {
        double err = bezier(c1x_, c2x_, s) - x;
        if (std::fabs(err) < 1e-9) break;
        if (err > 0) hi = s;
        else lo = s;
        double d = bezierSlope(c1x_, c2x_, s);
        double next = d > 1e-9 ? s - err / d : lo - 1;
        s = (next > lo && next < hi) ? next : (lo + hi) / 2;
    }
    return bezier(c1y_, c2y_, s);
}
