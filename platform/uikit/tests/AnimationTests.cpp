#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/CAKeyframeAnimation.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace objc;

namespace {

class Animations : public ::testing::Test {
protected:
    void SetUp() override {
        loop = NSRunLoop::mainRunLoop();
        loop->useManualClock(100);
    }
    void TearDown() override {
        loop->advance(10); // let every completion of this test run now
        loop->useRealClock();
    }
    NSRunLoop* loop = nullptr;
};

// y of the cubic Bézier through (0,0), p1, p2, (1,1) at x, found by dense sampling of the
// parameter: an independent check of the timing function's solver.
double bezierBySampling(double x1, double y1, double x2, double y2, double x) {
    double best = 0, bestErr = 1e9;
    for (int i = 0; i <= 200000; ++i) {
        double s = i / 200000.0, u = 1 - s;
        double bx = 3 * u * u * s * x1 + 3 * u * s * s * x2 + s * s * s;
        if (std::fabs(bx - x) < bestErr) {
            bestErr = std::fabs(bx - x);
            best = 3 * u * u * s * y1 + 3 * u * s * s * y2 + s * s * s;
        }
    }
    return best;
}

} // namespace

TEST_F(Animations, ModelAtOncePresentationFollowsCurveCompletionAtTheEnd) {
    struct Case {
        UIViewAnimationCurve curve;
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {UIViewAnimationCurve::Linear, 0, 0, 1, 1},
        {UIViewAnimationCurve::EaseIn, 0.42, 0, 1, 1},
        {UIViewAnimationCurve::EaseOut, 0, 0, 0.58, 1},
        {UIViewAnimationCurve::EaseInOut, 0.42, 0, 0.58, 1},
    };
    for (const auto& c : cases) {
        auto v = UIView::create(CGRectMake(0, 0, 10, 10));
        v->setAlpha(0);
        int calls = 0;
        bool finished = false;
        UIView::animateWithDuration(
            2.0, [&] { send(v, "setAlpha:"_sel, 1.0); },
            [&](bool f) {
                ++calls;
                finished = f;
            },
            0, c.curve);
        EXPECT_DOUBLE_EQ(v->alpha(), 1.0); // the model at once
        EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0.0);
        loop->advance(0.5);
        EXPECT_NEAR(v->presentationAlpha(), bezierBySampling(c.x1, c.y1, c.x2, c.y2, 0.25), 1e-4) << int(c.curve);
        loop->advance(1.0);
        EXPECT_NEAR(v->presentationAlpha(), bezierBySampling(c.x1, c.y1, c.x2, c.y2, 0.75), 1e-4) << int(c.curve);
        loop->advance(0.4999);
        EXPECT_EQ(calls, 0);
        loop->advance(0.0002);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(finished);
        EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1.0);
    }
}

TEST_F(Animations, DelayFrameColorAndTransform) {
    auto v = UIView::create(CGRectMake(0, 0, 10, 10));
    v->setBackgroundColor(UIColor::blackColor());
    bool done = false;
    UIView::animateWithDuration(
        1.0,
        [&] {
            v->setFrame(CGRectMake(100, 0, 30, 10));
            v->setBackgroundColor(UIColor::whiteColor());
            v->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
        },
        [&](bool) { done = true; }, 0.5, UIViewAnimationCurve::Linear);
    EXPECT_EQ(v->frame(), CGRectMake(100, 0, 30, 10));
    loop->advance(0.4); // still in the delay: the old values show
    EXPECT_EQ(v->presentationFrame(), CGRectMake(0, 0, 10, 10));
    loop->advance(0.6); // half-way
    CGRect f = v->presentationFrame();
    EXPECT_NEAR(f.origin.x, 50, 1e-9);
    EXPECT_NEAR(f.size.width, 20, 1e-9);
    EXPECT_NEAR(v->presentationBackgroundColor()->red(), 0.5, 1e-9);
    CGAffineTransform t = v->presentationTransform();
    EXPECT_NEAR(std::atan2(t.b, t.a), M_PI / 4, 1e-9); // turns, not shrinks
    EXPECT_NEAR(std::hypot(t.a, t.b), 1, 1e-9);
    EXPECT_FALSE(done);
    loop->advance(0.5);
    EXPECT_TRUE(done);
    EXPECT_EQ(v->presentationFrame(), CGRectMake(100, 0, 30, 10));
}

TEST_F(Animations, NewAnimationStartsWhereTheDrawingIs) {
    auto v = UIView::create(CGRectMake(0, 0, 10, 10));
    bool firstFinished = true, secondFinished = false;
    UIView::animateWithDuration(
        1.0, [&] { v->setFrame(CGRectMake(100, 0, 10, 10)); }, [&](bool f) { firstFinished = f; }, 0,
        UIViewAnimationCurve::Linear);
    loop->advance(0.5);
    EXPECT_NEAR(v->presentationFrame().origin.x, 50, 1e-9);
    UIView::animateWithDuration(
        1.0, [&] { v->setFrame(CGRectMake(0, 0, 10, 10)); }, [&](bool f) { secondFinished = f; }, 0,
        UIViewAnimationCurve::Linear);
    EXPECT_NEAR(v->presentationFrame().origin.x, 50, 1e-9);
    loop->advance(0.5);
    EXPECT_NEAR(v->presentationFrame().origin.x, 25, 1e-9);
    EXPECT_FALSE(firstFinished); // its only property was taken over
    loop->advance(0.5);
    EXPECT_TRUE(secondFinished);
    EXPECT_NEAR(v->presentationFrame().origin.x, 0, 1e-9);

    // A plain set snaps the drawing to the new value.
    UIView::animateWithDuration(1.0, [&] { v->setAlpha(0.0); });
    loop->advance(0.2);
    v->setAlpha(0.7);
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0.7);
    // A block that changes nothing still completes, after its duration.
    bool empty = false;
    UIView::animateWithDuration(
        0.3, [] {}, [&](bool f) { empty = f; });
    loop->advance(0.31);
    EXPECT_TRUE(empty);
}

TEST_F(Animations, KeyframeValuesAtKeyTimes) {
    auto layer = make<CALayer>();
    auto rot = CAKeyframeAnimation::animationWithKeyPath("transform.rotation.z");
    rot->setValues({0, 2.530727415391778, 2.2689280275926285, 2.356194490192345});
    rot->setKeyTimes({0, 0.45, 0.75, 1});
    rot->setDuration(0.5);
    rot->setFillMode(kCAFillModeForwards);
    auto tr = CAKeyframeAnimation::animationWithKeyPath("transform.translation.y");
    tr->setValues({0, 7, 7, 7});
    tr->setKeyTimes({0, 0.45, 0.75, 1});
    tr->setDuration(0.5);
    layer->addAnimation(rot, "rotation");
    layer->addAnimation(tr, "translation");
    CATransform3D finalT =
        CATransform3DRotate(CATransform3DTranslate(CATransform3DIdentity, 0, 7, 0), 2.356194490192345, 0, 0, 1);
    layer->setTransform(finalT);

    struct Case {
        double t, angle, ty;
    };
    const Case cases[] = {
        {0.0, 0, 0}, {0.225, 2.530727415391778, 7}, {0.375, 2.2689280275926285, 7}, {0.1125, 1.265363707695889, 3.5}};
    double t0 = loop->now();
    for (const auto& c : cases) {
        auto p = layer->presentation(t0 + c.t);
        TransformParts parts = decomposeTransform(CATransform3DGetAffineTransform(p.transform));
        EXPECT_NEAR(parts.rotation, c.angle, 1e-9) << c.t;
        EXPECT_NEAR(parts.translationY, c.ty, 1e-9) << c.t;
    }
    // Removed on completion: the model transform (translate, then rotate) shows.
    loop->advance(0.6);
    EXPECT_TRUE(layer->animationKeys().empty() || !layer->hasRunningAnimations(loop->now()));
    auto end = CATransform3DGetAffineTransform(layer->presentation().transform);
    auto want = CATransform3DGetAffineTransform(finalT);
    EXPECT_NEAR(end.a, want.a, 1e-12);
    EXPECT_NEAR(end.ty, 7, 1e-12);
    CGPoint p = CGPointApplyAffineTransform(CGPointMake(10, 0), want); // rotated first, then moved down
    EXPECT_NEAR(p.x, 10 * std::cos(2.356194490192345), 1e-9);
    EXPECT_NEAR(p.y, 10 * std::sin(2.356194490192345) + 7, 1e-9);

    // A held animation keeps its last value after the end.
    auto fade = CAKeyframeAnimation::animationWithKeyPath("opacity");
    fade->setValues({1, 0});
    fade->setKeyTimes({0, 1});
    fade->setDuration(0.25);
    fade->setFillMode(kCAFillModeForwards);
    fade->setRemovedOnCompletion(false);
    layer->addAnimation(fade, "opacity");
    loop->advance(0.125);
    EXPECT_NEAR(layer->presentation().opacity, 0.5, 1e-9);
    loop->advance(1);
    EXPECT_NEAR(layer->presentation().opacity, 0, 1e-12);
    layer->removeAnimationForKey("opacity");
    EXPECT_NEAR(layer->presentation().opacity, 1, 1e-12);
}

TEST(TimingFunction, BezierMatchesTheCurveAndNamedFunctions) {
    auto f = CAMediaTimingFunction::functionWithControlPoints(1.0f, 0.0f, 0.645f, 0.65f);
    for (double x : {0.0, 0.1, 0.3, 0.45, 0.75, 0.9, 1.0})
        EXPECT_NEAR(f->valueAt(x), bezierBySampling(1.0, 0.0, 0.645f, 0.65f, x), 2e-4) << x;
    auto lin = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
    EXPECT_NEAR(lin->valueAt(0.3), 0.3, 1e-9);
    float cp[2];
    CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionDefault)->getControlPointAtIndex(1, cp);
    EXPECT_FLOAT_EQ(cp[0], 0.25f);
    EXPECT_FLOAT_EQ(cp[1], 0.1f);

    // Key times with a timing function: time is eased first, then the segment found.
    auto a = CAKeyframeAnimation::animationWithKeyPath("opacity");
    a->setValues({0, 1});
    a->setDuration(1);
    a->setTimingFunction(f);
    double v;
    ASSERT_TRUE(a->valueAtTime(0.5, &v));
    EXPECT_NEAR(v, f->valueAt(0.5), 1e-12);
}

TEST_F(Animations, BlockAnimationsThroughTheRuntimeTakeTheCurveFromTheOptions) {
    struct Case {
        unsigned long options;
        double x1, y1, x2, y2;
    };
    const Case cases[] = {
        {UIViewAnimationOptionCurveEaseInOut, 0.42, 0, 0.58, 1},
        {UIViewAnimationOptionCurveEaseIn, 0.42, 0, 1, 1},
        {UIViewAnimationOptionCurveEaseOut, 0, 0, 0.58, 1},
        {UIViewAnimationOptionCurveLinear | 2, 0, 0, 1, 1}, // other option bits are ignored
    };
    for (const auto& c : cases) {
        auto v = UIView::create(CGRectMake(0, 0, 10, 10));
        v->setAlpha(0);
        std::vector<bool> done;
        auto body = NSBlock::of<>([&] { send(v, "setAlpha:"_sel, 1.0); });
        auto completion = NSBlock::of<bool>([&](bool finished) { done.push_back(finished); });
        send(UIView::classObject(), sel("animateWithDuration:delay:options:animations:completion:"), 1.0, 0.5, c.options,
             body.get(), completion.get());
        EXPECT_DOUBLE_EQ(v->alpha(), 1.0);
        loop->advance(0.5); // the delay
        EXPECT_NEAR(v->presentationAlpha(), 0, 1e-9);
        loop->advance(0.5);
        EXPECT_NEAR(v->presentationAlpha(), bezierBySampling(c.x1, c.y1, c.x2, c.y2, 0.5), 1e-4) << c.options;
        EXPECT_TRUE(done.empty());
        loop->advance(0.51);
        EXPECT_EQ(done, std::vector<bool>{true});
    }
    // The short forms: default curve, no delay; a completion of no arguments is accepted too.
    auto v = UIView::create(CGRectMake(0, 0, 10, 10));
    int calls = 0;
    send(UIView::classObject(), sel("animateWithDuration:animations:completion:"), 1.0,
         NSBlock::of<>([&] { send(v, "setFrame:"_sel, CGRectMake(100, 0, 10, 10)); }).get(),
         NSBlock::of<>([&] { ++calls; }).get());
    loop->advance(0.5);
    EXPECT_NEAR(v->presentationFrame().origin.x, 50, 1e-4);
    loop->advance(0.51);
    EXPECT_EQ(calls, 1);
    send(UIView::classObject(), sel("animateWithDuration:animations:"), 1.0, NSBlock::of<>([&] { v->setAlpha(0.5); }).get());
    loop->advance(0.5);
    EXPECT_NEAR(v->presentationAlpha(), 0.75, 1e-4);
}

TEST_F(Animations, KeyframesBuiltThroughTheRuntimeReplaceByKeyAndEndAtTheModel) {
    auto layer = make<CALayer>();
    auto numbers = [](std::initializer_list<double> vs) {
        NSArray::Items items;
        for (double v : vs) items.push_back(NSNumber::numberWithDouble(v));
        return NSArray::arrayWithObjects(std::move(items));
    };
    auto keyframe = [&](const char* path, std::initializer_list<double> values) {
        auto a = cast<CAKeyframeAnimation>(
            send<Strong<Object>>(CAKeyframeAnimation::classObject(), sel("animationWithKeyPath:"), NSString::string(path).get()));
        send(a, sel("setValues:"), numbers(values).get());
        send(a, sel("setKeyTimes:"), numbers({0, 0.45, 0.75, 1}).get());
        send(a, sel("setDuration:"), 0.5);
        send(a, sel("setFillMode:"), NSString::string("forwards").get());
        auto tf = send<Strong<Object>>(CAMediaTimingFunction::classObject(), sel("functionWithControlPoints::::"), 0.52f, 0.0f,
                                       0.3f, 1.4f);
        send(a, sel("setTimingFunction:"), tf.get());
        return a;
    };
    EXPECT_EQ(send<Strong<NSString>>(keyframe("opacity", {1, 1, 1, 0}), sel("fillMode"))->str(), "forwards");
    // Opening, then closing at once under the same keys: the second set replaces the first.
    send(layer, sel("addAnimation:forKey:"), keyframe("transform.rotation.z", {0, 2.53, 2.27, 2.356}).get(),
         NSString::string("rotation").get());
    send(layer, sel("addAnimation:forKey:"), keyframe("transform.translation.y", {0, 7, 7, 7}).get(),
         NSString::string("translation").get());
    send(layer, sel("addAnimation:forKey:"), keyframe("transform.rotation.z", {2.356, -0.1745, 0.0873, 0}).get(),
         NSString::string("rotation").get());
    send(layer, sel("addAnimation:forKey:"), keyframe("transform.translation.y", {7, 0, 0, 0}).get(),
         NSString::string("translation").get());
    EXPECT_EQ(layer->animationKeys(), (std::vector<std::string>{"rotation", "translation"}));
    auto held =
        cast<CAKeyframeAnimation>(send<Strong<Object>>(layer, sel("animationForKey:"), NSString::string("rotation").get()));
    ASSERT_TRUE(held);
    EXPECT_EQ(send<Strong<NSArray>>(held, sel("values"))->count(), 4u);
    layer->setTransform(CATransform3DIdentity);
    // Mid-way the closing values show (the opening ones are gone).
    loop->advance(0.1);
    TransformParts mid = decomposeTransform(CATransform3DGetAffineTransform(layer->presentation().transform));
    EXPECT_LT(mid.rotation, 2.356);
    loop->advance(0.5);
    TransformParts end = decomposeTransform(CATransform3DGetAffineTransform(layer->presentation().transform));
    EXPECT_NEAR(end.rotation, 0, 1e-12);
    EXPECT_NEAR(end.translationY, 0, 1e-12);
    send(layer, sel("removeAnimationForKey:"), NSString::string("rotation").get());
    EXPECT_EQ(layer->animationForKey("rotation"), nullptr);
}
