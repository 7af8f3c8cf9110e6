#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace objc;

namespace {
std::vector<std::string> g_log;

class Recorder : public UIView {
public:
    std::string name;
    void touchesBegan(UITouch& t) override {
        g_log.push_back(name + " began");
        UIView::touchesBegan(t);
    }
    void touchesMoved(UITouch& t) override {
        CGPoint was = t.previousLocationInView(nullptr), now = t.locationInView(nullptr);
        g_log.push_back(name + " moved " + std::to_string(int(was.x)) + "," + std::to_string(int(was.y)) + "->" +
                        std::to_string(int(now.x)) + "," + std::to_string(int(now.y)));
        UIView::touchesMoved(t);
    }
    void touchesEnded(UITouch& t) override {
        g_log.push_back(name + " ended");
        UIView::touchesEnded(t);
    }
    void touchesCancelled(UITouch& t) override {
        g_log.push_back(name + " cancelled");
        UIView::touchesCancelled(t);
    }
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
    struct Case {
        const char* what;
        std::function<void(UIView*)> setup;
        bool childTakesIt;
    };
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
        c.setup(parent); // rules on the parent hold for its subviews too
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
    button->setTapHandler([&](UITouch& t) {
        taps = t.tapCount();
        where = t.locationInView(button);
    });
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

// A drag stays with the view it began on, even over another view, and each move
// knows where the finger was before it.
TEST(Touches, MovesReachTheViewTheTouchBeganOn) {
    auto window = UIWindow::create();
    auto panel = recorder("panel", CGRectMake(0, 0, 320, 300));
    auto knob = recorder("knob", CGRectMake(10, 10, 40, 40));
    auto other = recorder("other", CGRectMake(0, 300, 320, 268));
    panel->addSubview(knob);
    window->addSubview(panel);
    window->addSubview(other);
    g_log.clear();
    window->sendDrag(CGPointMake(20, 20), CGPointMake(20, 320), 3);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"knob began", "panel began", "knob moved 20,20->20,120", "panel moved 20,20->20,120",
                                        "knob moved 20,120->20,220", "panel moved 20,120->20,220", "knob moved 20,220->20,320",
                                        "panel moved 20,220->20,320", "knob ended", "panel ended"}));

    // A move to where the finger already is, or with no finger down, is no move.
    g_log.clear();
    window->touchMoved(CGPointMake(50, 50));
    window->touchDown(CGPointMake(20, 20), 1);
    window->touchMoved(CGPointMake(20, 20));
    window->touchUp(CGPointMake(20, 20), 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"knob began", "panel began", "knob ended", "panel ended"}));

    // A tap handler keeps the moves from its superview; a touch handler gets every phase.
    knob->setTapHandler([](UITouch&) {});
    std::vector<UITouchPhase> phases;
    other->setTouchHandler([&](UITouch&, UITouchPhase p) { phases.push_back(p); });
    g_log.clear();
    window->sendDrag(CGPointMake(20, 20), CGPointMake(30, 30), 1);
    window->sendDrag(CGPointMake(20, 400), CGPointMake(30, 420), 2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"knob began", "knob moved 20,20->30,30", "knob ended", "other began",
                                               "other moved 20,400->25,410", "other moved 25,410->30,420", "other ended"}));
    EXPECT_EQ(phases,
              (std::vector<UITouchPhase>{UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Moved, UITouchPhase::Ended}));
}

TEST(Touches, KeysReachTheKeyHandler) {
    auto window = UIWindow::create();
    window->sendKey("L"); // no handler: nothing happens
    std::vector<std::string> keys;
    window->setKeyHandler([&](const std::string& k) { keys.push_back(k); });
    window->sendKey("L");
    window->sendKey("");
    EXPECT_EQ(keys, (std::vector<std::string>{"L"}));
}
