#include "NotificationMarkup.h"

#include "Utf8.h"

#include <algorithm>
#include <cstdint>

namespace notificationmarkup {

namespace {

// Expects a code point that validCodePoint() accepted. The ranges pick the shortest encoding:
// 0x20AC falls in the third and gives E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool validCodePoint(uint32_t cp) { return cp != 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// An entity at s[i] ('&'): its text and length, or length 0 when it is none.
size_t decodeEntity(std::string_view s, size_t i, std::string& out) {
    size_t semi = s.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) return 0;
    std::string_view name = s.substr(i + 1, semi - i - 1);
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [n, c] : kNamed)
        if (name == n) {
            out.push_back(c);
            return semi - i + 1;
        }
    if (name.size() < 2 || name[0] != '#') return 0;
    bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return 0;
    uint32_t cp = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (hex && c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return 0;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        if (cp > 0x10FFFF) return 0;
    }
    if (!validCodePoint(cp)) return 0;
    appendUtf8(out, cp);
    return semi - i + 1;
}

bool nameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The value of attribute `key` inside a tag's text, entities decoded; empty when absent.
std::string attribute(std::string_view tag, std::string_view key) {
    for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        // The key must follow whitespace, so searching for "alt" passes over "data-alt".
        if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n')) continue;
        size_t p = at + key.size();
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (p >= tag.size() || tag[p] != '=') continue;
        ++p;
        while (p < tag.size() && tag[p] == ' ') ++p;
        if (p >= tag.size()) return {};
        char quote = tag[p];
        size_t end;
        if (quote == '"' || quote == '\'') {
            // p moves past the opening quote here, so both branches leave the value in [p, end).
            end = tag.find(quote, ++p);
            if (end == std::string_view::npos) return {};
        } else {
            end = p;
            while (end < tag.size() && tag[end] != ' ' && tag[end] != '/') ++end;
        }
        std::string raw(tag.substr(p, end - p)), value;
        for (size_t i = 0; i < raw.size(); ++i) {
            size_t n = raw[i] == '&' ? decodeEntity(raw, i, value) : 0;
            // The loop's own ++i steps over the entity's last byte, hence n - 1.
            if (n) i += n - 1;
            else value.push_back(raw[i]);
        }
        return value;
    }
    return {};
}

// A known tag at s[i] ('<'): what it leaves in the text and its length, or 0 when the
// '<' starts no tag of the markup.
size_t readTag(std::string_view s, size_t i, std::string& out) {
    size_t close = s.find('>', i);
    if (close == std::string_view::npos) return 0;
    std::string_view inner = s.substr(i + 1, close - i - 1);
    bool closing = !inner.empty() && inner[0] == '/';
    std::string_view body = closing ? inner.substr(1) : inner;
    size_t n = 0;
    while (n < body.size() && nameChar(body[n])) ++n;
    std::string name;
    for (size_t k = 0; k < n; ++k) name.push_back(static_cast<char>(body[k] | 0x20));
    if (n < body.size() && body[n] != ' ' && body[n] != '/' && body[n] != '\t' && body[n] != '\n') return 0;
    if (name == "b" || name == "i" || name == "u" || name == "a") return close - i + 1;
    if (name == "br") {
        if (!closing) out.push_back('\n');
        return close - i + 1;
    }
    if (name == "img") {
        if (!closing) out += attribute(body, "alt");
        return close - i + 1;
    }
    return 0;
}

} // namespace

std::string bounded(std::string_view text, size_t maxBytes) {
    std::string out;
    out.reserve(std::min(text.size(), maxBytes));
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8::charLength(text, i);
        if (n == 0) {
            // Not UTF-8 (or NUL): a stray byte is replaced, a NUL dropped.
            if (text[i] != '\0') {
                if (out.size() + 3 > maxBytes) break;
                out += "\xEF\xBF\xBD";
            }
            ++i;
            continue;
        }
        if (out.size() + n > maxBytes) break;
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string plainText(std::string_view markup) {
    std::string out;
    // Decoding never makes text longer than its source, except a stray byte's replacement.
    std::string_view source = markup.substr(0, std::min(markup.size(), kMaxTextBytes * 4));
    for (size_t i = 0; i < source.size();) {
        size_t n = 0;
        if (source[i] == '<') n = readTag(source, i, out);
        else if (source[i] == '&') n = decodeEntity(source, i, out);
        if (n == 0) {
            out.push_back(source[i]);
            n = 1;
        }
        i += n;
        if (out.size() > kMaxTextBytes * 2) break;
    }
    return bounded(out);
}

} // namespace notificationmarkup
