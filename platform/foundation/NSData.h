#pragma once
// An immutable byte buffer, with file and URL loading.
#include "platform/objc/Runtime.h"

#include <span>
#include <string_view>
#include <vector>

class NSURL;

class NSData : public objc::NSObject {
    OBJC_CLASS_DECLARE(NSData)
public:
    NSData() = default;
    explicit NSData(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    static objc::Strong<NSData> data();
    static objc::Strong<NSData> dataWithBytes(const void* bytes, size_t length);
    static objc::Strong<NSData> dataWithBytes(std::vector<unsigned char> bytes);
    static objc::Strong<NSData> dataWithBytes(std::span<const unsigned char> bytes);

    const std::vector<unsigned char>& bytes() const { return bytes_; }
    std::span<const unsigned char> span() const { return bytes_; }
    // Runtime: "length".
    size_t length() const { return bytes_.size(); }
    bool isEqualToData(const NSData* other) const;

    // The content of a regular file at a device path; null for anything else
    // (missing, directory, FIFO, device node, unreadable, or larger than maxBytes,
    // by default fileio::maxDataFileBytes()). Never blocks.
    static objc::Strong<NSData> dataWithContentsOfFile(std::string_view devicePath);
    static objc::Strong<NSData> dataWithContentsOfFile(std::string_view devicePath, size_t maxBytes);
    // Replaces the file at a device path, always atomically (see NSString);
    // false, with the old file untouched, on any failure.
    bool writeToFile(std::string_view devicePath, bool atomically) const;

    // A blocking download through libcurl of an http, https or file URL; null on
    // any failure: a bad URL, another scheme, no connection, an HTTP status of
    // 400 or more, a timeout (PARLUME_DOWNLOAD_TIMEOUT_S) or a body larger than
    // PARLUME_DOWNLOAD_MAX_BYTES. A file URL names a device path. Redirects are
    // followed between http and https, at most 5.
    static objc::Strong<NSData> dataWithContentsOfURL(std::string_view url);
    static objc::Strong<NSData> dataWithContentsOfURL(const NSURL* url);

private:
    std::vector<unsigned char> bytes_;
};
