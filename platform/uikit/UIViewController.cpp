#include "UIViewController.h"

#include "platform/foundation/NSBlock.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <cstdio>
#include <cstring>
#include <vector>

using objc::Strong;
using objc::operator""_sel;

namespace {

// True when o is of the class named name or of a subclass of it.
bool isOfClassNamed(const objc::Object* o, const char* name) {
    // Walks up the superclass chain comparing names, so the caller needs no declaration of the
    // class it asks about.
    for (objc::Class* c = objc::object_getClass(o); c; c = c->superclass)
        if (c->name == name) return true;
    return false;
}

// Index in the window's subviews under the first alert overlay or keyboard, or the end.
long indexBelowOverlays(UIWindow* window) {
    const auto& subs = window->subviews();
    // With subviews {root, panel, alert overlay, keyboard} this gives 2: a view inserted there
    // lands above panel and pushes the overlay to 3.
    for (size_t i = 0; i < subs.size(); ++i)
        if (isOfClassNamed(subs[i].get(), "_UIAlertOverlayView") || isOfClassNamed(subs[i].get(), "UIKeyboard"))
            return static_cast<long>(i);
    return static_cast<long>(subs.size());
}

// The window a presentation goes into: the presenter's own, else the key window.
UIWindow* windowFor(UIViewController* presenter) {
    // Uses viewIfLoaded because asking for the view would load it just to find a window. The
    // result can still be null, which callers handle.
    if (auto v = presenter->viewIfLoaded())
        if (UIWindow* w = v->window()) return w;
    return UIWindow::keyWindow();
}

CGRect screenBounds(UIWindow* window) { return window ? window->bounds() : UIScreen::mainScreen()->bounds(); }

} // namespace

void UIViewController::registerMethods(objc::ClassBuilder<UIViewController>& b) {
    b.method<&UIViewController::init>("init");
    b.method<&UIViewController::view>("view");
    b.method<&UIViewController::setView>("setView:");
    b.method<&UIViewController::isViewLoaded>("isViewLoaded");
    b.method<&UIViewController::viewIfLoaded>("viewIfLoaded");
    b.method<&UIViewController::loadView>("loadView");
    b.method<&UIViewController::viewDidLoad>("viewDidLoad");
    b.method<&UIViewController::viewWillAppear>("viewWillAppear:");
    b.method<&UIViewController::viewDidAppear>("viewDidAppear:");
    b.method<&UIViewController::viewWillDisappear>("viewWillDisappear:");
    b.method<&UIViewController::viewDidDisappear>("viewDidDisappear:");
    b.method<&UIViewController::didReceiveMemoryWarning>("didReceiveMemoryWarning");
    b.method<&UIViewController::presentViewControllerAnimatedCompletion>("presentViewController:animated:completion:");
    b.method<&UIViewController::dismissViewControllerAnimatedCompletion>("dismissViewControllerAnimated:completion:");
    b.method<&UIViewController::presentedViewController>("presentedViewController");
    b.method<&UIViewController::presentingViewController>("presentingViewController");
    b.method<&UIViewController::storyboard>("storyboard");
    b.method<&UIViewController::performSegueWithIdentifierSender>("performSegueWithIdentifier:sender:");
    b.method<&UIViewController::prepareForSegueSender>("prepareForSegue:sender:");
}
OBJC_CLASS_DEFINE(UIViewController, UIResponder)

UIViewController::UIViewController() = default;
UIViewController::~UIViewController() = default;

Strong<objc::Object> UIViewController::init() { return Strong<objc::Object>(this); }

Strong<UIView> UIViewController::view() {
    // While loading, a nested call returns whatever view_ holds, null until loadView sets it,
    // instead of starting loadView again.
    if (view_ || loadingView_) return view_;
    loadingView_ = true;
    objc::send(this, "loadView"_sel);
    // Covers an overriding loadView that set no view, so viewDidLoad finds one in place.
    if (!view_) view_ = makeView<UIView>(UIScreen::mainScreen()->bounds());
    objc::send(this, "viewDidLoad"_sel);
    loadingView_ = false;
    return view_;
}

// An overriding loadView can supply its view through this. Called before the first use of view, it
// makes view return early and skip loadView; setting null makes the next use load again.
void UIViewController::setView(UIView* view) { view_ = view; }
bool UIViewController::isViewLoaded() { return view_ != nullptr; }
Strong<UIView> UIViewController::viewIfLoaded() { return view_; }

void UIViewController::loadView() { view_ = makeView<UIView>(UIScreen::mainScreen()->bounds()); }
void UIViewController::viewDidLoad() {}
void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}
void UIViewController::didReceiveMemoryWarning() {}

void UIViewController::presentViewControllerAnimatedCompletion(UIViewController* vc, bool animated, NSBlock* completion) {
    if (!vc) return;
    if (presented_) {
        std::fprintf(stderr, "UIViewController: %s already presents %s; %s is not presented\n",
                     objc::class_getName(objc::object_getClass(this)),
                     objc::class_getName(objc::object_getClass(presented_.get())),
                     objc::class_getName(objc::object_getClass(vc)));
        return;
    }
    if (vc == this || vc->presenting_.get()) {
        std::fprintf(stderr, "UIViewController: %s is already presented\n", objc::class_getName(objc::object_getClass(vc)));
        return;
    }
    UIWindow* window = windowFor(this);
    Strong<UIViewController> keep(vc);
    Strong<UIViewController> self(this);
    Strong<NSBlock> done(completion);
    presented_ = vc;
    vc->presenting_ = objc::Weak<UIViewController>(this);

    Strong<UIView> v = vc->view();
    CGRect target = screenBounds(window);
    CGRect start = target;
    if (animated) start.origin.y += target.size.height;
    UIView::performWithoutAnimation([&] { objc::send(v, "setFrame:"_sel, start); });
    objc::send(vc, "viewWillAppear:"_sel, animated);
    objc::send(this, "viewWillDisappear:"_sel, animated);
    if (window) window->insertSubviewAtIndex(v, indexBelowOverlays(window));

    auto finish = [self, keep, done, animated] {
        objc::send(keep, "viewDidAppear:"_sel, animated);
        objc::send(self, "viewDidDisappear:"_sel, animated);
        NSBlock::invoke(done.get());
    };
    if (!animated) {
        finish();
        return;
    }
    UIView::animateWithDuration(
        kPresentationSeconds, [v, target] { objc::send(v, "setFrame:"_sel, target); }, [finish](bool) { finish(); });
}

void UIViewController::dismissViewControllerAnimatedCompletion(bool animated, NSBlock* completion) {
    // Sent to a controller that presents nothing, the message is for its presenter.
    if (!presented_) {
        // If A presents B and B presents C, a dismissal sent to C passes to B and removes C; sent
        // to B it also removes only C; sent to A it removes both.
        if (auto p = presenting_.lock()) p->dismissViewControllerAnimatedCompletion(animated, completion);
        return;
    }
    // dismissing_ holds until the slide ends; a second request in that time returns without
    // running its own completion.
    if (dismissing_) return;
    finishDismissal(animated, Strong<NSBlock>(completion));
}

void UIViewController::finishDismissal(bool animated, const Strong<NSBlock>& completion) {
    dismissing_ = true;
    Strong<UIViewController> self(this);
    Strong<UIViewController> gone = presented_;
    // Controllers stacked over the one that goes leave with it, without a slide of their own.
    std::vector<Strong<UIViewController>> above;
    for (Strong<UIViewController> c = gone->presented_; c; c = c->presented_) above.push_back(c);
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        Strong<UIViewController> c = *it;
        objc::send(c, "viewWillDisappear:"_sel, false);
        if (c->view_) c->view_->removeFromSuperview();
        objc::send(c, "viewDidDisappear:"_sel, false);
        if (auto p = c->presenting_.lock()) p->presented_ = nullptr;
        c->presenting_.reset();
    }

    objc::send(gone, "viewWillDisappear:"_sel, animated);
    objc::send(this, "viewWillAppear:"_sel, animated);
    auto finish = [self, gone, completion, animated] {
        if (gone->view_) gone->view_->removeFromSuperview();
        objc::send(gone, "viewDidDisappear:"_sel, animated);
        objc::send(self, "viewDidAppear:"_sel, animated);
        gone->presenting_.reset();
        self->presented_ = nullptr;
        self->dismissing_ = false;
        NSBlock::invoke(completion.get());
    };
    Strong<UIView> v = gone->view_;
    if (!animated || !v) {
        finish();
        return;
    }
    CGRect target = v->frame();
    target.origin.y = screenBounds(v->window()).size.height;
    UIView::animateWithDuration(
        kPresentationSeconds, [v, target] { objc::send(v, "setFrame:"_sel, target); }, [finish](bool) { finish(); });
}

Strong<UIViewController> UIViewController::presentedViewController() { return presented_; }
// Gives null when nothing presents this controller or the presenter no longer exists.
Strong<UIViewController> UIViewController::presentingViewController() { return presenting_.lock(); }

void UIViewController::presentViewController(UIViewController* vc, bool animated, std::function<void()> completion) {
    Strong<NSBlock> b = NSBlock::make<>(std::move(completion));
    objc::send(this, "presentViewController:animated:completion:"_sel, vc, animated, b.get());
}

void UIViewController::dismissViewController(bool animated, std::function<void()> completion) {
    Strong<NSBlock> b = NSBlock::make<>(std::move(completion));
    objc::send(this, "dismissViewControllerAnimated:completion:"_sel, animated, b.get());
}

Strong<UIStoryboard> UIViewController::storyboard() { return storyboard_; }

void UIViewController::setStoryboardScene(UIStoryboard* storyboard, std::string scene) {
    storyboard_ = storyboard;
    scene_ = std::move(scene);
}

void UIViewController::performSegueWithIdentifierSender(NSString* identifier, objc::Object* sender) {
    std::string_view id = identifier ? std::string_view(identifier->str()) : std::string_view();
    const StoryboardDescription::Segue* desc = storyboard_ ? storyboard_->findSegue(scene_, id) : nullptr;
    if (!desc) {
        std::fprintf(stderr, "UIViewController: %s has no segue with identifier \"%.*s\"%s\n",
                     objc::class_getName(objc::object_getClass(this)), static_cast<int>(id.size()), id.data(),
                     storyboard_ ? "" : " (it was not made by a storyboard)");
        return;
    }
    Strong<UIViewController> self(this);
    Strong<UIStoryboardSegue> segue = storyboard_->makeSegue(*desc, this);
    if (!segue) return;
    objc::send(this, "prepareForSegue:sender:"_sel, segue.get(), sender);
    objc::send(segue, "perform"_sel);
}

void UIViewController::performSegue(std::string_view identifier, objc::Object* sender) {
    Strong<NSString> s = NSString::string(identifier);
    objc::send(this, "performSegueWithIdentifier:sender:"_sel, s.get(), sender);
}

void UIViewController::prepareForSegueSender(UIStoryboardSegue*, objc::Object*) {}
