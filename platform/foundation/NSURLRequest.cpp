/*
 * Makes load requests, plain and mutable, and registers their messages with the runtime. The free
 * functions turn the runtime's untyped objects into NSURL and pass them to the C++ members. A
 * request starts with the build's default timeout from the base constructor, which a positive
 * value can replace.
 */
#include "NSURLRequest.h"

#include "NSURL.h"

#ifndef PARLUME_WEB_TIMEOUT_S
// Seconds; a build that defines the macro itself overrides this value.
#define PARLUME_WEB_TIMEOUT_S 30
#endif

using objc::Strong;

namespace {
Strong<objc::Object> urlOf(objc::Object* self, objc::SEL) { return static_cast<NSURLRequest*>(self)->URL(); }
Strong<objc::Object> requestMessage(objc::Object*, objc::SEL, objc::Object* url) {
    return NSURLRequest::requestWithURL(objc::cast<NSURL>(url));
}
Strong<objc::Object> mutableRequestMessage(objc::Object*, objc::SEL, objc::Object* url) {
    // The mutable class registers its own "requestWithURL:", since the inherited one would make a
    // plain NSURLRequest, on which setURLMessage's cast would be wrong.
    return NSMutableURLRequest::requestWithURL(objc::cast<NSURL>(url));
}
void setURLMessage(objc::Object* self, objc::SEL, objc::Object* url) {
    static_cast<NSMutableURLRequest*>(self)->setURL(objc::cast<NSURL>(url));
}
} // namespace

void NSURLRequest::registerMethods(objc::ClassBuilder<NSURLRequest>& b) {
    b.classMethod("requestWithURL:", &requestMessage);
    b.function("URL", &urlOf);
    b.method<&NSURLRequest::timeoutInterval>("timeoutInterval");
}
OBJC_CLASS_DEFINE(NSURLRequest, objc::NSObject)

void NSMutableURLRequest::registerMethods(objc::ClassBuilder<NSMutableURLRequest>& b) {
    b.classMethod("requestWithURL:", &mutableRequestMessage);
    b.function("setURL:", &setURLMessage);
    b.method<&NSMutableURLRequest::setTimeoutInterval>("setTimeoutInterval:");
}
OBJC_CLASS_DEFINE(NSMutableURLRequest, NSURLRequest)

NSURLRequest::NSURLRequest() : timeout_(defaultTimeoutInterval()) {}

double NSURLRequest::defaultTimeoutInterval() { return PARLUME_WEB_TIMEOUT_S; }

Strong<NSURLRequest> NSURLRequest::requestWithURL(NSURL* url) {
    auto r = objc::make<NSURLRequest>();
    r->url_ = url;
    return r;
}

Strong<NSURLRequest> NSURLRequest::requestWithURL(NSURL* url, double timeoutInterval) {
    auto r = requestWithURL(url);
    // Zero, a negative value or NaN fails the comparison and leaves the default in place.
    if (timeoutInterval > 0) r->timeout_ = timeoutInterval;
    return r;
}

Strong<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(NSURL* url) {
    auto r = objc::make<NSMutableURLRequest>();
    r->url_ = url;
    return r;
}
