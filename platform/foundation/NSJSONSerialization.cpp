#include "NSJSONSerialization.h"

#include "NSArray.h"
#include "NSData.h"
#include "NSDictionary.h"
#include "NSNull.h"
#include "NSNumber.h"
#include "NSString.h"

#include <nlohmann/json.hpp>
#include <vector>

using objc::Object;
using objc::Strong;

OBJC_CLASS_DEFINE(NSJSONSerialization, objc::NSObject)

void NSJSONSerialization::registerMethods(objc::ClassBuilder<NSJSONSerialization>& b) {
    // Containers always come out mutable, so the options change nothing; no error object is made.
    b.classMethod(
        "JSONObjectWithData:options:error:",
        +[](objc::Object*, objc::SEL, objc::Object* data, unsigned long, Strong<objc::Object>* error) {
            if (error) *error = nullptr;
            return NSJSONSerialization::JSONObjectWithData(objc::cast<NSData>(data));
        });
}

namespace {

// Builds objects straight from parser events, with an explicit stack, so that
// neither a document tree nor recursion is needed.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Set as soon as the top-level value starts, so it may be half filled if parsing fails later.
    Strong<Object> result;

    bool null() override { return put(NSNull::null()); }
    bool boolean(bool v) override { return put(NSNumber::numberWithBool(v)); }
    bool number_integer(number_integer_t v) override { return put(NSNumber::numberWithLong(static_cast<long>(v))); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v <= static_cast<number_unsigned_t>(INT64_MAX)) return put(NSNumber::numberWithLong(static_cast<long>(v)));
        return put(NSNumber::numberWithUnsignedLong(static_cast<unsigned long>(v)));
    }
    bool number_float(number_float_t v, const string_t&) override { return put(NSNumber::numberWithDouble(v)); }
    bool string(string_t& v) override { return put(objc::make<NSString>(std::move(v))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(NSMutableDictionary::dictionary()); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(NSMutableArray::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Level {
        Strong<Object> container; // NSMutableArray or NSMutableDictionary
        bool isDictionary;        // which one
    };

    bool put(Strong<Object> v) {
        if (stack_.empty()) {
            result = std::move(v);
            return true;
        }
        Level& l = stack_.back();
        if (l.isDictionary) static_cast<NSMutableDictionary*>(l.container.get())->setObject(v, key_);
        else static_cast<NSMutableArray*>(l.container.get())->addObject(v);
        return true;
    }
    bool open(Strong<Object> c) {
        if (static_cast<int>(stack_.size()) >= NSJSONSerialization::kMaxDepth) return false;
        bool dict = objc::cast<NSDictionary>(c.get()) != nullptr;
        if (!put(c)) return false;
        stack_.push_back(Level{std::move(c), dict});
        return true;
    }
    bool close() {
        if (stack_.empty()) return false;
        stack_.pop_back();
        return true;
    }

    std::vector<Level> stack_; // open containers, innermost last
    std::string key_;          // the last key read
};

} // namespace

Strong<Object> NSJSONSerialization::JSONObjectWithBytes(std::span<const unsigned char> bytes) {
    Builder b;
    try {
        bool ok = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &b, nlohmann::json::input_format_t::json, true, false);
        return ok ? b.result : nullptr;
    } catch (const std::exception&) { return nullptr; }
}

Strong<Object> NSJSONSerialization::JSONObjectWithData(const NSData* data) {
    if (!data) return nullptr;
    return JSONObjectWithBytes(data->span());
}
