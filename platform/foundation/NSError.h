#pragma once
// An error: a domain, a code and the description shown to the user.
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class NSString;

// The URL loading system's domain and the codes it reports.
inline constexpr std::string_view NSURLErrorDomain = "NSURLErrorDomain";
enum NSURLErrorCode : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorFileDoesNotExist = -1100,
    NSURLErrorNoPermissionsToReadFile = -1102,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
};

class NSError : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSError)
public:
    NSError() = default;
    // An error with the description given.
    static objc::Strong<NSError> errorWithDomain(std::string_view domain, long code, std::string_view description);
    // An error of NSURLErrorDomain with the phone's wording for the code.
    static objc::Strong<NSError> URLError(long code);
    // The phone's wording of an NSURLErrorDomain code ("The request timed out.").
    static std::string URLErrorDescription(long code);

    // "domain", "code", "localizedDescription".
    objc::Strong<NSString> domain() const;
    long code() const { return code_; }
    objc::Strong<NSString> localizedDescription() const;
    const std::string& description() const { return description_; }

private:
    std::string domain_;      // e.g. NSURLErrorDomain
    long code_ = 0;           // meaning depends on the domain
    std::string description_; // the text shown to the user
};
