#pragma once
// A URL, checked when made (libcurl's parser).
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class NSURL : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSURL)
public:
    NSURL() = default;
    // Null for text that is not an absolute URL with a scheme.
    static objc::Strong<NSURL> URLWithString(std::string_view text);
    // A file URL of an absolute device path.
    static objc::Strong<NSURL> fileURLWithPath(std::string_view devicePath);

    const std::string& absoluteString() const { return text_; }
    std::string scheme() const; // lower case
    std::string host() const;   // empty when none
    std::string path() const;   // percent-decoded
    bool isFileURL() const { return scheme() == "file"; }

private:
    std::string text_; // as given (after the check)
};
