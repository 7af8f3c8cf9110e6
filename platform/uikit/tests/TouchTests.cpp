#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace objc;

namespace {
std::vector<std::string> g_log;

class Recorder : public UIView {
public:
    std::string name;
    void touchesBegan(UITouch& t) override { g_log.push_back(name + " began"); UIView::touchesBegan(t); }
    void touchesEnded(UITouch& t) override { g_log.push_back(name + " ended"); UIView::touchesEnded(t); }
};

Strong<Recorder> recorder(const char* name, CGRect f) {
    auto v = UIView::create<Recorder>(f);
    v->name = name;
    return v;
}
} // namespace

TEST(Touches, HitTestingRules) {
    auto window = UIWindow::create();
    auto base = recorder("base", CGRectMake(0, 0, 320, 568));
    window->addSubview(base);
    struct Case { const char* what; std::function<void(UIView*)> setup; bool childTakesIt; };
    const Case cases[] = {
        {"plain", [](UIView*) {}, true},
        {"hidden", [](UIView* v) { v->setHidden(true); }, false},
        {"faint", [](UIView* v) { v->setAlpha(0.009); }, false},
        {"just visible", [](UIView* v) { v->setAlpha(0.011); }, true},
        {"interaction off", [](UIView* v) { v->setUserInteractionEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        auto parent = recorder("parent", CGRectMake(100, 100, 100, 100));
        auto child = recorder("child", CGRectMake(10, 10, 20, 20));
        parent->addSubview(child);
        base->addSubview(parent);
        c.setup(parent);   // rules on the parent hold for its subviews too
        auto hit = window->hitTest(CGPointMake(115, 115), nullptr);
        if (c.childTakesIt) EXPECT_EQ(hit.get(), child.get()) << c.what;
        else EXPECT_EQ(hit.get(), base.get()) << c.what;
        parent->removeFromSuperview();
    }
    // The topmost of overlapping siblings wins; a subview outside its parent's bounds takes nothing.
    auto low = recorder("low", CGRectMake(0, 0, 50, 50));
    auto high = recorder("high", CGRectMake(25, 25, 50, 50));
    auto outside = recorder("outside", CGRectMake(60, 0, 20, 20));
    low->addSubview(outside);
    base->addSubview(low);
    base->addSubview(high);
    EXPECT_EQ(window->hitTest(CGPointMake(30, 30), nullptr).get(), high.get());
    EXPECT_EQ(window->hitTest(CGPointMake(10, 10), nullptr).get(), low.get());
    EXPECT_EQ(window->hitTest(CGPointMake(85, 5), nullptr).get(), base.get());
}

TEST(Touches, TapsReachTheHitViewThenBubbleToAHandler) {
    auto window = UIWindow::create();
    auto button = recorder("button", CGRectMake(20, 40, 100, 50));
    auto icon = recorder("icon", CGRectMake(5, 5, 10, 10));
    button->addSubview(icon);
    window->addSubview(button);
    long taps = 0;
    CGPoint where;
    button->setTapHandler([&](UITouch& t) { taps = t.tapCount(); where = t.locationInView(button); });
    g_log.clear();
    window->sendTouch(CGPointMake(28, 48), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"icon began", "button began", "icon ended", "button ended"}));
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(where, CGPointMake(8, 8));

    // A touch that ends outside the view is no tap.
    taps = 0;
    window->touchDown(CGPointMake(30, 50), 1);
    window->touchUp(CGPointMake(300, 500), 1);
    EXPECT_EQ(taps, 0);
    // Nothing there: no crash, no tap.
    window->sendTouch(CGPointMake(300, 500), 1);
    EXPECT_EQ(taps, 0);
}
