#include "platform/foundation/NSString.h"
#include "platform/graphics/UIColor.h"
#include "platform/substrate/Substrate.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/_UIBackdropView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace objc;

namespace {

std::vector<long> tags(UIView* v) {
    std::vector<long> out;
    for (auto& s : v->subviews()) out.push_back(s->tag());
    return out;
}

Strong<UIView> tagged(long tag) {
    auto v = UIView::create(CGRectMake(0, 0, 10, 10));
    v->setTag(tag);
    return v;
}

} // namespace

TEST(ViewTree, SubviewOrderAfterEveryKindOfInsertion) {
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4), e = tagged(5);
    root->addSubview(a);
    root->addSubview(b);
    root->addSubview(c);
    EXPECT_EQ(tags(root), (std::vector<long>{1, 2, 3}));

    send(root, "insertSubview:atIndex:"_sel, d.get(), 0L); // 0 is the bottom
    EXPECT_EQ(tags(root), (std::vector<long>{4, 1, 2, 3}));
    root->insertSubviewAtIndex(e, 99); // past the end appends
    EXPECT_EQ(tags(root), (std::vector<long>{4, 1, 2, 3, 5}));
    root->insertSubviewAtIndex(c, 0); // moving within the parent
    EXPECT_EQ(tags(root), (std::vector<long>{3, 4, 1, 2, 5}));
    root->insertSubviewAtIndex(c, 2);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 1, 3, 2, 5}));
    root->insertSubviewBelowSubview(e, a);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 5, 1, 3, 2}));
    root->insertSubviewAboveSubview(d, b);
    EXPECT_EQ(tags(root), (std::vector<long>{5, 1, 3, 2, 4}));
    send(root, "addSubview:"_sel, a.get()); // re-adding brings to the top
    EXPECT_EQ(tags(root), (std::vector<long>{5, 3, 2, 4, 1}));
    root->sendSubviewToBack(d);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 5, 3, 2, 1}));
    root->bringSubviewToFront(e);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 3, 2, 1, 5}));

    send(b, "removeFromSuperview"_sel);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 3, 1, 5}));
    EXPECT_EQ(b->superviewPtr(), nullptr);

    // Adding to another parent takes the view out of the first.
    auto other = UIView::create(CGRectMake(0, 0, 50, 50));
    other->insertSubviewAtIndex(c, 0);
    EXPECT_EQ(tags(root), (std::vector<long>{4, 1, 5}));
    EXPECT_EQ(send<Strong<UIView>>(c, "superview"_sel).get(), other.get());

    // A view cannot take itself or an ancestor; null is ignored.
    c->addSubview(other);
    c->addSubview(c);
    root->addSubview(nullptr);
    EXPECT_TRUE(c->subviews().empty());
    EXPECT_EQ(tags(root), (std::vector<long>{4, 1, 5}));
    EXPECT_EQ(root->viewWithTag(5).get(), e.get());
}

// The inner scope drops the local reference and leaves the superview's list to keep the view
// alive. The weak pointer shows both halves: still set after the scope ends, cleared once the view
// is removed.
TEST(ViewTree, RemovingTheLastReferenceFreesTheSubview) {
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    Weak<UIView> weak;
    {
        auto v = UIView::create(CGRectMake(0, 0, 10, 10));
        weak = Weak<UIView>(v.get());
        root->addSubview(v);
    }
    ASSERT_TRUE(weak.get());
    weak.get()->removeFromSuperview();
    EXPECT_FALSE(weak.get());
}

TEST(ViewTree, BackdropMadeAsTheExtensionDoesFillsItsSuperview) {
    auto banner = UIView::create(CGRectMake(10, 20, 300, 80));
    Strong<Object> made = send<Strong<Object>>(make<_UIBackdropView>(), "initWithStyle:"_sel, 2060L);
    auto backdrop = cast<_UIBackdropView>(made);
    ASSERT_TRUE(backdrop);
    auto settings = send<Strong<_UIBackdropViewSettings>>(backdrop, "inputSettings"_sel);
    auto red = UIColor::redColor();
    send(settings, "setColorTint:"_sel, red.get());
    send(settings, "setColorTintAlpha:"_sel, 0.4);
    send(backdrop, "setBlurRadiusSetOnce:"_sel, true);
    send(backdrop, "setBlurRadius:"_sel, 1.0);
    send(backdrop, "setBlurHardEdges:"_sel, 2L);
    send(backdrop, "setBlursWithHardEdges:"_sel, true);
    send(backdrop, "setBlurQuality:"_sel, NSString::string("default").get());
    auto label = UIView::create(CGRectMake(0, 0, 5, 5));
    banner->addSubview(label);
    send(banner, "insertSubview:atIndex:"_sel, static_cast<UIView*>(backdrop.get()), 0L);

    EXPECT_EQ(banner->subviews().front().get(), backdrop.get());
    EXPECT_EQ(send<long>(backdrop, "style"_sel), 2060);
    EXPECT_EQ(settings->colorTint().get(), red.get());
    EXPECT_DOUBLE_EQ(settings->colorTintAlpha(), 0.4); // the tint colour's own alpha is untouched
    EXPECT_DOUBLE_EQ(settings->colorTint()->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(backdrop->blurRadius(), 1.0);
    EXPECT_EQ(backdrop->blurHardEdges(), 2);
    EXPECT_EQ(backdrop->blurQuality()->str(), "default");

    EXPECT_EQ(send<CGRect>(backdrop, "frame"_sel), CGRectMake(0, 0, 300, 80));
    banner->setFrame(CGRectMake(0, 0, 320, 120));
    banner->layoutIfNeeded();
    EXPECT_EQ(backdrop->frame(), CGRectMake(0, 0, 320, 120));
    EXPECT_EQ(backdrop->bounds(), CGRectMake(0, 0, 320, 120));
    // Once given a frame of its own it keeps it.
    backdrop->setFrame(CGRectMake(1, 2, 3, 4));
    banner->setFrame(CGRectMake(0, 0, 100, 100));
    EXPECT_EQ(backdrop->frame(), CGRectMake(1, 2, 3, 4));
}

TEST(ViewTree, StockSelectorsAreRegistered) {
    struct Case {
        Class* cls;
        std::vector<const char*> selectors;
    };
    const Case cases[] = {
        {UIView::classObject(),
         {"layer", "initWithFrame:", "setFrame:", "frame", "bounds", "setAlpha:", "setBackgroundColor:", "insertSubview:atIndex:",
          "addSubview:", "removeFromSuperview", "setHidden:", "superview", "layoutSubviews", "setNeedsLayout", "layoutIfNeeded"}},
        {CALayer::classObject(),
         {"setShadowColor:", "setShadowOffset:", "setShadowOpacity:", "setShadowRadius:", "setCornerRadius:"}},
        {_UIBackdropView::classObject(),
         {"initWithStyle:", "inputSettings",
          "setBlurRadiusSetOnce:", "setBlurRadius:", "setBlurHardEdges:", "setBlursWithHardEdges:", "setBlurQuality:"}},
        {_UIBackdropViewSettings::classObject(), {"setColorTint:", "setColorTintAlpha:", "colorTint", "colorTintAlpha"}},
        {objc_getClass("UILabel"), {"setTextColor:", "textColor", "setText:", "setAttributedText:"}},
        {objc_getClass("UIImageView"), {"image", "setImage:"}},
        {objc_getClass("UIVisualEffectView"), {"initWithEffect:"}},
        {object_getClass(objc_getClass("UIBlurEffect")), {"effectWithStyle:"}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.cls, nullptr);
        for (const char* s : c.selectors)
            EXPECT_TRUE(class_respondsToSelector(c.cls, sel(s))) << class_getName(c.cls) << " " << s;
    }
    // shadowOpacity travels as a float.
    auto layer = make<CALayer>();
    send(layer, "setShadowOpacity:"_sel, 0.5f);
    EXPECT_FLOAT_EQ(layer->shadowOpacity(), 0.5f);
    send(layer, "setShadowOffset:"_sel, CGSizeMake(0, 2));
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 2));
}

namespace {
// Receives the implementation in place before the hook. hookedLayout has to call it, or the normal
// layout would be lost.
IMP g_prevLayout;
std::vector<std::string> g_layoutLog;
// Runs the earlier layout first and logs afterwards, so an entry means that a pass has completed.
void hookedLayout(Object* self, SEL cmd) {
    callImp(g_prevLayout, self, cmd);
    g_layoutLog.push_back("tag" + std::to_string(static_cast<UIView*>(self)->tag()));
}
// Gives the hooks a narrow target: they go on this class and not on UIView, which the other tests
// create directly. It registers no methods, so both hooked selectors are inherited and the
// previous implementations come from further up the class chain.
class HookedPanel : public UIView {
    OBJC_CLASS_DECLARE(HookedPanel)
};
void HookedPanel::registerMethods(ClassBuilder<HookedPanel>&) {}
OBJC_CLASS_DEFINE(HookedPanel, UIView)

IMP g_prevInit;
int g_inits = 0;
// Widens the frame before passing it on. A panel asked for at width 100 that ends up 101 wide
// proves that the altered argument reached the earlier initialiser.
Strong<Object> hookedInit(Object* self, SEL cmd, CGRect frame) {
    ++g_inits;
    frame.size.width += 1;
    return callImp<Strong<Object>>(g_prevInit, self, cmd, frame);
}
} // namespace

TEST(ViewTree, HookedMethodsRunThroughTheRuntime) {
    MSHookMessageEx(HookedPanel::classObject(), sel("layoutSubviews"), imp(&hookedLayout), &g_prevLayout);
    MSHookMessageEx(HookedPanel::classObject(), sel("initWithFrame:"), imp(&hookedInit), &g_prevInit);
    ASSERT_TRUE(g_prevLayout);

    auto panel = UIView::create<HookedPanel>(CGRectMake(0, 0, 100, 50));
    ASSERT_TRUE(panel);
    EXPECT_EQ(g_inits, 1);
    EXPECT_EQ(panel->frame().size.width, 101);

    auto window = UIWindow::create();
    panel->setTag(7);
    window->addSubview(panel);
    g_layoutLog.clear();
    window->renderFrame(); // the window lays out before it draws
    EXPECT_EQ(g_layoutLog, (std::vector<std::string>{"tag7"}));
    window->renderFrame(); // nothing changed: no layout
    EXPECT_EQ(g_layoutLog.size(), 1u);
    send(panel, "setNeedsLayout"_sel);
    window->renderFrame();
    EXPECT_EQ(g_layoutLog.size(), 2u);
    panel->setFrame(CGRectMake(0, 0, 10, 10)); // a new size lays out again
    window->layoutIfNeeded();
    EXPECT_EQ(g_layoutLog.size(), 3u);
    panel->setFrame(CGRectMake(5, 5, 10, 10)); // moving does not
    window->layoutIfNeeded();
    EXPECT_EQ(g_layoutLog.size(), 3u);
}

TEST(ViewTree, CoordinatesFollowFramesBoundsAndTransforms) {
    auto root = UIView::create(CGRectMake(0, 0, 320, 568));
    auto a = UIView::create(CGRectMake(10, 20, 100, 100));
    auto b = UIView::create(CGRectMake(5, 5, 20, 10));
    root->addSubview(a);
    a->addSubview(b);
    EXPECT_EQ(b->convertPointToView(CGPointMake(1, 1), nullptr), CGPointMake(16, 26));
    EXPECT_EQ(root->convertPointToView(CGPointMake(16, 26), b), CGPointMake(1, 1));
    a->setBounds(CGRectMake(0, 10, 100, 100)); // scrolled content
    EXPECT_EQ(b->convertPointToView(CGPointMake(1, 1), nullptr), CGPointMake(16, 16));
    a->setBounds(CGRectMake(0, 0, 100, 100));
    a->setTransform(CGAffineTransformMakeRotation(M_PI)); // about the centre (60, 70)
    CGPoint p = b->convertPointToView(CGPointMake(0, 0), nullptr);
    EXPECT_NEAR(p.x, 105, 1e-9);
    EXPECT_NEAR(p.y, 115, 1e-9);
}
