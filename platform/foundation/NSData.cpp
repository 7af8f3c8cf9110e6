#include "NSData.h"

#include "Device.h"
#include "Download.h"
#include "FileIO.h"
#include "NSString.h"
#include "NSURL.h"

#include <cstring>

using objc::Strong;

OBJC_CLASS_DEFINE(NSData, objc::NSObject)

void NSData::registerMethods(objc::ClassBuilder<NSData>& b) {
    b.method<&NSData::length>("length");
    b.function(
        "writeToFile:atomically:", +[](objc::Object* self, objc::SEL, objc::Object* path, bool atomically) {
            auto* p = objc::cast<NSString>(path);
            return p && static_cast<NSData*>(self)->writeToFile(p->str(), atomically);
        });
    b.classMethod(
        "dataWithContentsOfURL:", +[](objc::Object*, objc::SEL, objc::Object* url) {
            return Strong<objc::Object>(NSData::dataWithContentsOfURL(objc::cast<NSURL>(url)));
        });
}

Strong<NSData> NSData::data() { return objc::make<NSData>(); }

Strong<NSData> NSData::dataWithBytes(const void* bytes, size_t length) {
    // A null pointer or a zero length gives an empty object, not null, and the pointer is then not
    // read.
    if (!bytes || length == 0) return objc::make<NSData>();
    const auto* p = static_cast<const unsigned char*>(bytes);
    return objc::make<NSData>(std::vector<unsigned char>(p, p + length));
}

Strong<NSData> NSData::dataWithBytes(std::vector<unsigned char> bytes) { return objc::make<NSData>(std::move(bytes)); }

Strong<NSData> NSData::dataWithBytes(std::span<const unsigned char> bytes) {
    return objc::make<NSData>(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

bool NSData::isEqualToData(const NSData* other) const { return other && other->bytes_ == bytes_; }

// Passes the default size limit to the overload below, which does the reading.
Strong<NSData> NSData::dataWithContentsOfFile(std::string_view devicePath) {
    return dataWithContentsOfFile(devicePath, fileio::maxDataFileBytes());
}

Strong<NSData> NSData::dataWithContentsOfFile(std::string_view devicePath, size_t maxBytes) {
    device::Location at(devicePath);
    auto bytes = fileio::readOpenedFile(at.open(fileio::kReadFlags), maxBytes);
    if (!bytes) return nullptr;
    return objc::make<NSData>(std::move(*bytes));
}

bool NSData::writeToFile(std::string_view devicePath, bool) const {
    device::Location at(devicePath);
    return fileio::writeFileAtomicallyAt(at.parent(), at.name(), span());
}

Strong<NSData> NSData::dataWithContentsOfURL(std::string_view url) {
    auto body = download::fetch(url);
    if (!body) return nullptr;
    return objc::make<NSData>(std::move(*body));
}

// Null here covers both a null argument and, through the runtime method, an object that is not an
// NSURL.
Strong<NSData> NSData::dataWithContentsOfURL(const NSURL* url) {
    if (!url) return nullptr;
    return dataWithContentsOfURL(url->absoluteString());
}
