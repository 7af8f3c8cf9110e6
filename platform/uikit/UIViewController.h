#pragma once
// A view controller: owns a view made on first use, hears when it comes and goes, and
// presents other controllers modally over the window. Every method below is registered
// under its selector and called through the runtime, so subclasses override them.
//
// Modal presentation: the presented controller's view covers the window (its bounds) and
// goes into the key window below any alert overlay ("_UIAlertOverlayView") or on-screen
// keyboard ("UIKeyboard"); animated, it slides up from the bottom edge over
// kPresentationSeconds and a dismissal slides it back down. Appearance callbacks:
// viewWillAppear:/viewWillDisappear: at the start, viewDidAppear:/viewDidDisappear: and then
// the completion at the end of the slide; without animation all of them run before the call
// returns. The presenting controller's view stays in the window under the presented one.
#include "platform/objc/Runtime.h"
#include "platform/uikit/UIResponder.h"

#include <functional>
#include <string>
#include <string_view>

class NSBlock;
class NSString;
class UIStoryboard;
class UIStoryboardSegue;
class UIView;
class UIWindow;

class UIViewController : public UIResponder {
    OBJC_CLASS_DECLARE(UIViewController)
public:
    static constexpr double kPresentationSeconds = 0.3;

    UIViewController();
    ~UIViewController() override;

    // make<T>() then "init" through the runtime; null when the initialiser gives no T.
    template <class T = UIViewController>
    static objc::Strong<T> create() {
        objc::Strong<T> vc = objc::make<T>();
        return objc::cast<T>(objc::send<objc::Strong<objc::Object>>(vc, objc::sel("init")));
    }

    // "init".
    objc::Strong<objc::Object> init();

    // "view": made on first use by "loadView", then "viewDidLoad" is sent, once.
    objc::Strong<UIView> view();
    // "setView:": a view given by the caller (no viewDidLoad is sent for it).
    void setView(UIView* view);
    // "isViewLoaded", and the view without loading it ("viewIfLoaded").
    bool isViewLoaded();
    objc::Strong<UIView> viewIfLoaded();

    // Overridable lifecycle ("loadView", "viewDidLoad", "viewWillAppear:", "viewDidAppear:",
    // "viewWillDisappear:", "viewDidDisappear:", "didReceiveMemoryWarning"). loadView makes a
    // plain view over the main screen's bounds; the others do nothing.
    void loadView();
    void viewDidLoad();
    void viewWillAppear(bool animated);
    void viewDidAppear(bool animated);
    void viewWillDisappear(bool animated);
    void viewDidDisappear(bool animated);
    void didReceiveMemoryWarning();

    // "presentViewController:animated:completion:" (completion: an NSBlock of no arguments,
    // or null). Refused with a message on standard error when this controller already
    // presents one or vc is already presented.
    void presentViewControllerAnimatedCompletion(UIViewController* vc, bool animated, NSBlock* completion);
    // "dismissViewControllerAnimated:completion:": sent to the presenting controller or to
    // the presented one, dismisses the controller presented by the former (and any that
    // one presents). Nothing happens when nothing is presented or a dismissal is under way.
    void dismissViewControllerAnimatedCompletion(bool animated, NSBlock* completion);
    // "presentedViewController", "presentingViewController".
    objc::Strong<UIViewController> presentedViewController();
    objc::Strong<UIViewController> presentingViewController();
    // The same with C++ functions.
    void presentViewController(UIViewController* vc, bool animated, std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});

    // "storyboard": the storyboard that made this controller, or null.
    objc::Strong<UIStoryboard> storyboard();
    // "performSegueWithIdentifier:sender:": makes the destination of the storyboard's segue
    // from this controller's scene, builds the segue, sends "prepareForSegue:sender:" to this
    // controller, then "perform" to the segue. An unknown identifier (or a controller not made
    // by a storyboard) prints a message on standard error and does nothing else.
    void performSegueWithIdentifierSender(NSString* identifier, objc::Object* sender);
    void performSegue(std::string_view identifier, objc::Object* sender);
    // "prepareForSegue:sender:": does nothing; subclasses configure the destination here.
    void prepareForSegueSender(UIStoryboardSegue* segue, objc::Object* sender);

    // Set by the storyboard that instantiates the controller.
    void setStoryboardScene(UIStoryboard* storyboard, std::string scene);
    const std::string& storyboardScene() const { return scene_; }

private:
    void finishDismissal(bool animated, const objc::Strong<NSBlock>& completion);

    objc::Strong<UIView> view_;                // the root view, once made or set
    objc::Strong<UIViewController> presented_; // the controller this one presents
    objc::Weak<UIViewController> presenting_;  // the controller presenting this one
    objc::Strong<UIStoryboard> storyboard_;    // the storyboard that made it, or null
    std::string scene_;                        // its scene's storyboard identifier
    bool loadingView_ = false;                 // inside loadView/viewDidLoad
    bool dismissing_ = false;                  // a dismissal of presented_ is under way
};
