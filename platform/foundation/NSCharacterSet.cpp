#include "NSCharacterSet.h"

#include "NSString.h"

using objc::Strong;

void NSCharacterSet::registerMethods(objc::ClassBuilder<NSCharacterSet>& b) {
    b.classMethod(
        "characterSetWithCharactersInString:", +[](objc::Object*, objc::SEL, objc::Object* text) {
            return Strong<objc::Object>(characterSetWithCharactersInString(objc::cast<NSString>(text)));
        });
    b.method<&NSCharacterSet::invertedSet>("invertedSet");
    b.function(
        "characterIsMember:", +[](objc::Object* self, objc::SEL, unsigned c) {
            return static_cast<NSCharacterSet*>(self)->characterIsMember(static_cast<char32_t>(c));
        });
    b.method<&NSCharacterSet::longCharacterIsMember>("longCharacterIsMember:");
}
OBJC_CLASS_DEFINE(NSCharacterSet, objc::NSObject)

NSCharacterSet::~NSCharacterSet() = default;

Strong<NSCharacterSet> NSCharacterSet::characterSetWithCharactersInString(const NSString* text) {
    return withCharacters(text ? std::string_view(text->str()) : std::string_view());
}

Strong<NSCharacterSet> NSCharacterSet::withCharacters(std::string_view s) {
    auto set = objc::make<NSCharacterSet>();
    for (size_t i = 0; i < s.size();) {
        size_t len = utf8OffsetOfUtf16Index(s.substr(i), 1);
        // Zero bytes would leave i where it is and the loop would never end, so the rest of the
        // text is dropped.
        if (len == 0) break;
        set->members_.insert(decodeUtf8(s.substr(i, len)));
        i += len;
    }
    return set;
}

Strong<NSCharacterSet> NSCharacterSet::invertedSet() const {
    auto set = objc::make<NSCharacterSet>();
    set->members_ = members_;
    set->inverted_ = !inverted_;
    return set;
}

// With members a and b and inverted_ true, 'a' gives true != true, so false, and 'z' gives false
// != true, so true.
bool NSCharacterSet::characterIsMember(char32_t c) const { return (members_.count(c) > 0) != inverted_; }
