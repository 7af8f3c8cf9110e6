#pragma once
// Property lists (XML or binary, through libplist) as platform objects:
// dictionary -> NSMutableDictionary, array -> NSMutableArray, string -> NSString,
// integer, real, boolean -> NSNumber, data -> NSData, date -> NSNumber (seconds
// since 1970), UID -> NSNumber.
#include "platform/objc/Runtime.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Inputs beyond these limits are refused whole.
inline constexpr size_t kPropertyListMaxBytes = 16u << 20;
inline constexpr int kPropertyListMaxDepth = 128;

// Text as the content of an XML property list's <key> or <string>: &, < and > escaped,
// and the control characters XML cannot carry (all but tab and newline) left out.
std::string propertyListXMLText(std::string_view text);

// The object of a property list, or null when the bytes are not one, are too
// large, or nest deeper than kPropertyListMaxDepth.
objc::Strong<objc::Object> propertyListFromBytes(std::span<const unsigned char> bytes);
// The property list in a regular file at a device path, or null.
objc::Strong<objc::Object> propertyListWithContentsOfFile(std::string_view devicePath);
