#include "PropertyList.h"

#include "Device.h"
#include "FileIO.h"
#include "NSArray.h"
#include "NSData.h"
#include "NSDictionary.h"
#include "NSNumber.h"
#include "NSString.h"

#include <cstdlib>
#include <cstring>
#include <plist/plist.h>
#include <vector>

using objc::Object;
using objc::Strong;

namespace {

// libplist parses recursively, so nesting is measured before it sees the bytes.

// The deepest nesting of elements in XML text (conservative: any element counts).
// Also false for a NUL character, raw or as a character reference: XML allows
// neither, and libplist aborts on a string holding one.
bool xmlNestingWithin(std::span<const unsigned char> b, int maxDepth) {
    int depth = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        if (b[i] == 0) return false;
        if (b[i] == '&' && i + 1 < b.size() && b[i + 1] == '#') {
            size_t j = i + 2;
            bool hex = j < b.size() && (b[j] == 'x' || b[j] == 'X');
            if (hex) ++j;
            size_t digits = j;
            while (j < b.size() && b[j] == '0') ++j;
            if (j > digits && j < b.size() && b[j] == ';') return false;
            continue;
        }
        if (b[i] != '<') continue;
        if (i + 1 < b.size() && b[i + 1] == '/') {
            --depth;
            continue;
        }
        if (i + 1 < b.size() && (b[i + 1] == '?' || b[i + 1] == '!')) continue;
        size_t j = i + 1;
        while (j < b.size() && b[j] != '>') ++j;
        if (j < b.size() && b[j - 1] == '/') {
            i = j;
            continue;
        }
        if (++depth > maxDepth) return false;
        i = j < b.size() ? j : b.size();
    }
    return true;
}

// Reads n bytes, most significant first: 01 02 gives 258. Callers keep n to at most 8, which fits
// the result.
uint64_t bigEndian(const unsigned char* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The depth of the object graph of a binary property list, walked without
// recursion; false for a malformed layout, a cycle or too deep a graph.
bool binaryNestingWithin(std::span<const unsigned char> b, int maxDepth) {
    if (b.size() < 8 + 32) return false;
    const unsigned char* t = b.data() + b.size() - 32;
    size_t offSize = t[6], refSize = t[7];
    uint64_t count = bigEndian(t + 8, 8), top = bigEndian(t + 16, 8), tableAt = bigEndian(t + 24, 8);
    if (offSize < 1 || offSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count) return false;
    uint64_t limit = b.size() - 32;
    if (tableAt < 8 || tableAt > limit || count > (limit - tableAt) / offSize) return false;

    // The child references of object i: position and number, or false when malformed.
    auto children = [&](uint64_t i, size_t& at, uint64_t& n) -> bool {
        uint64_t off = bigEndian(b.data() + tableAt + i * offSize, offSize);
        if (off < 8 || off >= tableAt) return false;
        unsigned char marker = b[off];
        unsigned type = marker >> 4;
        n = 0;
        at = 0;
        bool container = type == 0xA || type == 0xC || type == 0xD;
        bool text = type == 0x5 || type == 0x6 || type == 0x7;
        if (!container && !text) return true;
        n = marker & 0xF;
        size_t p = off + 1;
        if (n == 0xF) {
            if (p >= tableAt || (b[p] >> 4) != 0x1) return false;
            size_t len = size_t{1} << (b[p] & 0xF);
            if (len > 8 || p + 1 + len > tableAt) return false;
            n = bigEndian(b.data() + p + 1, len);
            p += 1 + len;
        }
        if (text) {
            // libplist aborts on a string holding a NUL character.
            size_t unit = type == 0x6 ? 2 : 1;
            if (n > (tableAt - p) / unit) return false;
            for (uint64_t k = 0; k < n; ++k) {
                bool zero = unit == 1 ? b[p + k] == 0 : (b[p + 2 * k] == 0 && b[p + 2 * k + 1] == 0);
                if (zero) return false;
            }
            n = 0;
            return true;
        }
        if (type == 0xD) {
            if (n > UINT64_MAX / 2) return false;
            n *= 2;
        }
        if (n > (tableAt - p) / refSize) return false;
        at = p;
        return true;
    };

    std::vector<unsigned char> state(count, 0); // 0 new, 1 on the path, 2 done
    std::vector<int> depth(count, 0);
    struct Frame {
        uint64_t obj;
        size_t at;
        uint64_t n, next;
        int deepest;
    };
    std::vector<Frame> stack;
    auto enter = [&](uint64_t i) -> bool {
        Frame f{i, 0, 0, 0, 0};
        if (!children(i, f.at, f.n)) return false;
        state[i] = 1;
        stack.push_back(f);
        return static_cast<int>(stack.size()) <= maxDepth;
    };
    if (!enter(top)) return false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.n) {
            int d = f.deepest + 1;
            state[f.obj] = 2;
            depth[f.obj] = d;
            stack.pop_back();
            if (!stack.empty() && d > stack.back().deepest) stack.back().deepest = d;
            continue;
        }
        uint64_t child = bigEndian(b.data() + f.at + f.next * refSize, refSize);
        ++f.next;
        if (child >= count) return false;
        if (state[child] == 1) return false;
        if (state[child] == 2) {
            if (depth[child] > f.deepest) f.deepest = depth[child];
            if (static_cast<int>(stack.size()) + depth[child] > maxDepth) return false;
            continue;
        }
        if (!enter(child)) return false;
    }
    return true;
}

Strong<Object> convert(plist_t node, int depth) {
    if (!node || depth > kPropertyListMaxDepth) return nullptr;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        auto d = NSMutableDictionary::dictionary();
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            Strong<Object> v = convert(value, depth + 1);
            if (key && v) d->setObject(v, key);
            std::free(key);
        }
        std::free(it);
        return d;
    }
    case PLIST_ARRAY: {
        auto a = NSMutableArray::array();
        uint32_t n = plist_array_get_size(node);
        for (uint32_t i = 0; i < n; ++i) {
            Strong<Object> v = convert(plist_array_get_item(node, i), depth + 1);
            if (v) a->addObject(v);
        }
        return a;
    }
    case PLIST_STRING: {
        uint64_t len = 0;
        const char* s = plist_get_string_ptr(node, &len);
        return s ? Strong<Object>(NSString::string(std::string_view(s, static_cast<size_t>(len)))) : nullptr;
    }
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return NSNumber::numberWithBool(v != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Negative integers arrive as their two's complement.
        return NSNumber::numberWithLong(static_cast<long>(static_cast<int64_t>(v)));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return NSNumber::numberWithDouble(v);
    }
    case PLIST_DATA: {
        char* p = nullptr;
        uint64_t n = 0;
        plist_get_data_val(node, &p, &n);
        auto d = NSData::dataWithBytes(p, p ? static_cast<size_t>(n) : 0);
        std::free(p);
        return d;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Property-list dates count from 2001-01-01.
        return NSNumber::numberWithDouble(978307200.0 + sec + usec * 1e-6);
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return NSNumber::numberWithUnsignedLong(v);
    }
    default:
        return nullptr;
    }
}

} // namespace

std::string propertyListXMLText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out.push_back(c);
        }
    }
    return out;
}

Strong<Object> propertyListFromBytes(std::span<const unsigned char> bytes) {
    // The size limit also makes the narrowing to 32 bits below lossless.
    if (bytes.empty() || bytes.size() > kPropertyListMaxBytes) return nullptr;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    uint32_t n = static_cast<uint32_t>(bytes.size());
    bool binary = bytes.size() >= 8 && std::memcmp(p, "bplist00", 8) == 0;
    // The XML scan also counts elements around the root object, such as the enclosing plist
    // element, so it is allowed two more levels.
    if (binary ? !binaryNestingWithin(bytes, kPropertyListMaxDepth) : !xmlNestingWithin(bytes, kPropertyListMaxDepth + 2))
        return nullptr;
    plist_t root = nullptr;
    if (binary) plist_from_bin(p, n, &root);
    else plist_from_xml(p, n, &root);
    if (!root) return nullptr;
    Strong<Object> out = convert(root, 0);
    // Frees the whole tree, including the child nodes convert() borrowed, so it must come after
    // the conversion.
    plist_free(root);
    return out;
}

Strong<Object> propertyListWithContentsOfFile(std::string_view devicePath) {
    device::Location at(devicePath);
    auto bytes = fileio::readOpenedFile(at.open(fileio::kReadFlags), fileio::maxTextFileBytes());
    if (!bytes) return nullptr;
    return propertyListFromBytes(*bytes);
}
