#pragma once
// The app's delegate: holds the window and makes it see-through at launch.
#include "platform/uikit/UIResponder.h"

class UIApplication;
class UIWindow;

class AppDelegate : public UIResponder {
    OBJC_CLASS_DECLARE(AppDelegate)
public:
    // "window", "setWindow:".
    objc::Strong<UIWindow> window();
    void setWindow(UIWindow* window);
    // "application:didFinishLaunchingWithOptions:": a clear, non-opaque window; yes.
    bool applicationDidFinishLaunchingWithOptions(UIApplication* application, objc::Object* options);
    // "applicationWillResignActive:", "applicationDidEnterBackground:",
    // "applicationWillEnterForeground:", "applicationDidBecomeActive:",
    // "applicationWillTerminate:": the app keeps nothing to save or restore, so these do
    // nothing.
    void applicationStateChanged(UIApplication* application);

private:
    objc::Strong<UIWindow> window_; // the app's one window
};
