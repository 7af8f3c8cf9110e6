#include "NSString.h"

#include "Device.h"
#include "FileIO.h"
#include "NSCharacterSet.h"

#include <charconv>
#include <cmath>
#include <limits>

using objc::Strong;

OBJC_CLASS_DEFINE(NSString, objc::NSObject)

void NSString::registerMethods(objc::ClassBuilder<NSString>& b) {
    using Replace = Strong<NSString> (NSString::*)(const NSString*, const NSString*) const;
    b.method<&NSString::length>("length");
    b.method<&NSString::isEqualToString>("isEqualToString:");
    b.method<static_cast<Replace>(&NSString::stringByReplacingOccurrencesOfString)>(
        "stringByReplacingOccurrencesOfString:withString:");
    b.method<&NSString::substringFromIndex>("substringFromIndex:");
    b.method<&NSString::rangeOfCharacterFromSet>("rangeOfCharacterFromSet:");
    b.method<&NSString::floatValue>("floatValue");
    b.method<&NSString::doubleValue>("doubleValue");
    b.method<&NSString::writeToFileAtomicallyEncodingError>("writeToFile:atomically:encoding:error:");
    b.function(
        "writeToFile:atomically:", +[](objc::Object* self, objc::SEL, objc::Object* pathObject, bool atomically) {
            auto* path = objc::cast<NSString>(pathObject);
            return path && static_cast<NSString*>(self)->writeToFile(path->str(), atomically);
        });
    b.classMethod(
        "stringWithContentsOfFile:encoding:error:",
        +[](objc::Object*, objc::SEL, objc::Object* pathObject, unsigned long encoding, Strong<objc::Object>*) {
            auto* path = objc::cast<NSString>(pathObject);
            if (!path) return Strong<objc::Object>();
            return Strong<objc::Object>(stringWithContentsOfFileEncoding(path->str(), encoding));
        });
}

// Bytes of the UTF-8 sequence starting at i; a stray or cut-off byte counts alone.
size_t sequenceLength(std::string_view s, size_t i) {
    // The index must lie inside s. Only the lead byte and the remaining size are examined here;
    // the continuation bytes are left to decodeUtf8().
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    return i + len > s.size() ? 1 : len;
}

char32_t decodeUtf8(std::string_view q) {
    // U+FFFD stands for anything undecodable. The input should be one sequence as measured by
    // sequenceLength(), since the size alone selects the formula below.
    if (q.empty()) return 0xFFFD;
    auto b = [&](size_t i) { return static_cast<unsigned char>(q[i]); };
    unsigned char c = b(0);
    if (q.size() == 1) return c < 0x80 ? c : 0xFFFD;
    for (size_t i = 1; i < q.size(); ++i)
        if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
    if (q.size() == 2) return ((c & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    // The lead byte gives the top four bits and each continuation byte six more: E2 82 AC becomes
    // 0x2000 + 0x80 + 0x2C = 0x20AC.
    if (q.size() == 3) return ((c & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    return ((c & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
}

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t len = sequenceLength(s, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (len == 1 && c >= 0x80) return false;
        char32_t cp = decodeUtf8(s.substr(i, len));
        // A text may really contain U+FFFD, which looks the same as a decoding failure, so its
        // exact three bytes are let through.
        if (cp == 0xFFFD && !(len == 3 && s.substr(i, 3) == "\xEF\xBF\xBD")) return false;
        static const char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects encodings longer than needed (C0 80 decodes to 0, below the two-byte minimum of
        // 0x80), surrogates (ED A0 80 is 0xD800) and values past the end of Unicode (F4 90 80 80
        // is 0x110000).
        if (cp < kMinimum[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        i += len;
    }
    return true;
}

size_t utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        size_t len = sequenceLength(s, i);
        // Code points from 0x10000 up need a surrogate pair in UTF-16, and those are the four-byte
        // ones in UTF-8.
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

size_t utf8OffsetOfUtf16Index(std::string_view s, size_t index) {
    size_t units = 0, i = 0;
    // An index past the end gives s.size(), and one in the middle of a surrogate pair moves past
    // the whole character: index 1 in a text that starts with a four-byte character gives offset
    // 4.
    while (i < s.size() && units < index) {
        size_t len = sequenceLength(s, i);
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return i;
}

// The length is taken from text_ because utf8 has been moved from by then, so text_ must stay
// declared before length_ in the class.
NSString::NSString(std::string utf8) : text_(std::move(utf8)), length_(utf16Length(text_)) {}

NSString::NSString(std::string utf8, size_t utf16Length) : text_(std::move(utf8)), length_(utf16Length) {}

Strong<NSString> NSString::string(std::string_view utf8) { return objc::make<NSString>(std::string(utf8)); }

Strong<NSString> NSString::stringWithLength(std::string utf8, size_t utf16Length) {
    return objc::make<NSString>(std::move(utf8), utf16Length);
}

// Compares bytes without normalizing: an accented letter stored as one code point differs from the
// same letter stored as base plus accent.
bool NSString::isEqualToString(const NSString* other) const { return other && other->text_ == text_; }

bool NSString::isASCII() const {
    for (char c : text_)
        if (static_cast<unsigned char>(c) > 127) return false;
    return true;
}

Strong<NSString> NSString::stringByReplacingOccurrencesOfString(std::string_view target, std::string_view replacement) const {
    // An empty target matches everywhere without moving from forward, so the loop below would
    // never end.
    if (target.empty()) return string(text_);
    std::string out;
    out.reserve(text_.size());
    size_t from = 0;
    for (;;) {
        size_t at = text_.find(target, from);
        if (at == std::string::npos) break;
        out.append(text_, from, at - from);
        out.append(replacement);
        // Searching resumes after the match in the original text, so matches do not overlap and
        // inserted text is not searched again: replacing aa with b in aaa gives ba.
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
    // The offset is never beyond the text's size, so substr cannot throw; an index past the end
    // gives an empty string.
    return string(std::string_view(text_).substr(utf8OffsetOfUtf16Index(text_, index)));
}

NSRange NSString::rangeOfCharacterFromSet(const NSCharacterSet* set) const {
    if (!set) return {NSNotFound, 0};
    size_t units = 0;
    for (size_t i = 0; i < text_.size();) {
        size_t len = sequenceLength(text_, i);
        char32_t c = decodeUtf8(std::string_view(text_).substr(i, len));
        size_t width = len == 4 ? 2 : 1;
        // Both numbers are in UTF-16 units: a match on a four-byte character after one letter
        // gives location 1 and length 2.
        if (set->characterIsMember(c)) return {units, width};
        units += width;
        i += len;
    }
    return {NSNotFound, 0};
}

size_t leadingDecimalNumberLength(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) return 0;
    // An exponent counts only when digits follow it.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t k = j;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        if (k > j) i = k;
    }
    return i;
}

namespace {
// The power of ten of a decimal number's first significant digit (digits, a point, an
// exponent; at least one digit), saturating; 0 for zero.
long decimalExponent(std::string_view n) {
    size_t e = n.find_first_of("eE");
    std::string_view mantissa = n.substr(0, e);
    long exponent = 0;
    if (e != std::string_view::npos) {
        bool minus = e + 1 < n.size() && n[e + 1] == '-';
        for (size_t i = e + 1; i < n.size(); ++i)
            if (n[i] >= '0' && n[i] <= '9') exponent = std::min(exponent * 10 + (n[i] - '0'), 1L << 40);
        if (minus) exponent = -exponent;
    }
    size_t point = mantissa.find('.');
    size_t intDigits = point == std::string_view::npos ? mantissa.size() : point;
    size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    // For 123.4 this is 3 - 0 - 1 = 2. For 0.001 the first nonzero digit is at index 4 and the
    // point at 1, which gives -3.
    long position = first < intDigits ? static_cast<long>(intDigits - first - 1) : -static_cast<long>(first - intDigits);
    return position + exponent;
}

// The leading number in T's precision, rounded once from the decimal text.
template <class T>
T parseLeading(std::string_view s) {
    size_t end = leadingDecimalNumberLength(s);
    // No number reads as 0. This also covers words such as inf and nan, which from_chars would
    // otherwise accept.
    if (end == 0) return 0;
    size_t start = s.find_first_not_of(" \t\n\r\f\v");
    std::string_view number = s.substr(start, end - start);
    bool negative = number.front() == '-';
    // from_chars rejects a leading plus. The minus is taken off too and applied at the end, so
    // that -0 keeps its sign and an overflow gets the right infinity.
    if (number.front() == '+' || negative) number.remove_prefix(1);
    T v = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    (void)p;
    // from_chars reports too large and too small with the same error and leaves v unchanged, so
    // the size of the number decides: 1e400 becomes infinity and 1e-400 becomes 0 as a double.
    if (ec == std::errc::result_out_of_range) v = decimalExponent(number) < 0 ? T(0) : std::numeric_limits<T>::infinity();
    return negative ? -v : v;
}
} // namespace

double leadingDecimalNumber(std::string_view s) { return parseLeading<double>(s); }

double NSString::doubleValue() const { return parseLeading<double>(text_); }
// Parsed directly as a float, because going through double would round twice and could end on a
// neighbouring value.
float NSString::floatValue() const { return parseLeading<float>(text_); }

std::optional<std::string> NSString::asciiContentsOfFile(std::string_view devicePath) {
    device::Location at(devicePath);
    auto text = fileio::readOpenedFileText(at.open(fileio::kReadFlags), fileio::maxTextFileBytes());
    if (!text) return std::nullopt;
    for (char c : *text)
        if (static_cast<unsigned char>(c) > 127) return std::nullopt;
    return text;
}

Strong<NSString> NSString::stringWithContentsOfFile(std::string_view devicePath) {
    std::optional<std::string> text = asciiContentsOfFile(devicePath);
    if (!text) return nullptr;
    return objc::make<NSString>(std::move(*text));
}

bool NSString::writeToFileAtomicallyEncodingError(const NSString* devicePath, bool atomically, unsigned long encoding,
                                                  Strong<objc::Object>*) const {
    if (!devicePath) return false;
    if (encoding == NSASCIIStringEncoding) return writeToFile(devicePath->str(), atomically);
    if (encoding != NSUTF8StringEncoding) return false;
    device::Location at(devicePath->str());
    return fileio::writeFileAtomicallyAt(at.parent(), at.name(), std::string_view(text_));
}

Strong<NSString> NSString::stringWithContentsOfFileEncoding(std::string_view devicePath, unsigned long encoding) {
    if (encoding == NSASCIIStringEncoding) return stringWithContentsOfFile(devicePath);
    if (encoding != NSUTF8StringEncoding) return nullptr;
    device::Location at(devicePath);
    auto text = fileio::readOpenedFileText(at.open(fileio::kReadFlags), fileio::maxTextFileBytes());
    if (!text || !isValidUtf8(*text)) return nullptr;
    return objc::make<NSString>(std::move(*text));
}

bool NSString::writeToFile(std::string_view devicePath, bool) const {
    if (!isASCII()) return false;
    device::Location at(devicePath);
    return fileio::writeFileAtomicallyAt(at.parent(), at.name(), std::string_view(text_));
}
