/*
 * Makes the app's window see-through as launching finishes. The launch callback works on the
 * stored window, so setWindow: has to come before it.
 */
#include "AppDelegate.h"

#include "platform/graphics/UIColor.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

using objc::operator""_sel;

void AppDelegate::registerMethods(objc::ClassBuilder<AppDelegate>& b) {
    b.method<&AppDelegate::window>("window");
    b.method<&AppDelegate::setWindow>("setWindow:");
    b.method<&AppDelegate::applicationDidFinishLaunchingWithOptions>("application:didFinishLaunchingWithOptions:");
}
OBJC_CLASS_DEFINE(AppDelegate, UIResponder)

objc::Strong<UIWindow> AppDelegate::window() { return window_; }
void AppDelegate::setWindow(UIWindow* window) { window_ = window; }

bool AppDelegate::applicationDidFinishLaunchingWithOptions(UIApplication*, objc::Object*) {
    objc::send(window_, "setBackgroundColor:"_sel, UIColor::clearColor());
    // A clear background needs this too: an opaque view tells UIKit that it fills its whole
    // bounds.
    objc::send(window_, "setOpaque:"_sel, false);
    return true;
}
