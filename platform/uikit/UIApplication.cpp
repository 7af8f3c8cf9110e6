#include "UIApplication.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <cstdio>

using objc::Strong;
using objc::operator""_sel;

namespace {
// Returned by reference so that callers can replace the pointer as well as read it. The static is
// built on the first call, whatever the order of initialisation across source files.
Strong<UIApplication>& shared() {
    static Strong<UIApplication> app;
    return app;
}

// A new instance of the class named name, if it is of kind base, made with "init".
Strong<objc::Object> instantiate(std::string_view name, objc::Class* base, const char* role) {
    objc::Class* cls = objc::objc_getClass(name);
    Strong<objc::Object> blank = objc::class_createInstance(cls);
    // The kind is checked before "init" runs, so an unsuitable class never gets to run its
    // initialiser. A null base accepts any class, as for the delegate.
    if (!blank || (base && !objc::isKindOfClass(blank.get(), base))) {
        // The name is a string_view, which need not end in a zero byte, so its length is passed
        // along.
        std::fprintf(stderr, "UIApplicationMain: %s class \"%.*s\" %s\n", role, static_cast<int>(name.size()), name.data(),
                     cls ? "is of the wrong kind" : "does not exist");
        return {};
    }
    // An initialiser may return another object or null, so its result is used and not blank.
    return objc::send<Strong<objc::Object>>(blank, "init"_sel);
}
} // namespace

void UIApplication::registerMethods(objc::ClassBuilder<UIApplication>& b) {
    b.classMethod(
        "sharedApplication", +[](objc::Object*, objc::SEL) { return Strong<objc::Object>(UIApplication::sharedApplication()); });
    b.method<&UIApplication::statusBarFrame>("statusBarFrame");
    b.method<&UIApplication::keyWindow>("keyWindow");
    b.method<&UIApplication::delegate>("delegate");
    b.method<&UIApplication::setDelegate>("setDelegate:");
}
OBJC_CLASS_DEFINE(UIApplication, UIResponder)

UIApplication::UIApplication() = default;
UIApplication::~UIApplication() = default;

UIApplication* UIApplication::sharedApplication() {
    // After setSharedApplication(nullptr) the next call lands here again and makes a new plain
    // application.
    if (!shared()) shared() = objc::make<UIApplication>();
    return shared().get();
}

void UIApplication::setSharedApplication(UIApplication* app) { shared() = app; }

CGRect UIApplication::statusBarFrame() { return {{0, 0}, {UIScreen::mainScreen()->bounds().size.width, kStatusBarHeight}}; }

Strong<UIWindow> UIApplication::keyWindow() { return Strong<UIWindow>(UIWindow::keyWindow()); }
Strong<objc::Object> UIApplication::delegate() { return delegate_; }
void UIApplication::setDelegate(objc::Object* delegate) { delegate_ = delegate; }

void UIApplication::sendMemoryWarning() {
    // Keeps the application alive if the delegate's handler replaces the shared one.
    Strong<UIApplication> self(this);
    if (delegate_ && objc::respondsToSelector(delegate_.get(), "applicationDidReceiveMemoryWarning:"_sel))
        objc::send(delegate_, "applicationDidReceiveMemoryWarning:"_sel, this);
    UIWindow* w = UIWindow::keyWindow();
    // The next controller is read after the current one's handler returns, so one dismissed by
    // that handler may no longer be reached.
    for (Strong<UIViewController> vc = w ? w->rootViewController() : nullptr; vc; vc = vc->presentedViewController())
        objc::send(vc, "didReceiveMemoryWarning"_sel);
}

bool UIApplication::launch(NSString* principalClassName, NSString* delegateClassName) {
    Strong<UIApplication> app;
    if (principalClassName && !principalClassName->str().empty())
        app = objc::cast<UIApplication>(instantiate(principalClassName->str(), UIApplication::classObject(), "principal"));
    else app = objc::make<UIApplication>();
    if (!app) return false;
    setSharedApplication(app);

    Strong<objc::Object> delegate;
    if (delegateClassName && !delegateClassName->str().empty()) {
        delegate = instantiate(delegateClassName->str(), nullptr, "delegate");
        if (!delegate) return false;
        objc::send(app, "setDelegate:"_sel, delegate.get());
    }

    Strong<UIViewController> root;
    auto name = objc::cast<NSString>(NSBundle::mainBundle()->objectForInfoDictionaryKey("UIMainStoryboardFile"));
    if (name) {
        Strong<UIStoryboard> storyboard = UIStoryboard::storyboardWithName(name->str());
        if (storyboard) root = storyboard->instantiateInitialViewController();
    }
    if (name || root) {
        auto window = UIView::create<UIWindow>(UIScreen::mainScreen()->bounds());
        app->window_ = window;
        if (delegate && objc::respondsToSelector(delegate.get(), "setWindow:"_sel))
            objc::send(delegate, "setWindow:"_sel, window.get());
        if (root) objc::send(window, "setRootViewController:"_sel, root.get());
        objc::send(window, "makeKeyAndVisible"_sel);
    }

    if (delegate && objc::respondsToSelector(delegate.get(), "application:didFinishLaunchingWithOptions:"_sel))
        objc::send<bool>(delegate, "application:didFinishLaunchingWithOptions:"_sel, app.get(),
                         static_cast<objc::Object*>(nullptr));
    if (delegate && objc::respondsToSelector(delegate.get(), "applicationDidBecomeActive:"_sel))
        objc::send(delegate, "applicationDidBecomeActive:"_sel, app.get());
    return true;
}

int UIApplicationMain(int, char**, NSString* principalClassName, NSString* delegateClassName) {
    if (!UIApplication::launch(principalClassName, delegateClassName)) return 1;
    NSRunLoop::mainRunLoop()->run();
    return 0;
}
