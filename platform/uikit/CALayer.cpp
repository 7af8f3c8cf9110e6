#include "CALayer.h"

#include "Animation.h"
#include "Damage.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using objc::Strong;
using objc::operator""_sel;
using uikit::AnimatedProperty;

namespace uikit {
namespace {
std::vector<AnimationContext>& contexts() {
    static std::vector<AnimationContext> v;
    return v;
}
bool g_enabled = true;
std::unordered_set<CALayer*>& animating() {
    static std::unordered_set<CALayer*> s;
    return s;
}
} // namespace

const AnimationContext* currentAnimation() {
    if (!g_enabled || contexts().empty()) return nullptr;
    return &contexts().back();
}
void pushAnimation(AnimationContext ctx) { contexts().push_back(std::move(ctx)); }
void popAnimation() {
    if (!contexts().empty()) contexts().pop_back();
}
bool animationsEnabled() { return g_enabled; }
void setAnimationsEnabledFlag(bool enabled) { g_enabled = enabled; }

void registerAnimatingLayer(CALayer* layer) { animating().insert(layer); }
void forEachAnimatingLayer(const std::function<void(CALayer*)>& fn) {
    for (CALayer* l : animating()) fn(l);
}
void unregisterAnimatingLayer(CALayer* layer) { animating().erase(layer); }

bool hasRunningAnimations() {
    double t = now();
    bool any = false;
    for (auto it = animating().begin(); it != animating().end();) {
        if ((*it)->hasRunningAnimations(t)) {
            any = true;
            ++it;
        } else it = animating().erase(it);
    }
    return any;
}

namespace {
thread_local double g_frameTime = NAN; // the frame being drawn, or NaN
} // namespace

double now() { return std::isnan(g_frameTime) ? NSRunLoop::mainRunLoop()->now() : g_frameTime; }

FrameTime::FrameTime(double t) : previous_(g_frameTime) { g_frameTime = t; }
FrameTime::~FrameTime() { g_frameTime = previous_; }

double applyCurve(UIViewAnimationCurve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    // The same cubic Bézier curves as the named timing functions.
    static const Strong<CAMediaTimingFunction> easeIn = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseIn);
    static const Strong<CAMediaTimingFunction> easeOut = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseOut);
    static const Strong<CAMediaTimingFunction> easeInOut =
        CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    switch (curve) {
    case UIViewAnimationCurve::Linear:
        return t;
    case UIViewAnimationCurve::EaseIn:
        return easeIn->valueAt(t);
    case UIViewAnimationCurve::EaseOut:
        return easeOut->valueAt(t);
    case UIViewAnimationCurve::EaseInOut:
        break;
    }
    return easeInOut->valueAt(t);
}
} // namespace uikit

void CALayer::registerMethods(objc::ClassBuilder<CALayer>& b) {
    b.method<&CALayer::frame>("frame");
    b.method<&CALayer::setFrame>("setFrame:");
    b.method<&CALayer::bounds>("bounds");
    b.method<&CALayer::setBounds>("setBounds:");
    b.method<&CALayer::opacity>("opacity");
    b.method<&CALayer::setOpacity>("setOpacity:");
    b.method<&CALayer::backgroundColor>("backgroundColor");
    b.method<&CALayer::setBackgroundColor>("setBackgroundColor:");
    b.method<&CALayer::cornerRadius>("cornerRadius");
    b.method<&CALayer::setCornerRadius>("setCornerRadius:");
    b.method<&CALayer::masksToBounds>("masksToBounds");
    b.method<&CALayer::setMasksToBounds>("setMasksToBounds:");
    b.method<&CALayer::borderWidth>("borderWidth");
    b.method<&CALayer::setBorderWidth>("setBorderWidth:");
    b.method<&CALayer::borderColor>("borderColor");
    b.method<&CALayer::setBorderColor>("setBorderColor:");
    b.method<&CALayer::shadowColor>("shadowColor");
    b.method<&CALayer::setShadowColor>("setShadowColor:");
    b.method<&CALayer::shadowOffset>("shadowOffset");
    b.method<&CALayer::setShadowOffset>("setShadowOffset:");
    b.method<&CALayer::shadowOpacity>("shadowOpacity");
    b.method<&CALayer::setShadowOpacity>("setShadowOpacity:");
    b.method<&CALayer::shadowRadius>("shadowRadius");
    b.method<&CALayer::setShadowRadius>("setShadowRadius:");
    b.method<&CALayer::transform>("transform");
    b.method<&CALayer::setTransform>("setTransform:");
    b.method<&CALayer::affineTransform>("affineTransform");
    b.method<&CALayer::setAffineTransform>("setAffineTransform:");
    b.method<&CALayer::shouldRasterize>("shouldRasterize");
    b.method<&CALayer::setShouldRasterize>("setShouldRasterize:");
    b.method<&CALayer::rasterizationScale>("rasterizationScale");
    b.method<&CALayer::setRasterizationScale>("setRasterizationScale:");
    b.method<&CALayer::removeAllAnimations>("removeAllAnimations");
    b.function(
        "addAnimation:forKey:", +[](objc::Object* self, objc::SEL, objc::Object* anim, objc::Object* key) {
            // Keys come as strings from runtime callers; C++ callers use addAnimation() directly.
            auto* k = objc::cast<NSString>(key);
            static_cast<CALayer*>(self)->addAnimation(objc::cast<CAKeyframeAnimation>(anim),
                                                      k ? std::string_view(k->str()) : std::string_view());
        });
    b.function(
        "animationForKey:", +[](objc::Object* self, objc::SEL, objc::Object* key) {
            auto* k = objc::cast<NSString>(key);
            return Strong<objc::Object>(k ? static_cast<CALayer*>(self)->animationForKey(k->str()) : nullptr);
        });
    b.function(
        "removeAnimationForKey:", +[](objc::Object* self, objc::SEL, objc::Object* key) {
            if (auto* k = objc::cast<NSString>(key)) static_cast<CALayer*>(self)->removeAnimationForKey(k->str());
        });
}
OBJC_CLASS_DEFINE(CALayer, objc::NSObject)

CALayer::CALayer() = default;
// Without this the next sweep in uikit::hasRunningAnimations() would call into a destroyed layer.
CALayer::~CALayer() { uikit::unregisterAnimatingLayer(this); }

void CALayer::willChange() {
    // Where the view is drawn now must be drawn again, whatever it becomes.
    if (owner_) uikit::damageView(owner_);
}
void CALayer::changed() {
    if (owner_) uikit::contentChanged(owner_);
    else uikit::setNeedsDisplay();
    rasterCache_ = nullptr;
}
void CALayer::placementChanged() {
    if (owner_ && owner_->superviewPtr()) {
        // The superview's bitmap is stale; on screen only this view's old and new places change.
        for (UIView* v = owner_->superviewPtr(); v; v = v->superviewPtr()) v->layerPtr()->dropRasterCache();
        uikit::damageView(owner_);
        uikit::requestFrame();
    } else if (!owner_) {
        uikit::setNeedsDisplay();
    } else {
        uikit::damageView(owner_);
        uikit::requestFrame();
    }
}
void CALayer::registerAnimating() {
    uikit::registerAnimatingLayer(this);
    changed();
}
void CALayer::setRasterCache(UIImage* image) { rasterCache_ = image; }
void CALayer::dropRasterCache() { rasterCache_ = nullptr; }

void CALayer::setFrame(CGRect r) {
    if (r == frame_) return;
    willChange();
    frame_ = r;
    placementChanged();
}
void CALayer::setBounds(CGRect r) {
    CGPoint c{frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
    CGRect f{{c.x - r.size.width / 2, c.y - r.size.height / 2}, r.size};
    if (f == frame_ && r.origin == boundsOrigin_) return;
    willChange();
    frame_ = f;
    boundsOrigin_ = r.origin;
    changed();
}
void CALayer::setOpacityValue(double o) {
    o = std::clamp(o, 0.0, 1.0);
    if (o == opacity_) return;
    willChange();
    opacity_ = o;
    placementChanged();
}
Strong<UIColor> CALayer::backgroundColor() const { return backgroundColor_; }
void CALayer::setBackgroundColor(UIColor* c) {
    if (c == backgroundColor_.get()) return;
    willChange();
    backgroundColor_ = c;
    changed();
}
void CALayer::setCornerRadius(double r) {
    if (r == cornerRadius_) return;
    willChange();
    cornerRadius_ = r;
    changed();
}
void CALayer::setMasksToBounds(bool m) {
    if (m == masksToBounds_) return;
    willChange();
    masksToBounds_ = m;
    changed();
}
void CALayer::setBorderWidth(double w) {
    if (w == borderWidth_) return;
    willChange();
    borderWidth_ = w;
    changed();
}
Strong<UIColor> CALayer::borderColor() const { return borderColor_; }
void CALayer::setBorderColor(UIColor* c) {
    if (c == borderColor_.get()) return;
    willChange();
    borderColor_ = c;
    changed();
}
Strong<UIColor> CALayer::shadowColor() const { return shadowColor_; }
void CALayer::setShadowColor(UIColor* c) {
    if (c == shadowColor_.get()) return;
    willChange();
    shadowColor_ = c;
    placementChanged();
}
void CALayer::setShadowOffset(CGSize o) {
    if (o == shadowOffset_) return;
    willChange();
    shadowOffset_ = o;
    placementChanged();
}
void CALayer::setShadowOpacity(float o) {
    o = std::clamp(o, 0.0f, 1.0f);
    if (o == shadowOpacity_) return;
    willChange();
    shadowOpacity_ = o;
    placementChanged();
}
void CALayer::setShadowRadius(double r) {
    if (r == shadowRadius_) return;
    willChange();
    shadowRadius_ = r;
    placementChanged();
}
void CALayer::setTransform(CATransform3D t) {
    if (t == transform_) return;
    willChange();
    transform_ = t;
    placementChanged();
}
void CALayer::setAffineTransform(CGAffineTransform t) { setTransform(CATransform3DMakeAffineTransform(t)); }
void CALayer::setShouldRasterize(bool r) {
    if (r == shouldRasterize_) return;
    willChange();
    shouldRasterize_ = r;
    changed();
}
void CALayer::setRasterizationScale(double s) {
    if (!(s > 0) || !std::isfinite(s) || s == rasterizationScale_) return;
    willChange();
    rasterizationScale_ = s;
    changed();
}
void CALayer::setHidden(bool h) {
    if (h == hidden_) return;
    willChange();
    hidden_ = h;
    placementChanged();
}

// Explicit animations.

void CALayer::addAnimation(CAKeyframeAnimation* anim, std::string_view key) {
    if (!anim) return;
    // Keeps at most one animation per key. The replacement goes to the end of the list, so it is
    // applied after the others and wins over an earlier one on the same key path.
    removeAnimationForKey(key);
    KeyedAnimation k;
    k.key = std::string(key);
    k.anim = anim->copy();
    // The start is fixed now, on the layer's side. A begin time in the future delays the motion,
    // and until then the fill mode decides what shows.
    k.begin = anim->beginTime() > 0 ? anim->beginTime() : uikit::now();
    keyed_.push_back(std::move(k));
    registerAnimating();
}

void CALayer::removeAnimationForKey(std::string_view key) {
    auto it = std::remove_if(keyed_.begin(), keyed_.end(), [&](const KeyedAnimation& k) { return k.key == key; });
    if (it == keyed_.end()) return;
    keyed_.erase(it, keyed_.end());
    // The stored value shows again at once, whatever point the animation had reached.
    changed();
}

void CALayer::removeAllAnimations() {
    if (keyed_.empty()) return;
    keyed_.clear();
    changed();
}

Strong<CAKeyframeAnimation> CALayer::animationForKey(std::string_view key) const {
    // Hands out the layer's own copy, so changing the returned object does affect the running
    // animation, except for its start, which was fixed when it was added.
    for (const auto& k : keyed_)
        if (k.key == key) return k.anim;
    return {};
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& k : keyed_) keys.push_back(k.key);
    return keys;
}

// Block animations.

void CALayer::animateProperty(AnimatedProperty prop, const std::vector<double>& from, const std::vector<double>& to, double begin,
                              double duration, UIViewAnimationCurve curve, const std::shared_ptr<uikit::AnimationGroup>& group) {
    cancelPropertyAnimation(prop);
    PropertyAnimation a;
    a.prop = prop;
    a.from = from;
    a.to = to;
    a.begin = begin;
    a.duration = std::max(duration, 0.0);
    a.curve = curve;
    a.group = group;
    if (group) ++group->moved;
    propertyAnimations_.push_back(std::move(a));
    registerAnimating();
}

void CALayer::cancelPropertyAnimation(AnimatedProperty prop) {
    for (auto it = propertyAnimations_.begin(); it != propertyAnimations_.end(); ++it) {
        if (it->prop != prop) continue;
        // Only a motion cut short, or one still waiting to begin, counts as taken over; one that
        // has ended but not yet been swept does not.
        if (it->group && uikit::now() < it->begin + it->duration) ++it->group->takenOver;
        propertyAnimations_.erase(it);
        changed();
        // The erase has made the iterator invalid, so the loop must not continue.
        return;
    }
}

bool CALayer::isAnimatingProperty(AnimatedProperty prop, double now) const {
    // There is no test against the begin time, so a delayed motion already counts as animating.
    for (const auto& a : propertyAnimations_)
        if (a.prop == prop && now < a.begin + a.duration) return true;
    return false;
}

bool CALayer::hasRunningAnimations(double now) {
    std::erase_if(propertyAnimations_, [&](const PropertyAnimation& a) { return now >= a.begin + a.duration; });
    bool keep = !propertyAnimations_.empty();
    bool removedAny = false;
    for (auto it = keyed_.begin(); it != keyed_.end();) {
        double end = it->begin + it->anim->effectiveDuration();
        if (now < end) {
            keep = true;
            ++it;
            continue;
        }
        if (it->anim->isRemovedOnCompletion()) {
            it = keyed_.erase(it);
            removedAny = true;
        } else ++it; // held at its last value; nothing moves
    }
    if (removedAny) changed();
    return keep;
}

namespace {
std::vector<double> lerp(const std::vector<double>& a, const std::vector<double>& b, double f) {
    std::vector<double> r(b.size());
    // A component missing from a takes its target value and so does not move: from {0} to {10, 20}
    // at f = 0.5 gives {5, 20}.
    for (size_t i = 0; i < b.size(); ++i) r[i] = (i < a.size() ? a[i] : b[i]) + ((b[i] - (i < a.size() ? a[i] : b[i])) * f);
    return r;
}

// Splits the flat transform into parts, lets edit replace some of them and rebuilds it, so
// animating the rotation keeps the scale and translation. The affine form cannot carry m33 and
// m43, so they are copied over from t.
CATransform3D withParts(const CATransform3D& t, const std::function<void(TransformParts&)>& edit) {
    TransformParts p = decomposeTransform(CATransform3DGetAffineTransform(t));
    edit(p);
    CATransform3D out = CATransform3DMakeAffineTransform(composeTransform(p));
    out.m33 = t.m33;
    out.m43 = t.m43;
    return out;
}

void applyKeyPath(CALayer::Presentation& p, const std::string& path, double v) {
    if (path == "opacity") p.opacity = std::clamp(v, 0.0, 1.0);
    else if (path == "cornerRadius") p.cornerRadius = v;
    else if (path == "shadowOpacity") p.shadowOpacity = static_cast<float>(std::clamp(v, 0.0, 1.0));
    else if (path == "shadowRadius") p.shadowRadius = v;
    else if (path == "transform.rotation.z" || path == "transform.rotation")
        p.transform = withParts(p.transform, [v](TransformParts& t) { t.rotation = v; });
    else if (path == "transform.translation.x")
        p.transform = withParts(p.transform, [v](TransformParts& t) { t.translationX = v; });
    else if (path == "transform.translation.y")
        p.transform = withParts(p.transform, [v](TransformParts& t) { t.translationY = v; });
    else if (path == "transform.scale")
        p.transform = withParts(p.transform, [v](TransformParts& t) {
            t.scaleX = v;
            t.scaleY = v;
        });
    else if (path == "transform.scale.x") p.transform = withParts(p.transform, [v](TransformParts& t) { t.scaleX = v; });
    else if (path == "transform.scale.y") p.transform = withParts(p.transform, [v](TransformParts& t) { t.scaleY = v; });
    else if (path == "position.x") p.frame.origin.x = v - p.frame.size.width / 2;
    else if (path == "position.y") p.frame.origin.y = v - p.frame.size.height / 2;
}
} // namespace

// Without animations the result does not depend on the time, so the clock is not read and 0
// serves.
CALayer::Presentation CALayer::presentation() const { return presentation(hasAnimations() ? uikit::now() : 0.0); }

CALayer::Presentation CALayer::presentation(double now) const {
    Presentation p;
    p.frame = frame_;
    p.opacity = opacity_;
    p.backgroundColor = backgroundColor_;
    p.transform = transform_;
    p.cornerRadius = cornerRadius_;
    p.shadowOpacity = shadowOpacity_;
    p.shadowRadius = shadowRadius_;
    for (const auto& a : propertyAnimations_) {
        if (now >= a.begin + a.duration) continue; // ended: the model shows
        double f = a.duration > 0 ? uikit::applyCurve(a.curve, (now - a.begin) / a.duration) : 1;
        std::vector<double> v = lerp(a.from, a.to, f);
        switch (a.prop) {
        case AnimatedProperty::Frame:
            p.frame = {{v[0], v[1]}, {v[2], v[3]}};
            break;
        case AnimatedProperty::Opacity:
            p.opacity = std::clamp(v[0], 0.0, 1.0);
            break;
        case AnimatedProperty::BackgroundColor:
            p.backgroundColor = UIColor::colorWithRed(v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0));
            break;
        case AnimatedProperty::Transform: {
            TransformParts t{v[0], v[1], v[2], v[3], v[4]};
            p.transform = CATransform3DMakeAffineTransform(composeTransform(t));
            break;
        }
        }
    }
    for (const auto& k : keyed_) {
        const CAKeyframeAnimation& an = *k.anim;
        double local = now - k.begin;
        double d = an.effectiveDuration();
        const std::string& fill = an.fillMode();
        bool backwards = fill == kCAFillModeBackwards || fill == kCAFillModeBoth;
        bool forwards = fill == kCAFillModeForwards || fill == kCAFillModeBoth;
        if (local < 0 && !backwards) continue;
        if (local >= d && (an.isRemovedOnCompletion() || !forwards)) continue;
        double v;
        if (an.valueAtTime(std::clamp(local, 0.0, d), &v)) applyKeyPath(p, an.keyPath(), v);
    }
    return p;
}
