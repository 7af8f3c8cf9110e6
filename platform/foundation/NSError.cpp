#include "NSError.h"

#include "NSString.h"

using objc::Strong;

namespace {
Strong<objc::Object> domainOf(objc::Object* self, objc::SEL) { return static_cast<NSError*>(self)->domain(); }
Strong<objc::Object> descriptionOf(objc::Object* self, objc::SEL) { return static_cast<NSError*>(self)->localizedDescription(); }
} // namespace

void NSError::registerMethods(objc::ClassBuilder<NSError>& b) {
    b.function("domain", &domainOf);
    b.method<&NSError::code>("code");
    b.function("localizedDescription", &descriptionOf);
}
OBJC_CLASS_DEFINE(NSError, objc::NSObject)

Strong<NSError> NSError::errorWithDomain(std::string_view domain, long code, std::string_view description) {
    // The fields are private and have no setters, so this static member fills them before handing
    // the object out.
    auto e = objc::make<NSError>();
    e->domain_ = domain;
    e->code_ = code;
    e->description_ = description;
    return e;
}

std::string NSError::URLErrorDescription(long code) {
    switch (code) {
    case NSURLErrorCancelled:
        return "cancelled";
    case NSURLErrorBadURL:
        return "bad URL";
    case NSURLErrorTimedOut:
        return "The request timed out.";
    case NSURLErrorUnsupportedURL:
        return "unsupported URL";
    case NSURLErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects:
        return "too many HTTP redirects";
    case NSURLErrorNotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case NSURLErrorFileDoesNotExist:
        return "The requested URL was not found on this server.";
    case NSURLErrorNoPermissionsToReadFile:
        return "You do not have permission to access the requested resource.";
    case NSURLErrorDataLengthExceedsMaximum:
        return "resource exceeds maximum size";
    case NSURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    default:
        return "unknown error";
    }
}

Strong<NSError> NSError::URLError(long code) { return errorWithDomain(NSURLErrorDomain, code, URLErrorDescription(code)); }

Strong<NSString> NSError::domain() const { return NSString::string(domain_); }
Strong<NSString> NSError::localizedDescription() const { return NSString::string(description_); }
