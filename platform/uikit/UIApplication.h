#pragma once
// The running app: one shared object with its delegate, the key window and the status
// bar's place; UIApplicationMain starts an app from its bundle's main storyboard.
#include "platform/graphics/Geometry.h"
#include "platform/uikit/UIResponder.h"

class NSString;
class UIWindow;

class UIApplication : public UIResponder {
    OBJC_CLASS_DECLARE(UIApplication)
public:
    // The status bar's height in points; the device draws the bar over apps.
    static constexpr double kStatusBarHeight = 20;

    UIApplication();
    ~UIApplication() override;

    // "sharedApplication" (class-level): the one made by UIApplicationMain, else a plain
    // UIApplication made on first use. Never null.
    static UIApplication* sharedApplication();
    // Makes app the shared application (UIApplicationMain, tests); null forgets it.
    static void setSharedApplication(UIApplication* app);

    // "statusBarFrame": (0, 0, screen width, 20).
    CGRect statusBarFrame();
    // "keyWindow": the key window, or null.
    objc::Strong<UIWindow> keyWindow();
    // "delegate", "setDelegate:". The application keeps its delegate for its whole life.
    objc::Strong<objc::Object> delegate();
    void setDelegate(objc::Object* delegate);

    // What the system does when memory runs low: "applicationDidReceiveMemoryWarning:" to the
    // delegate where it has it, then "didReceiveMemoryWarning" to the key window's root view
    // controller and every controller it presents, bottom to top.
    void sendMemoryWarning();

    // Everything UIApplicationMain does before the run loop: the shared application of the
    // principal class (null: UIApplication), the delegate of the class named delegateClassName
    // (alloc, "init"), the main storyboard named by the main bundle's Info.plist
    // (UIMainStoryboardFile) with its initial controller as root view controller of a new
    // window over the screen (initWithFrame:, given to the delegate by "setWindow:" when it
    // has one, then makeKeyAndVisible), then "application:didFinishLaunchingWithOptions:"
    // and "applicationDidBecomeActive:" to the delegate where it has them. False, with a
    // message on standard error, when a named class is missing or not of the right kind.
    static bool launch(NSString* principalClassName, NSString* delegateClassName);

private:
    objc::Strong<objc::Object> delegate_; // the app delegate
    objc::Strong<UIWindow> window_;       // the window launch made, kept for the app's life
};

// Starts the app (UIApplication::launch) and runs the main run loop until it stops;
// 0 then, 1 when the start failed.
int UIApplicationMain(int argc, char** argv, NSString* principalClassName, NSString* delegateClassName);
