#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSSet.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/SolidPixels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace objc;

namespace {

// Records the actions it receives, by selector arity.
class ActionTarget : public NSObject {
    OBJC_CLASS_DECLARE(ActionTarget)
public:
    std::vector<std::string> log;
    long lastTapCount = 0;
    Object* lastSender = nullptr;
    void plain() { log.push_back("plain"); }
    void withSender(Object* sender) {
        log.push_back("sender");
        lastSender = sender;
    }
    void withEvent(Object* sender, Object* event) {
        log.push_back("event");
        lastSender = sender;
        auto* e = cast<UIEvent>(event);
        auto touch = e ? cast<UITouch>(e->allTouches()->anyObject()) : Strong<UITouch>();
        lastTapCount = touch ? touch->tapCount() : -1;
    }
    void down(Object*) { log.push_back("down"); }
    void upInside(Object*) { log.push_back("up-inside"); }
    void upOutside(Object*) { log.push_back("up-outside"); }
    void cancel(Object*) { log.push_back("cancel"); }
    void valueChanged(Object* sender) {
        log.push_back("value-changed");
        lastSender = sender;
    }
};
void ActionTarget::registerMethods(ClassBuilder<ActionTarget>& b) {
    b.method<&ActionTarget::plain>("plain");
    b.method<&ActionTarget::withSender>("withSender:");
    b.method<&ActionTarget::withEvent>("withEvent:withEvent:");
    b.method<&ActionTarget::down>("down:");
    b.method<&ActionTarget::upInside>("upInside:");
    b.method<&ActionTarget::upOutside>("upOutside:");
    b.method<&ActionTarget::cancel>("cancel:");
    b.method<&ActionTarget::valueChanged>("valueChanged:");
}
OBJC_CLASS_DEFINE(ActionTarget, NSObject)

// A button subclass overriding the state setters through the runtime, as apps do.
class BarsButton : public UIButton {
    OBJC_CLASS_DECLARE(BarsButton)
public:
    std::vector<std::string> seen;
    void setHighlighted(bool h) {
        sendSuper(this, BarsButton::classObject(), sel("setHighlighted:"), h);
        seen.push_back(h ? "highlighted" : "unhighlighted");
    }
    void setSelected(bool s) {
        sendSuper(this, BarsButton::classObject(), sel("setSelected:"), s);
        seen.push_back(s ? "selected" : "unselected");
    }
    void setFrame(CGRect f) {
        sendSuper(this, BarsButton::classObject(), sel("setFrame:"), f);
        seen.push_back("frame " + std::to_string(int(f.size.width)));
    }
};
void BarsButton::registerMethods(ClassBuilder<BarsButton>& b) {
    b.method<&BarsButton::setHighlighted>("setHighlighted:");
    b.method<&BarsButton::setSelected>("setSelected:");
    b.method<&BarsButton::setFrame>("setFrame:");
}
OBJC_CLASS_DEFINE(BarsButton, UIButton)

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        NSRunLoop::mainRunLoop()->useManualClock(100);
        window = UIWindow::create();
        target = make<ActionTarget>();
    }
    void TearDown() override {
        NSRunLoop::mainRunLoop()->advance(5);
        NSRunLoop::mainRunLoop()->useRealClock();
    }
    Strong<UIButton> button(CGRect frame) {
        auto b = UIButton::buttonWithType(UIButtonTypeCustom);
        b->setFrame(frame);
        window->addSubview(b);
        b->addTargetActionForControlEvents(target, sel("down:"), UIControlEventTouchDown);
        b->addTargetActionForControlEvents(target, sel("upInside:"), UIControlEventTouchUpInside);
        b->addTargetActionForControlEvents(target, sel("upOutside:"), UIControlEventTouchUpOutside);
        b->addTargetActionForControlEvents(target, sel("cancel:"), UIControlEventTouchCancel);
        return b;
    }
    Strong<UIWindow> window;
    Strong<ActionTarget> target;
};

} // namespace

TEST_F(Controls, TrackingFollowsTheFingerWithTheSlopAroundTheBounds) {
    auto b = button(CGRectMake(100, 100, 100, 44));
    struct Case {
        const char* what;
        std::vector<CGPoint> moves; // after a touch down at (150, 120)
        CGPoint up;
        std::vector<bool> highlights; // after the down and after each move
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"a tap", {}, {150, 120}, {true}, {"down", "up-inside"}},
        {"within the slop", {{150, 200}}, {150, 200}, {true, true}, {"down", "up-inside"}},
        {"leaves and lifts outside", {{150, 300}}, {150, 300}, {true, false}, {"down", "up-outside"}},
        {"leaves and comes back", {{150, 300}, {150, 130}}, {150, 130}, {true, false, true}, {"down", "up-inside"}},
        {"just past the slop on the left", {{29, 120}}, {29, 120}, {true, false}, {"down", "up-outside"}},
    };
    for (const auto& c : cases) {
        target->log.clear();
        std::vector<bool> highlights;
        window->touchDown(CGPointMake(150, 120), 1);
        highlights.push_back(b->isHighlighted());
        for (CGPoint p : c.moves) {
            window->touchMoved(p);
            highlights.push_back(b->isHighlighted());
        }
        window->touchUp(c.up, 1);
        EXPECT_EQ(highlights, c.highlights) << c.what;
        EXPECT_EQ(target->log, c.log) << c.what;
        EXPECT_FALSE(b->isHighlighted()) << c.what;
        EXPECT_FALSE(b->isTracking()) << c.what;
    }
}

TEST_F(Controls, ActionsGoOutWithTheArityOfTheirSelector) {
    auto b = UIButton::buttonWithType(UIButtonTypeSystem);
    b->setFrame(CGRectMake(0, 100, 100, 40));
    window->addSubview(b);
    b->addTargetActionForControlEvents(target, sel("plain"), UIControlEventTouchUpInside);
    b->addTargetActionForControlEvents(target, sel("withSender:"), UIControlEventTouchUpInside);
    b->addTargetActionForControlEvents(target, sel("withEvent:withEvent:"), UIControlEventTouchUpInside);
    // The same pair twice is kept once.
    b->addTargetActionForControlEvents(target, sel("plain"), UIControlEventTouchUpInside);
    window->sendTouch(CGPointMake(50, 120), 2);
    EXPECT_EQ(target->log, (std::vector<std::string>{"plain", "sender", "event"}));
    EXPECT_EQ(target->lastSender, b.get());
    EXPECT_EQ(target->lastTapCount, 2);

    // Removing by action, then the rest of the target's.
    target->log.clear();
    b->removeTargetActionForControlEvents(target, sel("plain"), UIControlEventTouchUpInside);
    send(b, sel("sendActionsForControlEvents:"), static_cast<unsigned long>(UIControlEventTouchUpInside));
    EXPECT_EQ(target->log, (std::vector<std::string>{"sender", "event"}));
    EXPECT_EQ(target->lastTapCount, -1); // sent outside a touch: an event without touches
    target->log.clear();
    b->removeTargetActionForControlEvents(target, nullptr, UIControlEventAllEvents);
    window->sendTouch(CGPointMake(50, 120), 1);
    EXPECT_TRUE(target->log.empty());

    // A target that has gone is skipped; one that does not respond is reported, not sent.
    b->addTargetActionForControlEvents(target, sel("noSuchAction:"), UIControlEventTouchUpInside);
    {
        auto gone = make<ActionTarget>();
        b->addTargetActionForControlEvents(gone, sel("plain"), UIControlEventTouchUpInside);
    }
    window->sendTouch(CGPointMake(50, 120), 1);
    EXPECT_TRUE(target->log.empty());
}

TEST_F(Controls, DisabledControlsTakeNoTouchesAndStatesPickTheirValues) {
    auto b = button(CGRectMake(0, 0, 200, 50));
    b->setTitleForState(NSString::string("Normal"), UIControlStateNormal);
    b->setTitleForState(NSString::string("Pressed"), UIControlStateHighlighted);
    auto red = UIColor::redColor();
    b->setTitleColorForState(red, UIControlStateSelected);
    struct Case {
        bool highlighted, selected, enabled;
        const char* title;
        bool red;
        unsigned long state;
    };
    const Case cases[] = {
        {false, false, true, "Normal", false, UIControlStateNormal},
        {true, false, true, "Pressed", false, UIControlStateHighlighted},
        {false, true, true, "Normal", true, UIControlStateSelected},
        // Highlighted and selected: the highlighted title, the selected colour.
        {true, true, true, "Pressed", true, UIControlStateHighlighted | UIControlStateSelected},
        {false, false, false, "Normal", false, UIControlStateDisabled},
    };
    for (const auto& c : cases) {
        send(b, sel("setHighlighted:"), c.highlighted);
        send(b, sel("setSelected:"), c.selected);
        send(b, sel("setEnabled:"), c.enabled);
        EXPECT_EQ(b->state(), c.state) << c.title;
        EXPECT_EQ(send<Strong<NSString>>(b, sel("currentTitle"))->str(), c.title);
        EXPECT_EQ(b->titleLabel()->text()->str(), c.title);
        EXPECT_EQ(b->currentTitleColor().get() == red.get(), c.red) << c.title;
        EXPECT_EQ(send<bool>(b, sel("isHighlighted")), c.highlighted);
        EXPECT_EQ(send<bool>(b, sel("isSelected")), c.selected);
        EXPECT_EQ(send<bool>(b, sel("isEnabled")), c.enabled);
    }
    send(b, sel("setHighlighted:"), false);
    send(b, sel("setSelected:"), false);
    // Disabled: no touch down, no action.
    target->log.clear();
    window->sendTouch(CGPointMake(100, 25), 1);
    EXPECT_TRUE(target->log.empty());
    send(b, sel("setEnabled:"), true);
    window->sendTouch(CGPointMake(100, 25), 1);
    EXPECT_EQ(target->log, (std::vector<std::string>{"down", "up-inside"}));
}

TEST_F(Controls, SubclassOverridesSeeEveryStateChangeAndFrame) {
    auto made = send<Strong<Object>>(BarsButton::classObject(), sel("buttonWithType:"), 0L);
    auto b = cast<BarsButton>(made);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->buttonType(), UIButtonTypeCustom);
    b->seen.clear();
    send(b, sel("setFrame:"), CGRectMake(0, 0, 64, 44));
    window->addSubview(b);
    window->sendTouch(CGPointMake(10, 10), 1);
    send(b, sel("setSelected:"), !send<bool>(b, sel("isSelected")));
    EXPECT_EQ(b->seen, (std::vector<std::string>{"frame 64", "highlighted", "unhighlighted", "selected"}));
}

// A drag that a scroll view beneath takes over cancels the button: no touch-up-inside.
TEST_F(Controls, AScrollViewTakingTheTouchCancelsTheButton) {
    auto scroll = UIScrollView::create<UIScrollView>(CGRectMake(0, 0, 320, 400));
    scroll->setContentSize(CGSizeMake(320, 1000));
    window->addSubview(scroll);
    auto b = button(CGRectMake(10, 10, 200, 50));
    scroll->addSubview(b);
    window->sendDrag(CGPointMake(50, 30), CGPointMake(50, 5), 3);
    EXPECT_EQ(target->log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(b->isHighlighted());
    // A tap still works, and the scroll view does not move for it.
    target->log.clear();
    NSRunLoop::mainRunLoop()->advance(2);
    CGPoint offset = scroll->contentOffset();
    window->sendTouch(CGPointMake(50, 30), 1);
    EXPECT_EQ(target->log, (std::vector<std::string>{"down", "up-inside"}));
    EXPECT_EQ(scroll->contentOffset(), offset);
}

TEST_F(Controls, SwitchesKeepTheirSizeToggleOnATapAndStayQuietWhenSetInCode) {
    auto s = UIView::create<UISwitch>(CGRectMake(205, 10, 200, 100));
    EXPECT_EQ(s->frame(), CGRectMake(205, 10, 51, 31));
    send(s, sel("setFrame:"), CGRectMake(10, 20, 5, 5));
    EXPECT_EQ(s->frame(), CGRectMake(10, 20, 51, 31));
    EXPECT_EQ(send<CGSize>(s, sel("sizeThatFits:"), CGSizeMake(0, 0)), CGSizeMake(51, 31));
    window->addSubview(s);
    s->addTargetActionForControlEvents(target, sel("valueChanged:"), UIControlEventValueChanged);

    send(s, sel("setOn:animated:"), true, true);
    send(s, sel("setOn:"), false);
    EXPECT_TRUE(target->log.empty());
    EXPECT_FALSE(send<bool>(s, sel("isOn")));

    // A tap: on at once, the thumb slides over 0.25 s, one value-changed.
    window->sendTouch(CGPointMake(30, 35), 1);
    EXPECT_TRUE(send<bool>(s, sel("isOn")));
    EXPECT_EQ(target->log, (std::vector<std::string>{"value-changed"}));
    EXPECT_EQ(target->lastSender, s.get());
    EXPECT_DOUBLE_EQ(s->presentationThumbFrame().origin.x, 2);
    NSRunLoop::mainRunLoop()->advance(0.125);
    EXPECT_GT(s->presentationThumbFrame().origin.x, 2);
    EXPECT_LT(s->presentationThumbFrame().origin.x, 22);
    EXPECT_GT(s->presentationOnAmount(), 0);
    NSRunLoop::mainRunLoop()->advance(0.13);
    EXPECT_DOUBLE_EQ(s->presentationThumbFrame().origin.x, 22);
    EXPECT_DOUBLE_EQ(s->presentationOnAmount(), 1);

    // Drawn green with the thumb on the right; a touch that leaves does not toggle.
    window->renderFrame();
    Canvas& c = window->canvas();
    auto px = [&](double x, double y) { return c.pixelAt(int(x * 2), int(y * 2)); };
    uint32_t green = px(18, 35);
    EXPECT_GT((green >> 16) & 0xff, 0xc0) << std::hex << green;
    EXPECT_LT((green >> 24) & 0xff, 0x80) << std::hex << green;
    EXPECT_EQ(px(48, 35) >> 8, 0xffffffu) << "the white thumb";
    target->log.clear();
    window->touchDown(CGPointMake(30, 35), 1);
    window->touchUp(CGPointMake(300, 500), 1);
    EXPECT_TRUE(s->isOn());
    EXPECT_TRUE(target->log.empty());
}

TEST_F(Controls, ToolbarItemsSendTheirActionsWithTheItemAsSender) {
    auto bar = UIView::create<UIToolbar>(CGRectMake(0, 100, 320, 44));
    window->addSubview(bar);
    auto refresh = make<UIBarButtonItem>();
    send<Strong<Object>>(refresh, sel("initWithBarButtonSystemItem:target:action:"), 13L, static_cast<Object*>(target.get()),
                         sel("withSender:"));
    auto flexible = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, nullptr);
    auto done = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemDone, target, sel("plain"));
    send(bar, sel("setItems:"), NSArray::arrayWithObjects({refresh, flexible, done}).get());
    bar->layoutIfNeeded();
    auto buttons = bar->itemButtons();
    ASSERT_EQ(buttons.size(), 2u);
    CGRect left = buttons[0]->frame(), right = buttons[1]->frame();
    EXPECT_DOUBLE_EQ(left.origin.x, UIToolbar::kMargin);
    EXPECT_DOUBLE_EQ(right.maxX(), 320 - UIToolbar::kMargin) << "the flexible space takes the rest";
    EXPECT_EQ(send<Strong<NSString>>(buttons[1], sel("text"))->str(), "Done");

    window->sendTouch(CGPointMake(left.minX() + left.size.width / 2, 122), 1);
    EXPECT_EQ(target->log, (std::vector<std::string>{"sender"}));
    EXPECT_EQ(target->lastSender, refresh.get());
    window->sendTouch(CGPointMake(right.minX() + 5, 122), 1);
    EXPECT_EQ(target->log.back(), "plain");
    send(refresh, sel("setEnabled:"), false);
    window->sendTouch(CGPointMake(left.minX() + left.size.width / 2, 122), 1);
    EXPECT_EQ(target->log.size(), 2u);
}

// An empty background image leaves only the items: the white refresh arrow on what lies beneath.
TEST_F(Controls, AnEmptyBackgroundImageMakesTheBarInvisible) {
    auto bar = UIView::create<UIToolbar>(CGRectMake(0, 0, 320, 44));
    window->addSubview(bar);
    auto refresh = UIBarButtonItem::withSystemItem(UIBarButtonSystemItemRefresh, target, sel("plain"));
    bar->setItems(NSArray::arrayWithObjects({refresh}));
    window->renderFrame();
    EXPECT_NE(window->canvas().pixelAt(600, 40), 0x000000ffu) << "the stock bar is drawn";
    send(bar, sel("setBackgroundImage:forToolbarPosition:barMetrics:"), make<UIImage>().get(), 0L, 0L);
    send(bar, sel("setTintColor:"), UIColor::whiteColor().get());
    window->renderFrame();
    Canvas& c = window->canvas();
    EXPECT_EQ(c.pixelAt(600, 40), 0x000000ffu) << "no bar";
    // The arrow: white pixels in the glyph's box, and its middle left open.
    CGRect f = bar->itemButtons()[0]->frame();
    int white = 0;
    for (int y = 11 * 2; y < 33 * 2; ++y)
        for (int x = int(f.minX() * 2); x < int(f.maxX() * 2); ++x)
            if (c.pixelAt(x, y) == 0xffffffffu) ++white;
    EXPECT_GT(white, 60);
    int cx = int((f.minX() + f.size.width / 2) * 2), cy = 23 * 2;
    EXPECT_EQ(c.pixelAt(cx, cy), 0x000000ffu);
}

// The background image of the state, falling back to normal's; the title centred over it
// in the state's colour, whatever font the label is given afterwards.
TEST_F(Controls, ButtonsDrawTheirStatesLook) {
    auto solid = [](uint8_t r, uint8_t g, uint8_t b) {
        return UIImage::imageWithPixels(4, 4, 1, testsupport::solidPixels(4, 4, r, g, b));
    };
    auto b = button(CGRectMake(0, 0, 200, 60));
    b->setBackgroundImageForState(solid(255, 0, 0), UIControlStateNormal);
    b->setBackgroundImageForState(solid(0, 0, 255), UIControlStateSelected);
    b->setTitleForState(NSString::string("WWWW"), UIControlStateNormal);
    b->setTitleColorForState(UIColor::blackColor(), UIControlStateHighlighted);
    b->titleLabel()->setFont(UIFont::boldSystemFontOfSize(30));
    Canvas& c = window->canvas();
    auto count = [&](uint32_t color) {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 400; ++x) n += c.pixelAt(x, y) == color;
        return n;
    };
    window->renderFrame();
    EXPECT_EQ(c.pixelAt(4, 4), 0xff0000ffu);
    int white = count(0xffffffffu);
    EXPECT_GT(white, 400) << "a bold white title";
    int x0 = 400, x1 = 0, y0 = 120, y1 = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x)
            if (c.pixelAt(x, y) == 0xffffffffu) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    EXPECT_NEAR((x0 + x1) / 2.0, 200, 4) << "centred across";
    EXPECT_NEAR((y0 + y1) / 2.0, 60, 6) << "and down";
    window->touchDown(CGPointMake(100, 30), 1);
    window->renderFrame();
    EXPECT_EQ(c.pixelAt(4, 4), 0xff0000ffu) << "highlighted falls back to normal's image";
    EXPECT_EQ(count(0xffffffffu), 0);
    EXPECT_GT(count(0x000000ffu), 400) << "the highlighted title colour";
    window->touchUp(CGPointMake(100, 30), 1);
    send(b, sel("setSelected:"), true);
    window->renderFrame();
    EXPECT_EQ(c.pixelAt(4, 4), 0x0000ffffu);
}
