#include "UIControl.h"

#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using objc::Strong;
using objc::operator""_sel;

void UIControl::registerMethods(objc::ClassBuilder<UIControl>& b) {
    b.method<&UIControl::addTargetActionForControlEvents>("addTarget:action:forControlEvents:");
    b.method<&UIControl::removeTargetActionForControlEvents>("removeTarget:action:forControlEvents:");
    b.method<&UIControl::sendActionsForControlEvents>("sendActionsForControlEvents:");
    b.method<&UIControl::sendActionToForEvent>("sendAction:to:forEvent:");
    b.method<&UIControl::allControlEvents>("allControlEvents");
    b.method<&UIControl::isEnabled>("isEnabled");
    b.method<&UIControl::setEnabled>("setEnabled:");
    b.method<&UIControl::isSelected>("isSelected");
    b.method<&UIControl::setSelected>("setSelected:");
    b.method<&UIControl::isHighlighted>("isHighlighted");
    b.method<&UIControl::setHighlighted>("setHighlighted:");
    b.method<&UIControl::state>("state");
    b.method<&UIControl::isTracking>("isTracking");
    b.method<&UIControl::isTouchInside>("isTouchInside");
    b.method<&UIControl::beginTrackingWithTouchWithEvent>("beginTrackingWithTouch:withEvent:");
    b.method<&UIControl::continueTrackingWithTouchWithEvent>("continueTrackingWithTouch:withEvent:");
    b.method<&UIControl::endTrackingWithTouchWithEvent>("endTrackingWithTouch:withEvent:");
    b.method<&UIControl::cancelTrackingWithEvent>("cancelTrackingWithEvent:");
    b.method<&UIControl::hitTest>("hitTest:withEvent:");
}
OBJC_CLASS_DEFINE(UIControl, UIView)

UIControl::UIControl() = default;
UIControl::~UIControl() = default;

// Target and action.

void UIControl::addTargetActionForControlEvents(objc::Object* target, objc::SEL action, unsigned long events) {
    if (!action) return;
    // The mask is split into one entry per bit, so that a single event can be removed later
    // without touching the others. Touch-down with touch-up-inside (0x41) makes two entries, for
    // bits 0 and 6.
    for (unsigned bit = 0; bit < 32; ++bit) {
        unsigned long e = 1ul << bit;
        if (!(events & e)) continue;
        // hasTarget is compared as well because a weak target that has gone also reads as null;
        // without it, such an entry would pass for one with no target and block the new
        // registration.
        bool known = std::any_of(actions_.begin(), actions_.end(), [&](const Action& a) {
            return a.events == e && a.action == action && a.hasTarget == (target != nullptr) && a.target.get() == target;
        });
        if (known) continue;
        Action a;
        a.target.reset(target);
        a.hasTarget = target != nullptr;
        a.action = action;
        a.events = e;
        actions_.push_back(std::move(a));
    }
}

void UIControl::removeTargetActionForControlEvents(objc::Object* target, objc::SEL action, unsigned long events) {
    std::erase_if(actions_, [&](const Action& a) {
        // Each entry holds one event bit, so a match drops the whole entry. One whose target has
        // gone no longer equals any given target, and only a null target removes it.
        return (a.events & events) && (!target || a.target.get() == target) && (!action || a.action == action);
    });
}

unsigned long UIControl::allControlEvents() {
    unsigned long all = 0;
    // Entries whose target has gone still count until they are removed.
    for (const Action& a : actions_) all |= a.events;
    return all;
}

bool UIControl::hasActionsForControlEvents(unsigned long events) const {
    return std::any_of(actions_.begin(), actions_.end(), [events](const Action& a) { return a.events & events; });
}

// An action that calls this during a touch passes on that touch's event.
void UIControl::sendActionsForControlEvents(unsigned long events) { sendActionsWithEvent(events, event_.get()); }

void UIControl::sendActionsWithEvent(unsigned long events, UIEvent* event) {
    Strong<UIControl> keep(this);
    // An action may add or remove actions: send the ones registered now.
    std::vector<std::pair<Strong<objc::Object>, objc::SEL>> due;
    for (const Action& a : actions_) {
        if (!(a.events & events)) continue;
        objc::Object* receiver = actionReceiver(a);
        if (a.hasTarget && !receiver) continue; // the target has gone
        due.emplace_back(Strong<objc::Object>(receiver), a.action);
    }
    for (auto& [receiver, action] : due) objc::send(this, "sendAction:to:forEvent:"_sel, action, receiver.get(), event);
}

objc::Object* UIControl::actionReceiver(const Action& a) {
    if (a.hasTarget) return a.target.get();
    // The search begins with the control itself, so a subclass that responds takes its own
    // untargeted actions.
    for (UIView* v = this; v; v = v->superviewPtr())
        if (objc::respondsToSelector(v, a.action)) return v;
    return nullptr;
}

void UIControl::sendActionToForEvent(objc::SEL action, objc::Object* target, UIEvent* event) {
    Strong<UIControl> keep(this);
    uikit::sendAction(action, target, this, event);
}

bool uikit::sendAction(objc::SEL action, objc::Object* target, objc::Object* sender, UIEvent* event) {
    if (!action || !target) return false;
    objc::Method* m = objc::class_lookupMethod(target->isa, action);
    if (!m) {
        std::fprintf(stderr, "action: %s does not respond to %s; not sent\n", objc::class_getName(target->isa),
                     objc::sel_getName(action));
        return false;
    }
    const char* name = objc::sel_getName(action);
    size_t colons = static_cast<size_t>(std::count(name, name + std::strlen(name), ':'));
    // The encoding starts with the return type v (nothing), then @ and : for the receiver and the
    // selector, then one @ per object argument. "act:withEvent:" has two colons and needs "v@:@@".
    // A method taking a number does not match, and is refused before an object pointer is passed
    // in its place.
    const char* wanted = colons == 0 ? "v@:" : colons == 1 ? "v@:@" : "v@:@@";
    if (colons > 2 || m->types != wanted) {
        std::fprintf(stderr, "action: %s of %s is encoded \"%s\", not as an action; not sent\n", name,
                     objc::class_getName(target->isa), m->types.c_str());
        return false;
    }
    // The action may drop the last reference to either object while it runs.
    Strong<objc::Object> keepTarget(target), keepSender(sender);
    if (colons == 0) objc::send(target, action);
    else if (colons == 1) objc::send(target, action, sender);
    else objc::send(target, action, sender, static_cast<objc::Object*>(event));
    return true;
}

// State.

bool UIControl::isEnabled() { return enabled_; }
void UIControl::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // enabled_ is already false here, so the cancel hook and the touch-cancel actions see a
    // disabled control. stateDidChange follows once the tracking is over.
    if (!enabled && tracking_) cancelTracking();
    stateDidChange();
    setNeedsDisplay();
}

bool UIControl::isSelected() { return selected_; }
void UIControl::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    stateDidChange();
    setNeedsDisplay();
}

bool UIControl::isHighlighted() { return highlighted_; }
void UIControl::setHighlighted(bool highlighted) {
    // A touch lifted outside the slop sends false a second time, after the move that left; this
    // return keeps stateDidChange from running again.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    stateDidChange();
    setNeedsDisplay();
}

unsigned long UIControl::state() {
    // The bits add up: disabled and selected give 2 | 4 = 6. UIButton uses this mask as its lookup
    // key.
    unsigned long s = UIControlStateNormal;
    if (highlighted_) s |= UIControlStateHighlighted;
    if (!enabled_) s |= UIControlStateDisabled;
    if (selected_) s |= UIControlStateSelected;
    return s;
}

bool UIControl::isTracking() { return tracking_; }
bool UIControl::isTouchInside() { return touchInside_; }

bool UIControl::beginTrackingWithTouchWithEvent(UITouch*, UIEvent*) { return true; }
bool UIControl::continueTrackingWithTouchWithEvent(UITouch*, UIEvent*) { return true; }
void UIControl::endTrackingWithTouchWithEvent(UITouch*, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

Strong<UIView> UIControl::hitTest(CGPoint p, objc::Object* event) {
    // The base search is not run, so subviews of a disabled control are not found through it
    // either.
    if (!enabled_) return {};
    return objc::sendSuper<Strong<UIView>>(this, UIControl::classObject(), "hitTest:withEvent:"_sel, p, event);
}

// Tracking.

bool UIControl::withinSlop(UITouch& touch) {
    // Bounds of 100 by 44 at the origin accept x from -70 to about 170 and y from -70 to about
    // 114, in the control's own coordinates.
    CGRect b = bounds();
    CGRect grown{{b.origin.x - kTouchSlop, b.origin.y - kTouchSlop},
                 {b.size.width + 2 * kTouchSlop, b.size.height + 2 * kTouchSlop}};
    return grown.contains(touch.locationInView(this));
}

namespace {
// A scroll view between the control and the window has taken the touch over.
bool scrollViewTookOver(UIView* v) {
    for (UIView* s = v->superviewPtr(); s; s = s->superviewPtr())
        if (auto* sv = objc::cast<UIScrollView>(static_cast<objc::Object*>(s)); sv && sv->isDragging()) return true;
    return false;
}
} // namespace

void UIControl::touchesBegan(UITouch& touch) {
    Strong<UIControl> keep(this);
    // The superviews see the touch too, so a scroll view beneath can take a drag over.
    UIView::touchesBegan(touch);
    if (!enabled_) return;
    event_ = UIEvent::withTouch(&touch);
    Strong<UIEvent> event = event_;
    tracking_ = true;
    touchInside_ = true;
    objc::send(this, "setHighlighted:"_sel, true);
    unsigned long events =
        UIControlEventTouchDown | (touch.tapCount() > 1 ? static_cast<unsigned long>(UIControlEventTouchDownRepeat) : 0ul);
    sendActionsWithEvent(events, event.get());
    if (tracking_ && !objc::send<bool>(this, "beginTrackingWithTouch:withEvent:"_sel, &touch, event.get())) tracking_ = false;
}

void UIControl::touchesMoved(UITouch& touch) {
    Strong<UIControl> keep(this);
    UIView::touchesMoved(touch);
    if (!tracking_) return;
    if (scrollViewTookOver(this)) {
        cancelTracking();
        return;
    }
    Strong<UIEvent> event = event_;
    bool inside = withinSlop(touch);
    bool was = touchInside_;
    touchInside_ = inside;
    if (inside != was) objc::send(this, "setHighlighted:"_sel, inside);
    unsigned long events = inside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (inside && !was) events |= UIControlEventTouchDragEnter;
    if (!inside && was) events |= UIControlEventTouchDragExit;
    sendActionsWithEvent(events, event.get());
    if (tracking_ && !objc::send<bool>(this, "continueTrackingWithTouch:withEvent:"_sel, &touch, event.get())) {
        tracking_ = false;
        objc::send(this, "setHighlighted:"_sel, false);
    }
}

void UIControl::touchesEnded(UITouch& touch) {
    Strong<UIControl> keep(this);
    if (!tracking_) {
        // Not ours (disabled, or a scroll view took it): the superviews end it as they like.
        UIView::touchesEnded(touch);
        event_ = nullptr;
        return;
    }
    // The control used the touch: the superviews only learn that it is gone.
    UIView::touchesCancelled(touch);
    Strong<UIEvent> event = event_;
    // Measured where the finger lifts, not taken from the last move.
    bool inside = withinSlop(touch);
    // Cleared before any hook or action runs, so a touch-up action that disables the control does
    // not set off a touch-cancel as well.
    tracking_ = false;
    touchInside_ = inside;
    objc::send(this, "endTrackingWithTouch:withEvent:"_sel, &touch, event.get());
    // The highlight goes before the touch-up actions, which therefore find the control already
    // released. touchInside_ and event_ stay set until those actions have run.
    objc::send(this, "setHighlighted:"_sel, false);
    sendActionsWithEvent(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event.get());
    touchInside_ = false;
    event_ = nullptr;
}

void UIControl::touchesCancelled(UITouch& touch) {
    Strong<UIControl> keep(this);
    UIView::touchesCancelled(touch);
    // A session already cancelled by a scroll view or by disabling sends no second touch-cancel.
    if (tracking_) cancelTracking();
}

void UIControl::cancelTracking() {
    Strong<UIEvent> event = event_;
    // Cleared first, so that disabling the control from the hook or an action below does not enter
    // this method again.
    tracking_ = false;
    touchInside_ = false;
    objc::send(this, "cancelTrackingWithEvent:"_sel, event.get());
    objc::send(this, "setHighlighted:"_sel, false);
    sendActionsWithEvent(UIControlEventTouchCancel, event.get());
    event_ = nullptr;
}
