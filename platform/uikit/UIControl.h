#pragma once
// A view that turns touches into actions: targets and actions are registered per control
// event and sent through the runtime ("sendAction:to:forEvent:") with the arity the
// action's selector asks for: "act" (nothing), "act:" (the sender), "act:withEvent:"
// (the sender and the UIEvent).
//
// Tracking follows the phone: a touch that begins inside highlights the control and
// sends touch-down; while it moves, the control stays highlighted as long as the finger
// is within kTouchSlop points of the bounds, loses the highlight when it leaves and gets it
// back when it returns; lifting the finger there sends touch-up-inside, farther away
// touch-up-outside. A scroll view above that takes the touch over cancels the tracking
// (touch-cancel, no touch-up). Disabled controls take no touches.
#include "platform/uikit/UIView.h"

#include <vector>

class UIEvent;

enum UIControlEvents : unsigned long {
    UIControlEventTouchDown = 1ul << 0,
    UIControlEventTouchDownRepeat = 1ul << 1,
    UIControlEventTouchDragInside = 1ul << 2,
    UIControlEventTouchDragOutside = 1ul << 3,
    UIControlEventTouchDragEnter = 1ul << 4,
    UIControlEventTouchDragExit = 1ul << 5,
    UIControlEventTouchUpInside = 1ul << 6,
    UIControlEventTouchUpOutside = 1ul << 7,
    UIControlEventTouchCancel = 1ul << 8,
    UIControlEventValueChanged = 1ul << 12,
    UIControlEventEditingDidBegin = 1ul << 16,
    UIControlEventEditingChanged = 1ul << 17,
    UIControlEventEditingDidEnd = 1ul << 18,
    UIControlEventEditingDidEndOnExit = 1ul << 19,
    UIControlEventAllTouchEvents = 0x0FFFul,
    UIControlEventAllEditingEvents = 0xF0000ul,
    UIControlEventAllEvents = 0xFFFFFFFFul,
};

enum UIControlState : unsigned long {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1ul << 0,
    UIControlStateDisabled = 1ul << 1,
    UIControlStateSelected = 1ul << 2,
};

namespace uikit {
// Sends action to target with the arity its selector asks for: nothing, sender, or sender
// and event. A target that does not respond, or whose method is not an action (objects in,
// nothing out), is reported on standard error and skipped; false then.
bool sendAction(objc::SEL action, objc::Object* target, objc::Object* sender, UIEvent* event);
} // namespace uikit

class UIControl : public UIView {
    OBJC_CLASS_DECLARE(UIControl)
public:
    UIControl();
    ~UIControl() override;
    using UIView::create;

    // How far outside its bounds a finger still counts as inside, in points.
    static constexpr double kTouchSlop = 70;

    // "addTarget:action:forControlEvents:": adds the pair for each event in the mask (once
    // per event; the target is not retained). A null target sends the action to the first
    // view up the superview chain that responds to it.
    void addTargetActionForControlEvents(objc::Object* target, objc::SEL action, unsigned long events);
    // "removeTarget:action:forControlEvents:": a null action removes every action of the
    // target for those events; a null target every target's.
    void removeTargetActionForControlEvents(objc::Object* target, objc::SEL action, unsigned long events);
    // "sendActionsForControlEvents:": sends the actions of every event in the mask, in the
    // order they were added, each through "sendAction:to:forEvent:".
    void sendActionsForControlEvents(unsigned long events);
    // "sendAction:to:forEvent:": sends action to target with the selector's arity. A target
    // that does not respond, or whose method does not take objects and return nothing, is
    // reported on standard error and skipped.
    void sendActionToForEvent(objc::SEL action, objc::Object* target, UIEvent* event);
    // "allControlEvents": the union of the events with an action.
    unsigned long allControlEvents();
    // True when some action is registered for an event of the mask.
    bool hasActionsForControlEvents(unsigned long events) const;

    // State ("isEnabled", "setEnabled:", "isSelected", "setSelected:", "isHighlighted",
    // "setHighlighted:", "state", "isTracking", "isTouchInside"). The control changes its
    // own highlight through "setHighlighted:", so subclasses that override it see every change.
    bool isEnabled();
    void setEnabled(bool enabled);
    bool isSelected();
    void setSelected(bool selected);
    bool isHighlighted();
    void setHighlighted(bool highlighted);
    unsigned long state();
    bool isTracking();
    bool isTouchInside();

    // The tracking steps, overridable through the runtime: "beginTrackingWithTouch:withEvent:"
    // (false ends tracking at once), "continueTrackingWithTouch:withEvent:" (false ends it),
    // "endTrackingWithTouch:withEvent:", "cancelTrackingWithEvent:". The defaults do nothing
    // beyond answering true.
    bool beginTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
    bool continueTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
    void endTrackingWithTouchWithEvent(UITouch* touch, UIEvent* event);
    void cancelTrackingWithEvent(UIEvent* event);

    // "hitTest:withEvent:": a disabled control takes no touch.
    objc::Strong<UIView> hitTest(CGPoint p, objc::Object* event);

    void touchesBegan(UITouch& touch) override;
    void touchesMoved(UITouch& touch) override;
    void touchesEnded(UITouch& touch) override;
    void touchesCancelled(UITouch& touch) override;

protected:
    // Runs when enabled, selected or highlighted changed, after the change.
    virtual void stateDidChange() {}
    // The event being delivered while actions are sent from a touch, or null.
    UIEvent* currentEvent() const { return event_.get(); }

private:
    struct Action {
        objc::Weak<objc::Object> target; // receiver, or empty for the superview chain
        bool hasTarget = false;          // a target was given (and may since have gone)
        objc::SEL action = nullptr;      // the selector sent
        unsigned long events = 0;        // one UIControlEvents bit
    };
    bool withinSlop(UITouch& touch);
    void cancelTracking();
    void sendActionsWithEvent(unsigned long events, UIEvent* event);
    objc::Object* actionReceiver(const Action& a);

    std::vector<Action> actions_; // in the order added
    objc::Strong<UIEvent> event_; // the event of the touch being tracked
    bool enabled_ = true;         // takes touches
    bool selected_ = false;       // the caller's on/off state
    bool highlighted_ = false;    // a finger is down inside
    bool tracking_ = false;       // a touch that began inside is followed
    bool touchInside_ = false;    // that touch is within the slop now
};
