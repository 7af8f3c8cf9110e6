#pragma once
// What to load: a URL and how long to wait for it.
#include "platform/objc/Runtime.h"

class NSURL;

class NSURLRequest : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSURLRequest)
public:
    NSURLRequest();
    // "requestWithURL:" (class method): the build's timeout; null URL gives a request without one.
    static objc::Strong<NSURLRequest> requestWithURL(NSURL* url);
    // "requestWithURL:cachePolicy:timeoutInterval:" without the cache policy.
    static objc::Strong<NSURLRequest> requestWithURL(NSURL* url, double timeoutInterval);

    // "URL", "timeoutInterval" (seconds, the whole transfer).
    objc::Strong<NSURL> URL() const { return url_; }
    double timeoutInterval() const { return timeout_; }
    // The build's timeout of a web load, in seconds (PARLUME_WEB_TIMEOUT_S).
    static double defaultTimeoutInterval();

protected:
    objc::Strong<NSURL> url_; // what to load, may be null
    double timeout_;          // seconds
};

class NSMutableURLRequest : public NSURLRequest {
    OBJC_CLASS_DECLARE(NSMutableURLRequest)
public:
    NSMutableURLRequest() = default;
    // "requestWithURL:" (class method) of the mutable class.
    static objc::Strong<NSMutableURLRequest> requestWithURL(NSURL* url);
    // "setURL:", "setTimeoutInterval:" (non-positive values are ignored).
    void setURL(NSURL* url) { url_ = url; }
    void setTimeoutInterval(double seconds) {
        if (seconds > 0) timeout_ = seconds;
    }
};
