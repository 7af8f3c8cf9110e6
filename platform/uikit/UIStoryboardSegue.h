#pragma once
// A transition from one controller to another, made by a storyboard for
// performSegueWithIdentifier:sender:. The base class's "perform" does nothing; the modal
// kind presents the destination modally with animation; custom kinds are subclasses that
// override "perform".
#include "platform/objc/Runtime.h"

class NSString;
class UIViewController;

class UIStoryboardSegue : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIStoryboardSegue)
public:
    UIStoryboardSegue();
    ~UIStoryboardSegue() override;

    // "initWithIdentifier:source:destination:".
    objc::Strong<objc::Object> initWithIdentifierSourceDestination(NSString* identifier, UIViewController* source,
                                                                   UIViewController* destination);
    // "identifier", "sourceViewController", "destinationViewController".
    objc::Strong<NSString> identifier();
    objc::Strong<UIViewController> sourceViewController();
    objc::Strong<UIViewController> destinationViewController();
    // "perform".
    void perform();

private:
    objc::Strong<NSString> identifier_;          // the storyboard's name for it
    objc::Strong<UIViewController> source_;      // the controller it leaves
    objc::Strong<UIViewController> destination_; // the controller it leads to
};

// The "modal" kind: "presentViewController:animated:completion:" with animation.
class UIStoryboardModalSegue : public UIStoryboardSegue {
    OBJC_CLASS_DECLARE(UIStoryboardModalSegue)
public:
    UIStoryboardModalSegue() = default;
    void perform();
};
