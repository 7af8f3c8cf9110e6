/*
 * Keeps a per-thread ring of six string objects and searches it by text before making a new one.
 */
#include "extension/SavedText.h"

#include "platform/foundation/NSString.h"

#include <array>

namespace parlume {

objc::Strong<NSString> savedTextObject(std::string_view text) {
    thread_local std::array<objc::Strong<NSString>, 6> made;
    thread_local size_t next = 0;
    for (const objc::Strong<NSString>& s : made)
        if (s && s->str() == text) return s;
    objc::Strong<NSString> s = NSString::string(text);
    // The seventh text made wraps round to slot 0.
    made[next++ % made.size()] = s;
    return s;
}

} // namespace parlume
