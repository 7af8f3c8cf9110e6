#include "NSAttributedString.h"

#include <algorithm>

using objc::Object;
using objc::Strong;

const std::string NSForegroundColorAttributeName = "NSColor";
const std::string NSFontAttributeName = "NSFont";
const std::string NSBackgroundColorAttributeName = "NSBackgroundColor";

OBJC_CLASS_DEFINE(NSAttributedString, objc::NSObject)
OBJC_CLASS_DEFINE(NSMutableAttributedString, NSAttributedString)

namespace {
Strong<Object> stringOf(Object* self, objc::SEL) { return NSString::string(static_cast<NSAttributedString*>(self)->string()); }
Strong<Object> mutableCopyOf(Object* self, objc::SEL) { return static_cast<NSAttributedString*>(self)->mutableCopy(); }
void addAttributeValueRange(Object* self, objc::SEL, Object* name, Object* value, NSRange range) {
    NSString* n = objc::cast<NSString>(name);
    // The value may be null here, which removes the attribute.
    if (n) static_cast<NSMutableAttributedString*>(self)->addAttribute(n->str(), value, range);
}
} // namespace

void NSAttributedString::registerMethods(objc::ClassBuilder<NSAttributedString>& b) {
    b.method<&NSAttributedString::length>("length");
    b.function("string", &stringOf);
    b.function("mutableCopy", &mutableCopyOf);
}

void NSMutableAttributedString::registerMethods(objc::ClassBuilder<NSMutableAttributedString>& b) {
    b.function("addAttribute:value:range:", &addAttributeValueRange);
}

Strong<NSAttributedString> NSAttributedString::make(std::string text, Attributes attributes) {
    auto s = objc::make<NSAttributedString>();
    s->assign(std::move(text), std::move(attributes));
    return s;
}

void NSAttributedString::assign(std::string text, Attributes attributes) {
    text_ = std::move(text);
    length_ = utf16Length(text_);
    runs_.clear();
    // Null values are dropped so that a null from a lookup means the attribute is absent. erase
    // returns the next iterator, which keeps the loop valid.
    for (auto it = attributes.begin(); it != attributes.end();) it = it->second ? std::next(it) : attributes.erase(it);
    if (length_ > 0) runs_.push_back(Run{NSMakeRange(0, length_), std::move(attributes)});
}

void NSAttributedString::copyFrom(const NSAttributedString& other) {
    text_ = other.text_;
    length_ = other.length_;
    runs_ = other.runs_;
}

// The copy has its own runs, so editing it leaves the source alone, but both refer to the same
// value objects.
Strong<NSMutableAttributedString> NSAttributedString::mutableCopy() const {
    auto m = objc::make<NSMutableAttributedString>();
    m->copyFrom(*this);
    return m;
}

NSAttributedString::Attributes NSAttributedString::attributesAtIndex(size_t index, NSRange* effectiveRange) const {
    // Finds the first run that ends beyond index: with runs [0,3) and [3,5), index 3 passes over
    // the first, as 3 < 3 is false, and lands in the second.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](size_t i, const Run& r) { return i < r.range.end(); });
    if (it == runs_.end()) {
        if (effectiveRange) *effectiveRange = NSMakeRange(index, 0);
        return {};
    }
    if (effectiveRange) *effectiveRange = it->range;
    return it->attributes;
}

Strong<Object> NSAttributedString::attribute(const std::string& name, size_t index) const {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), index, [](size_t i, const Run& r) { return i < r.range.end(); });
    if (it == runs_.end()) return nullptr;
    auto a = it->attributes.find(name);
    return a == it->attributes.end() ? nullptr : a->second;
}

std::pair<size_t, size_t> NSAttributedString::byteRange(NSRange range) const {
    size_t start = utf8OffsetOfUtf16Index(text_, range.location);
    // The length is converted from start onwards, and the pair holds start and end, not start and
    // length. In "aéb" the unit range {1, 1} gives {1, 3}, as é takes two bytes.
    size_t end = start + utf8OffsetOfUtf16Index(std::string_view(text_).substr(start), range.length);
    return {start, end};
}

bool NSAttributedString::isEqualToAttributedString(const NSAttributedString* other) const {
    if (!other || other->text_ != text_ || other->runs_.size() != runs_.size()) return false;
    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run& a = runs_[i];
        const Run& b = other->runs_[i];
        if (!(a.range == b.range) || a.attributes.size() != b.attributes.size()) return false;
        // Both maps are sorted by name, so walking them in step pairs equal names, and the size
        // check above keeps ib in bounds. Values are compared by identity: two distinct objects
        // with the same content count as different.
        for (auto ia = a.attributes.begin(), ib = b.attributes.begin(); ia != a.attributes.end(); ++ia, ++ib)
            if (ia->first != ib->first || ia->second.get() != ib->second.get()) return false;
    }
    return true;
}

size_t NSAttributedString::splitAt(size_t i) {
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i, [](size_t x, const Run& r) { return x < r.range.end(); });
    // At the text's end there is nothing to split, and the run count serves as the exclusive bound
    // of a caller's loop.
    if (it == runs_.end()) return runs_.size();
    size_t k = static_cast<size_t>(it - runs_.begin());
    if (it->range.location == i) return k;
    // The tail is built before the head is shortened, since it needs the old end: splitting [0,10)
    // at 4 leaves [0,4) and inserts [4,10).
    Run tail{NSMakeRange(i, it->range.end() - i), it->attributes};
    it->range.length = i - it->range.location;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(tail));
    return k + 1;
}

void NSAttributedString::coalesce() {
    // In place: runs move down only where a neighbour merged or an empty one went.
    size_t kept = 0;
    for (size_t i = 0; i < runs_.size(); ++i) {
        Run& r = runs_[i];
        if (r.range.length == 0) continue;
        if (kept > 0) {
            const Attributes& a = runs_[kept - 1].attributes;
            bool same = a.size() == r.attributes.size() &&
                        std::equal(a.begin(), a.end(), r.attributes.begin(), [](const auto& x, const auto& y) {
                            return x.first == y.first && x.second.get() == y.second.get();
                        });
            if (same) {
                runs_[kept - 1].range.length += r.range.length;
                continue;
            }
        }
        if (kept != i) runs_[kept] = std::move(r);
        ++kept;
    }
    runs_.resize(kept);
}

Strong<NSMutableAttributedString> NSMutableAttributedString::make(std::string text, Attributes attributes) {
    auto s = objc::make<NSMutableAttributedString>();
    s->assign(std::move(text), std::move(attributes));
    return s;
}

void NSMutableAttributedString::addAttributes(const Attributes& attributes, NSRange range) {
    if (attributes.empty()) return;
    for (const auto& [name, value] : attributes) setAttribute(name, value.get(), range, false);
    coalesce();
}

void NSMutableAttributedString::addAttribute(const std::string& name, Object* value, NSRange range) {
    setAttribute(name, value, range, true);
}

void NSMutableAttributedString::setAttribute(const std::string& name, Object* value, NSRange range, bool merge) {
    if (range.location >= length_ || range.length == 0) return;
    // The length is capped before the addition so that a huge one cannot overflow: for 10 units,
    // {7, 100} gives min(10, 7 + 10) = 10.
    size_t end = std::min<size_t>(length_, range.location + std::min<size_t>(range.length, length_));
    // The start is split first because a split shifts the indices of later runs; splitting at the
    // end afterwards leaves first valid.
    size_t first = splitAt(range.location);
    size_t last = splitAt(end);
    for (size_t k = first; k < last; ++k) {
        if (value) runs_[k].attributes.insert_or_assign(name, Strong<Object>(value));
        else runs_[k].attributes.erase(name);
    }
    if (merge) coalesce();
}

void NSMutableAttributedString::removeAttribute(const std::string& name, NSRange range) {
    setAttribute(name, nullptr, range, true);
}

void NSMutableAttributedString::appendAttributedString(const NSAttributedString* other) {
    if (!other || other->length() == 0) return;
    // Taken before length_ grows, as the appended runs start there: [0,2) appended to 5 units
    // becomes [5,7).
    size_t offset = length_;
    text_ += other->string();
    length_ += other->length();
    for (Run r : other->runs()) {
        r.range.location += offset;
        runs_.push_back(std::move(r));
    }
    coalesce();
}

void NSMutableAttributedString::setString(std::string text, Attributes attributes) {
    assign(std::move(text), std::move(attributes));
}
