#pragma once
// The drawn state of a view: geometry, opacity, background, corners, border, shadow and
// transform, with the animations that make what is drawn (the presentation) follow the
// stored values (the model).
#include "platform/graphics/Geometry.h"
#include "platform/objc/Runtime.h"
#include "platform/uikit/CAKeyframeAnimation.h"
#include "platform/uikit/CATransform3D.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UIColor;
class UIImage;
class UIView;

enum class UIViewAnimationCurve : long {
    EaseInOut = 0,
    EaseIn = 1,
    EaseOut = 2,
    Linear = 3
};

namespace uikit {
struct AnimationGroup;
// The properties that block animations move.
enum class AnimatedProperty {
    Frame,
    Opacity,
    BackgroundColor,
    Transform
};
} // namespace uikit

class CALayer : public objc::NSObject {
    OBJC_CLASS_DECLARE(CALayer)
public:
    CALayer();
    ~CALayer() override;

    static objc::Strong<CALayer> layer() { return objc::make<CALayer>(); }

    // Model values; setters mark the screen for redrawing.
    CGRect frame() const { return frame_; }
    void setFrame(CGRect r);
    CGRect bounds() const { return {boundsOrigin_, frame_.size}; }
    void setBounds(CGRect r);
    float opacity() const { return static_cast<float>(opacity_); }
    void setOpacity(float o) { setOpacityValue(o); }
    // The same in double precision, as views keep their alpha.
    double opacityValue() const { return opacity_; }
    void setOpacityValue(double o);
    objc::Strong<UIColor> backgroundColor() const;
    void setBackgroundColor(UIColor* c);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w);
    objc::Strong<UIColor> borderColor() const;
    void setBorderColor(UIColor* c);
    objc::Strong<UIColor> shadowColor() const;
    void setShadowColor(UIColor* c);
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize o);
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float o);
    double shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(double r);
    CATransform3D transform() const { return transform_; }
    void setTransform(CATransform3D t);
    CGAffineTransform affineTransform() const { return CATransform3DGetAffineTransform(transform_); }
    void setAffineTransform(CGAffineTransform t);
    // Rasterisation: the layer and its sublayers are drawn once into a bitmap of the bounds
    // at rasterizationScale pixels a point, and the bitmap is drawn in their place until
    // something in the subtree changes (or animates, while it does). Content outside the
    // bounds is not drawn while rasterised.
    bool shouldRasterize() const { return shouldRasterize_; }
    void setShouldRasterize(bool r);
    double rasterizationScale() const { return rasterizationScale_; }
    void setRasterizationScale(double s);
    // The cached bitmap of a rasterised layer, or null (kept by the renderer).
    UIImage* rasterCache() const { return rasterCache_.get(); }
    void setRasterCache(UIImage* image);
    void dropRasterCache();
    // The view the layer belongs to; set by the view.
    UIView* owner() const { return owner_; }
    void setOwner(UIView* view) { owner_ = view; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    // The frame counter (uikit::frameDrawn) when the owner's place was last damaged, for damage.
    unsigned long damagedInFrame() const { return damagedInFrame_; }
    void setDamagedInFrame(unsigned long frame) { damagedInFrame_ = frame; }

    // Explicit animations under a key; a second animation under the same key replaces the first.
    // The layer keeps a copy; an animation without a begin time starts now.
    void addAnimation(CAKeyframeAnimation* anim, std::string_view key);
    void removeAnimationForKey(std::string_view key);
    void removeAllAnimations();
    objc::Strong<CAKeyframeAnimation> animationForKey(std::string_view key) const;
    std::vector<std::string> animationKeys() const;

    // What is drawn at run-loop time now: the model with every running animation applied.
    struct Presentation {
        CGRect frame;                          // untransformed frame in the superlayer
        double opacity = 1;                    // 0…1
        objc::Strong<UIColor> backgroundColor; // null: none
        CATransform3D transform;               // about the frame's centre
        double cornerRadius = 0;               // points
        float shadowOpacity = 0;               // 0…1
        double shadowRadius = 3;               // points
    };
    Presentation presentation(double now) const;
    // The same at the main run loop's current time.
    Presentation presentation() const;
    // True while any animation is held, finished or not: without one, what is
    // presented is the model itself, whatever the time.
    bool hasAnimations() const { return !propertyAnimations_.empty() || !keyed_.empty(); }
    // True while an animation changes what is drawn at now (also drops finished ones).
    bool hasRunningAnimations(double now);

    // Block-animation bookkeeping, used by UIView's setters.
    void animateProperty(uikit::AnimatedProperty prop, const std::vector<double>& from, const std::vector<double>& to,
                         double begin, double duration, UIViewAnimationCurve curve,
                         const std::shared_ptr<uikit::AnimationGroup>& group);
    // Drops a running block animation of prop (a plain set snaps to the new value).
    void cancelPropertyAnimation(uikit::AnimatedProperty prop);
    bool isAnimatingProperty(uikit::AnimatedProperty prop, double now) const;

private:
    struct PropertyAnimation {
        uikit::AnimatedProperty prop;                                 // which property
        std::vector<double> from, to;                                 // components (frame 4, opacity 1, colour 4, transform 5)
        double begin = 0;                                             // run-loop time the motion starts
        double duration = 0;                                          // seconds
        UIViewAnimationCurve curve = UIViewAnimationCurve::EaseInOut; // easing
        std::shared_ptr<uikit::AnimationGroup> group;                 // the animateWithDuration call it belongs to
    };
    struct KeyedAnimation {
        std::string key;                        // the key it was added under
        objc::Strong<CAKeyframeAnimation> anim; // the layer's own copy
        double begin = 0;                       // absolute start time
    };
    // Before a change: where the layer is drawn now is damaged.
    void willChange();
    // Something drawn inside the layer changed: its own and its ancestors' bitmaps are stale.
    void changed();
    // Only where or how the layer is laid down changed: its ancestors' bitmaps are stale.
    void placementChanged();
    void registerAnimating();

    CGRect frame_;                                      // untransformed frame in the superlayer
    CGPoint boundsOrigin_;                              // origin of the content coordinates
    double opacity_ = 1;                                // 0…1
    objc::Strong<UIColor> backgroundColor_;             // null: nothing drawn
    double cornerRadius_ = 0;                           // points
    bool masksToBounds_ = false;                        // clip content and sublayers to the rounded bounds
    double borderWidth_ = 0;                            // points, drawn inside the bounds
    objc::Strong<UIColor> borderColor_;                 // null: black
    objc::Strong<UIColor> shadowColor_;                 // null: black
    CGSize shadowOffset_{0, -3};                        // points
    float shadowOpacity_ = 0;                           // 0: no shadow
    double shadowRadius_ = 3;                           // blur radius in points
    CATransform3D transform_;                           // about the frame's centre
    bool shouldRasterize_ = false;                      // composed as one group before drawing
    double rasterizationScale_ = 1;                     // pixels a point of the rasterised bitmap
    objc::Strong<UIImage> rasterCache_;                 // the rasterised bitmap, null when stale
    UIView* owner_ = nullptr;                           // the view of this layer; it owns the layer
    bool hidden_ = false;                               // mirrors the owning view's hidden flag
    unsigned long damagedInFrame_ = 0;                  // see damagedInFrame()
    std::vector<PropertyAnimation> propertyAnimations_; // block animations in flight
    std::vector<KeyedAnimation> keyed_;                 // explicit animations in insertion order
};
