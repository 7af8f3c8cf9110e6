#include "UIStoryboardSegue.h"

#include "platform/foundation/NSString.h"
#include "platform/uikit/UIViewController.h"

using objc::Strong;
using objc::operator""_sel;

void UIStoryboardSegue::registerMethods(objc::ClassBuilder<UIStoryboardSegue>& b) {
    b.method<&UIStoryboardSegue::initWithIdentifierSourceDestination>("initWithIdentifier:source:destination:");
    b.method<&UIStoryboardSegue::identifier>("identifier");
    b.method<&UIStoryboardSegue::sourceViewController>("sourceViewController");
    b.method<&UIStoryboardSegue::destinationViewController>("destinationViewController");
    b.method<&UIStoryboardSegue::perform>("perform");
}
OBJC_CLASS_DEFINE(UIStoryboardSegue, objc::NSObject)

UIStoryboardSegue::UIStoryboardSegue() = default;
UIStoryboardSegue::~UIStoryboardSegue() = default;

Strong<objc::Object> UIStoryboardSegue::initWithIdentifierSourceDestination(NSString* identifier, UIViewController* source,
                                                                            UIViewController* destination) {
    identifier_ = identifier;
    source_ = source;
    destination_ = destination;
    return Strong<objc::Object>(this);
}

Strong<NSString> UIStoryboardSegue::identifier() { return identifier_; }
Strong<UIViewController> UIStoryboardSegue::sourceViewController() { return source_; }
Strong<UIViewController> UIStoryboardSegue::destinationViewController() { return destination_; }
void UIStoryboardSegue::perform() {}

void UIStoryboardModalSegue::registerMethods(objc::ClassBuilder<UIStoryboardModalSegue>& b) {
    // Registered again under the same selector so that a message reaches this version. The C++
    // method is declared without virtual, so a direct call through a base pointer would run the
    // empty base one.
    b.method<&UIStoryboardModalSegue::perform>("perform");
}
OBJC_CLASS_DEFINE(UIStoryboardModalSegue, UIStoryboardSegue)

void UIStoryboardModalSegue::perform() {
    Strong<UIViewController> src = sourceViewController(), dst = destinationViewController();
    objc::send(src, "presentViewController:animated:completion:"_sel, dst.get(), true, static_cast<objc::Object*>(nullptr));
}
