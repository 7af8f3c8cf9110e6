#include "CAKeyframeAnimation.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

#include <algorithm>

using objc::Strong;
using objc::operator""_sel;

namespace {
// The numbers of an array of NSNumber (anything else in it counts as 0).
std::vector<double> numbersOf(const NSArray* array) {
    // A non-number keeps its slot as 0 instead of being skipped, so values and key times still
    // pair up by index. A null array gives an empty vector, which means no animated value for
    // setValues: and even spacing for setKeyTimes:.
    std::vector<double> out;
    if (!array) return out;
    for (const auto& o : *array) {
        auto* n = objc::cast<NSNumber>(o.get());
        out.push_back(n ? n->doubleValue() : 0);
    }
    return out;
}
Strong<NSArray> numberArray(const std::vector<double>& values) {
    NSArray::Items items;
    for (double v : values) items.push_back(NSNumber::numberWithDouble(v));
    return NSArray::arrayWithObjects(std::move(items));
}
} // namespace

CAAnimation::CAAnimation() = default;
CAAnimation::~CAAnimation() = default;

void CAAnimation::registerMethods(objc::ClassBuilder<CAAnimation>& b) {
    b.method<&CAAnimation::duration>("duration");
    b.method<&CAAnimation::setDuration>("setDuration:");
    b.method<&CAAnimation::beginTime>("beginTime");
    b.method<&CAAnimation::setBeginTime>("setBeginTime:");
    b.method<&CAAnimation::setTimingFunction>("setTimingFunction:");
    b.method<&CAAnimation::isRemovedOnCompletion>("isRemovedOnCompletion");
    b.method<&CAAnimation::setRemovedOnCompletion>("setRemovedOnCompletion:");
    b.function(
        "timingFunction",
        +[](objc::Object* self, objc::SEL) { return Strong<objc::Object>(static_cast<CAAnimation*>(self)->timingFunction()); });
    b.function(
        "fillMode", +[](objc::Object* self, objc::SEL) {
            return Strong<objc::Object>(NSString::string(static_cast<CAAnimation*>(self)->fillMode()));
        });
    b.function(
        "setFillMode:", +[](objc::Object* self, objc::SEL, objc::Object* mode) {
            auto* m = objc::cast<NSString>(mode);
            static_cast<CAAnimation*>(self)->setFillMode(m ? std::string_view(m->str()) : kCAFillModeRemoved);
        });
}
OBJC_CLASS_DEFINE(CAAnimation, objc::NSObject)

void CAKeyframeAnimation::registerMethods(objc::ClassBuilder<CAKeyframeAnimation>& b) {
    b.classMethod(
        "animationWithKeyPath:", +[](objc::Object*, objc::SEL, objc::Object* path) {
            auto* p = objc::cast<NSString>(path);
            return Strong<objc::Object>(
                CAKeyframeAnimation::animationWithKeyPath(p ? std::string_view(p->str()) : std::string_view()));
        });
    b.function(
        "keyPath", +[](objc::Object* self, objc::SEL) {
            return Strong<objc::Object>(NSString::string(static_cast<CAKeyframeAnimation*>(self)->keyPath()));
        });
    b.function(
        "setKeyPath:", +[](objc::Object* self, objc::SEL, objc::Object* path) {
            auto* p = objc::cast<NSString>(path);
            static_cast<CAKeyframeAnimation*>(self)->setKeyPath(p ? std::string_view(p->str()) : std::string_view());
        });
    b.function(
        "values", +[](objc::Object* self, objc::SEL) {
            return Strong<objc::Object>(numberArray(static_cast<CAKeyframeAnimation*>(self)->values()));
        });
    b.function(
        "setValues:", +[](objc::Object* self, objc::SEL, objc::Object* values) {
            static_cast<CAKeyframeAnimation*>(self)->setValues(numbersOf(objc::cast<NSArray>(values)));
        });
    b.function(
        "keyTimes", +[](objc::Object* self, objc::SEL) {
            return Strong<objc::Object>(numberArray(static_cast<CAKeyframeAnimation*>(self)->keyTimes()));
        });
    b.function(
        "setKeyTimes:", +[](objc::Object* self, objc::SEL, objc::Object* times) {
            static_cast<CAKeyframeAnimation*>(self)->setKeyTimes(numbersOf(objc::cast<NSArray>(times)));
        });
}
OBJC_CLASS_DEFINE(CAKeyframeAnimation, CAAnimation)

Strong<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(std::string_view keyPath) {
    auto a = objc::make<CAKeyframeAnimation>();
    a->setKeyPath(keyPath);
    return a;
}

// A zero, negative or NaN duration fails the comparison and becomes 0.25, so valueAtTime can
// divide by the result. CALayer uses it too, to decide when an animation has ended.
double CAKeyframeAnimation::effectiveDuration() const { return duration() > 0 ? duration() : 0.25; }

bool CAKeyframeAnimation::valueAtTime(double t, double* out) const {
    if (values_.empty() || !out) return false;
    double d = effectiveDuration();
    double x = std::clamp(t / d, 0.0, 1.0);
    double p = timingFunction() ? timingFunction()->valueAt(x) : x;
    size_t n = values_.size();
    if (n == 1) {
        *out = values_[0];
        return true;
    }
    // Key times given for every value are used as they are; otherwise the values are even.
    auto timeOf = [&](size_t i) {
        return keyTimes_.size() == n ? keyTimes_[i] : static_cast<double>(i) / static_cast<double>(n - 1);
    };
    if (p <= timeOf(0)) {
        *out = values_[0];
        return true;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        double t0 = timeOf(i), t1 = timeOf(i + 1);
        if (p <= t1) {
            double f = t1 > t0 ? (p - t0) / (t1 - t0) : 1;
            *out = values_[i] + (values_[i + 1] - values_[i]) * f;
            return true;
        }
    }
    *out = values_.back();
    return true;
}

Strong<CAKeyframeAnimation> CAKeyframeAnimation::copy() const {
    // A new property must be carried over here as well, or it is lost as soon as the animation is
    // added to a layer. The vectors are duplicated, but the timing function object is shared with
    // the source.
    auto c = objc::make<CAKeyframeAnimation>();
    c->setDuration(duration());
    c->setBeginTime(beginTime());
    c->setTimingFunction(timingFunction());
    c->setFillMode(fillMode());
    c->setRemovedOnCompletion(isRemovedOnCompletion());
    c->keyPath_ = keyPath_;
    c->values_ = values_;
    c->keyTimes_ = keyTimes_;
    return c;
}
