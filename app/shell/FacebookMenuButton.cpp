#include "FacebookMenuButton.h"

#include "app/shell/MenuButtonGeometry.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CAKeyframeAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAMediaTimingFunction.h"
#include "platform/uikit/CATransform3D.h"

using objc::Strong;
using objc::operator""_sel;

namespace {

// The bars in top-to-bottom order.
std::vector<UIView*> barViews(NSArray* bars) {
    // The pointers are borrowed: the array keeps the views alive. A null array gives an empty
    // list, so callers need no check of their own before the bars exist, and entries that are not
    // views are skipped.
    std::vector<UIView*> out;
    if (!bars) return out;
    for (const auto& item : bars->items())
        if (UIView* v = objc::cast<UIView>(item.get())) out.push_back(v);
    return out;
}

} // namespace

// Registration under UIKit's own selectors is what makes the setters and initialisers here
// overrides; messages would pass over a method left out of this list.
void FacebookMenuButton::registerMethods(objc::ClassBuilder<FacebookMenuButton>& b) {
    b.method<&FacebookMenuButton::initWithFrame>("initWithFrame:");
    b.method<&FacebookMenuButton::awakeFromNib>("awakeFromNib");
    b.method<&FacebookMenuButton::setFrame>("setFrame:");
    b.method<&FacebookMenuButton::setHighlighted>("setHighlighted:");
    b.method<&FacebookMenuButton::setSelected>("setSelected:");
    b.method<&FacebookMenuButton::createBars>("createBars");
    b.method<&FacebookMenuButton::updateBarFrame>("updateBarFrame");
    b.method<&FacebookMenuButton::updateBarTint>("updateBarTint:");
    b.method<&FacebookMenuButton::animateBars>("animateBars:");
    b.method<&FacebookMenuButton::barTint>("barTint");
    b.method<&FacebookMenuButton::setBarTint>("setBarTint:");
    b.method<&FacebookMenuButton::barWidth>("barWidth");
    b.method<&FacebookMenuButton::setBarWidth>("setBarWidth:");
    b.method<&FacebookMenuButton::barHeight>("barHeight");
    b.method<&FacebookMenuButton::setBarHeight>("setBarHeight:");
    b.method<&FacebookMenuButton::barSpacing>("barSpacing");
    b.method<&FacebookMenuButton::setBarSpacing>("setBarSpacing:");
    b.method<&FacebookMenuButton::animationDuration>("animationDuration");
    b.method<&FacebookMenuButton::setAnimationDuration>("setAnimationDuration:");
    b.method<&FacebookMenuButton::bar1>("bar1");
    b.method<&FacebookMenuButton::setBar1>("setBar1:");
    b.method<&FacebookMenuButton::bar2>("bar2");
    b.method<&FacebookMenuButton::setBar2>("setBar2:");
    b.method<&FacebookMenuButton::bar3>("bar3");
    b.method<&FacebookMenuButton::setBar3>("setBar3:");
    b.method<&FacebookMenuButton::bars>("bars");
    b.method<&FacebookMenuButton::setBars>("setBars:");
    b.method<&FacebookMenuButton::timingFunction>("timingFunction");
    b.method<&FacebookMenuButton::setTimingFunction>("setTimingFunction:");
    b.method<&FacebookMenuButton::keyframeTimes>("keyframeTimes");
    b.method<&FacebookMenuButton::setKeyframeTimes>("setKeyframeTimes:");
    b.method<&FacebookMenuButton::initialized>("initialized");
    b.method<&FacebookMenuButton::setInitialized>("setInitialized:");
}
OBJC_CLASS_DEFINE(FacebookMenuButton, UIButton)

FacebookMenuButton::FacebookMenuButton() = default;
FacebookMenuButton::~FacebookMenuButton() = default;

Strong<objc::Object> FacebookMenuButton::initWithFrame(CGRect frame) {
    // The message goes to the object the superclass returns, which may be null. If the superclass
    // sets the frame while initialising, the bars already exist by now and createBars leaves them
    // as they are.
    auto self = objc::sendSuper<Strong<objc::Object>>(this, FacebookMenuButton::classObject(), "initWithFrame:"_sel, frame);
    if (self) objc::send(self, "createBars"_sel);
    return self;
}

// A button loaded from a nib or storyboard does not pass through initWithFrame:, so its bars are
// made here.
void FacebookMenuButton::awakeFromNib() { objc::send(this, "createBars"_sel); }

void FacebookMenuButton::setFrame(CGRect frame) {
    // The superclass goes first because updateBarFrame reads the bounds, which must already have
    // the new size.
    objc::sendSuper(this, FacebookMenuButton::classObject(), "setFrame:"_sel, frame);
    objc::send(this, "updateBarFrame"_sel);
}

void FacebookMenuButton::setHighlighted(bool highlighted) {
    objc::sendSuper(this, FacebookMenuButton::classObject(), "setHighlighted:"_sel, highlighted);
    objc::send(this, "updateBarTint:"_sel, highlighted);
}

void FacebookMenuButton::setSelected(bool selected) {
    objc::sendSuper(this, FacebookMenuButton::classObject(), "setSelected:"_sel, selected);
    objc::send(this, "animateBars:"_sel, selected);
}

void FacebookMenuButton::createBars() {
    // The defaults are applied once, because every layout comes through here and would otherwise
    // overwrite sizes set since. Calling setInitialized: with false makes the next call reset the
    // sizes, tint and duration.
    if (!initialized_) {
        app::MenuButtonSettings defaults;
        barWidth_ = defaults.barWidth;
        barHeight_ = defaults.barHeight;
        barSpacing_ = defaults.barSpacing;
        barTint_ = UIColor::whiteColor();
        animationDuration_ = defaults.animationDuration;
        initialized_ = true;
    }
    // A bar supplied earlier through its setter is kept; only empty slots are filled.
    for (Strong<UIView>* bar : {&bar1_, &bar2_, &bar3_})
        if (!*bar) *bar = makeView<UIView>();
    // The list doubles as the mark that the bars have been added, so repeated calls do not add
    // them again.
    if (!bars_) {
        Strong<NSArray> bars = NSArray::arrayWithObjects({bar1_, bar2_, bar3_});
        for (UIView* bar : barViews(bars.get())) {
            // Touches on a bar have to fall through to the button, or pressing the bars themselves
            // would not count as pressing it.
            objc::send(bar, "setUserInteractionEnabled:"_sel, false);
            objc::send(this, "addSubview:"_sel, bar);
        }
        // Stored before the tint update, which finds the bars through this field and would colour
        // nothing if the two lines were swapped.
        bars_ = bars;
        objc::send(this, "updateBarTint:"_sel, false);
    }
}

void FacebookMenuButton::updateBarFrame() {
    // A frame can be set before any bar exists, and until the defaults are in place the sizes are
    // still zero.
    objc::send(this, "createBars"_sel);
    app::MenuButtonSettings settings{barWidth_, barHeight_, barSpacing_, animationDuration_};
    // The bars are subviews, so they are placed within the button's bounds and not its frame.
    auto frames = app::menuBarFrames(settings, objc::send<CGRect>(this, "bounds"_sel).size);
    std::vector<UIView*> bars = barViews(bars_.get());
    for (size_t i = 0; i < bars.size() && i < frames.size(); ++i) {
        objc::send(bars[i], "setFrame:"_sel, frames[i].frame);
        bars[i]->layerPtr()->setCornerRadius(frames[i].cornerRadius);
    }
}

void FacebookMenuButton::updateBarTint(bool highlighted) {
    if (!barTint_) return;
    Strong<UIColor> color = barTint_->colorWithAlphaComponent(app::menuBarAlpha(highlighted));
    for (UIView* bar : barViews(bars_.get())) objc::send(bar, "setBackgroundColor:"_sel, color.get());
}

void FacebookMenuButton::animateBars(bool selected) {
    if (!timingFunction_) {
        const app::TimingFunction& t = app::kMenuBarTiming;
        timingFunction_ = CAMediaTimingFunction::functionWithControlPoints(t.c1x, t.c1y, t.c2x, t.c2y);
    }
    if (!keyframeTimes_) {
        NSArray::Items times;
        for (double t : app::kMenuKeyframeTimes) times.push_back(NSNumber::numberWithDouble(t));
        keyframeTimes_ = NSArray::arrayWithObjects(std::move(times));
    }
    std::vector<double> keyTimes;
    for (const auto& n : keyframeTimes_->items())
        if (auto* number = objc::cast<NSNumber>(n.get())) keyTimes.push_back(number->doubleValue());

    std::vector<UIView*> bars = barViews(bars_.get());
    if (bars.size() < 3) return;
    app::MenuButtonSettings settings{barWidth_, barHeight_, barSpacing_, animationDuration_};
    auto plan = app::menuBarAnimations(settings, selected, bars[1]->layerPtr()->opacityValue());
    for (size_t i = 0; i < 3; ++i) {
        CALayer* layer = bars[i]->layerPtr();
        for (const app::KeyframeAnimation& a : plan[i].animations) {
            Strong<CAKeyframeAnimation> anim = CAKeyframeAnimation::animationWithKeyPath(a.keyPath);
            anim->setValues(a.values);
            // The four-step animations run on the button's own key times; the middle bar's
            // quick fade has its own two.
            anim->setKeyTimes(a.keyTimes.size() == app::kMenuKeyframeTimes.size() ? keyTimes : a.keyTimes);
            anim->setDuration(a.duration);
            anim->setTimingFunction(a.timing.isDefault
                                        ? CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault).get()
                                        : timingFunction_.get());
            anim->setFillMode(kCAFillModeForwards);
            layer->addAnimation(anim.get(), a.key);
        }
        const app::BarModelValue& model = plan[i].model;
        if (model.isTransform)
            layer->setTransform(CATransform3DRotate(CATransform3DTranslate(CATransform3DIdentity, 0, model.translationY, 0),
                                                    model.rotationZ, 0, 0, 1));
        else layer->setOpacityValue(model.opacity);
    }
}

Strong<UIColor> FacebookMenuButton::barTint() { return barTint_; }
void FacebookMenuButton::setBarTint(UIColor* tint) {
    barTint_ = tint;
    // The current highlight is read back, so a tint changed during a press is shown at full
    // strength at once.
    objc::send(this, "updateBarTint:"_sel, objc::send<bool>(this, "isHighlighted"_sel));
}
int64_t FacebookMenuButton::barWidth() { return barWidth_; }
void FacebookMenuButton::setBarWidth(int64_t w) { barWidth_ = w; }
int64_t FacebookMenuButton::barHeight() { return barHeight_; }
void FacebookMenuButton::setBarHeight(int64_t h) { barHeight_ = h; }
int64_t FacebookMenuButton::barSpacing() { return barSpacing_; }
void FacebookMenuButton::setBarSpacing(int64_t s) { barSpacing_ = s; }
double FacebookMenuButton::animationDuration() { return animationDuration_; }
void FacebookMenuButton::setAnimationDuration(double d) { animationDuration_ = d; }
Strong<UIView> FacebookMenuButton::bar1() { return bar1_; }
// Once createBars has built the list, replacing a bar here changes neither the subviews nor bars_,
// which layout, tint and animation read. The same holds for the other two bars.
void FacebookMenuButton::setBar1(UIView* bar) { bar1_ = bar; }
Strong<UIView> FacebookMenuButton::bar2() { return bar2_; }
void FacebookMenuButton::setBar2(UIView* bar) { bar2_ = bar; }
Strong<UIView> FacebookMenuButton::bar3() { return bar3_; }
void FacebookMenuButton::setBar3(UIView* bar) { bar3_ = bar; }
Strong<NSArray> FacebookMenuButton::bars() { return bars_; }
// Only the list is swapped: the views in it are not added to the button, and they take a frame and
// tint at the next update.
void FacebookMenuButton::setBars(NSArray* bars) { bars_ = bars; }
Strong<CAMediaTimingFunction> FacebookMenuButton::timingFunction() { return timingFunction_; }
void FacebookMenuButton::setTimingFunction(CAMediaTimingFunction* f) { timingFunction_ = f; }
Strong<NSArray> FacebookMenuButton::keyframeTimes() { return keyframeTimes_; }
void FacebookMenuButton::setKeyframeTimes(NSArray* times) { keyframeTimes_ = times; }
bool FacebookMenuButton::initialized() { return initialized_; }
void FacebookMenuButton::setInitialized(bool initialized) { initialized_ = initialized; }
