#include "NSString.h"

#include "Device.h"
#include "FileIO.h"

using objc::Strong;

OBJC_CLASS_DEFINE(NSString, objc::NSObject)

void NSString::registerMethods(objc::ClassBuilder<NSString>& b) {
    using Replace = Strong<NSString> (NSString::*)(const NSString*, const NSString*) const;
    b.method<&NSString::length>("length");
    b.method<&NSString::isEqualToString>("isEqualToString:");
    b.method<static_cast<Replace>(&NSString::stringByReplacingOccurrencesOfString)>("stringByReplacingOccurrencesOfString:withString:");
}

// Bytes of the UTF-8 sequence starting at i; a stray or cut-off byte counts alone.
size_t sequenceLength(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return i + len > s.size() ? 1 : len;
}

size_t utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = sequenceLength(s, i);
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

size_t utf8OffsetOfUtf16Index(std::string_view s, size_t index) {
    size_t units = 0, i = 0;
    while (i < s.size() && units < index) {
        size_t len = sequenceLength(s, i);
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return i;
}

NSString::NSString(std::string utf8) : text_(std::move(utf8)), length_(utf16Length(text_)) {}

Strong<NSString> NSString::string(std::string_view utf8) { return objc::make<NSString>(std::string(utf8)); }

bool NSString::isEqualToString(const NSString* other) const { return other && other->text_ == text_; }

bool NSString::isASCII() const {
    for (char c : text_) if (static_cast<unsigned char>(c) > 127) return false;
    return true;
}

Strong<NSString> NSString::stringByReplacingOccurrencesOfString(std::string_view target, std::string_view replacement) const {
    if (target.empty()) return string(text_);
    std::string out;
    out.reserve(text_.size());
    size_t from = 0;
    for (;;) {
        size_t at = text_.find(target, from);
        if (at == std::string::npos) break;
        out.append(text_, from, at - from);
        out.append(replacement);
        from = at + target.size();
    }
    out.append(text_, from, std::string::npos);
    return objc::make<NSString>(std::move(out));
}

Strong<NSString> NSString::stringByReplacingOccurrencesOfString(const NSString* target, const NSString* replacement) const {
    if (!target || !replacement) return string(text_);
    return stringByReplacingOccurrencesOfString(std::string_view(target->text_), std::string_view(replacement->text_));
}

Strong<NSString> NSString::substringFromIndex(size_t index) const {
    return string(std::string_view(text_).substr(utf8OffsetOfUtf16Index(text_, index)));
}

Strong<NSString> NSString::stringWithContentsOfFile(std::string_view devicePath) {
    device::Location at(devicePath);
    auto text = fileio::readRegularFileTextAt(at.dir(), at.path(), fileio::maxTextFileBytes());
    if (!text) return nullptr;
    for (char c : *text) if (static_cast<unsigned char>(c) > 127) return nullptr;
    return objc::make<NSString>(std::move(*text));
}

bool NSString::writeToFile(std::string_view devicePath, bool) const {
    if (!isASCII()) return false;
    device::Location at(devicePath);
    return fileio::writeFileAtomicallyAt(at.dir(), at.path(), std::string_view(text_));
}
