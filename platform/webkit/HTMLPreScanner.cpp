#include "HTMLPreScanner.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_set>

namespace {

bool isVoidElement(std::string_view name) {
    static const auto& names = *new std::unordered_set<std::string_view>{"area",  "base",  "br",       "col",   "embed", "hr",
                                                                         "img",   "input", "link",     "meta",  "param", "source",
                                                                         "track", "wbr",   "basefont", "frame", "keygen"};
    return names.count(name) > 0;
}
bool isRawText(std::string_view name) {
    return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp" || name == "iframe" ||
           name == "noembed" || name == "noframes" || name == "plaintext";
}
// Elements that a new one of the same name closes (within their own list or table).
bool closesItsKind(std::string_view name) {
    return name == "p" || name == "li" || name == "dt" || name == "dd" || name == "option" || name == "tr" || name == "td" ||
           name == "th";
}

} // namespace

std::string HTMLPreScanner::lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool HTMLPreScanner::withinBudget(std::string_view html, size_t maxElements, size_t maxWords) {
    size_t elements = 0, words = 0;
    bool inWord = false;
    for (size_t i = 0, n = html.size(); i < n; ++i) {
        char c = html[i];
        if (c == '<' && i + 1 < n && std::isalpha(static_cast<unsigned char>(html[i + 1]))) {
            if (++elements > maxElements) return false;
            size_t end = html.find('>', i);
            if (end == std::string_view::npos) break;
            i = end;
            inWord = false;
            continue;
        }
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!blank && !inWord && ++words > maxWords) return false;
        inWord = !blank;
    }
    return true;
}

// Found before parsing so that the page is built once they are in, as a browser waits for
// them before it paints.
std::vector<std::string> HTMLPreScanner::linkedStyleSheets(std::string_view html) {
    std::vector<std::string> out;
    std::string low = lower(std::string(html.substr(0, std::min<size_t>(html.size(), 1 << 20))));
    for (size_t at = low.find("<link"); at != std::string::npos && out.size() < 16; at = low.find("<link", at + 5)) {
        size_t end = low.find('>', at);
        if (end == std::string::npos) break;
        std::string rel, href;
        size_t k = at + 5;
        while (k < end) {
            while (k < end && (low[k] == ' ' || low[k] == '\t' || low[k] == '\n' || low[k] == '\r' || low[k] == '/')) ++k;
            size_t nameStart = k;
            while (k < end && low[k] != '=' && low[k] != ' ' && low[k] != '\t' && low[k] != '\n') ++k;
            std::string name = low.substr(nameStart, k - nameStart);
            std::string value;
            if (k < end && low[k] == '=') {
                ++k;
                char q = k < end && (low[k] == '"' || low[k] == '\'') ? low[k++] : 0;
                size_t vStart = k;
                while (k < end && (q ? low[k] != q : (low[k] != ' ' && low[k] != '\t' && low[k] != '\n'))) ++k;
                value = std::string(html.substr(vStart, k - vStart));
                if (q && k < end) ++k;
            }
            if (name == "rel") rel = lower(value);
            else if (name == "href") href = value;
            if (k == nameStart) ++k;
        }
        if (rel == "stylesheet" && !href.empty()) out.push_back(href);
    }
    return out;
}

std::string HTMLPreScanner::limitNesting(std::string_view html, size_t maxDepth) {
    std::string out;
    out.reserve(html.size());
    std::vector<std::string> open; // element names, outermost first
    size_t i = 0, n = html.size();
    auto nameAt = [&](size_t p, size_t& end) {
        end = p;
        while (end < n && (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '-' || html[end] == ':')) ++end;
        return lower(std::string(html.substr(p, end - p)));
    };
    // The end of a tag starting at p ('<'): past its '>', minding quoted attribute values.
    auto tagEnd = [&](size_t p) {
        char quote = 0;
        for (size_t k = p + 1; k < n; ++k) {
            char c = html[k];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') quote = c;
            else if (c == '>') return k + 1;
        }
        return n;
    };
    while (i < n) {
        size_t lt = html.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, lt - i));
        i = lt;
        if (html.substr(i, 4) == "<!--") {
            size_t e = html.find("-->", i + 4);
            e = e == std::string_view::npos ? n : e + 3;
            out.append(html.substr(i, e - i));
            i = e;
            continue;
        }
        bool closing = i + 1 < n && html[i + 1] == '/';
        size_t nameEnd;
        std::string name = nameAt(i + (closing ? 2 : 1), nameEnd);
        if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
            // Not a tag ("<!DOCTYPE", "< 3", "<?xml"): copied as it stands.
            size_t e = html[i + 1 < n ? i + 1 : i] == '!' || (i + 1 < n && html[i + 1] == '?') ? tagEnd(i) : i + 1;
            out.append(html.substr(i, e - i));
            i = e;
            continue;
        }
        size_t e = tagEnd(i);
        std::string_view tag = html.substr(i, e - i);
        i = e;
        if (closing) {
            auto it = std::find(open.rbegin(), open.rend(), name);
            if (it != open.rend()) open.erase(std::next(it).base(), open.end());
            out.append(tag);
            continue;
        }
        if (isRawText(name)) {
            // Its content is text up to the matching end tag; no nesting inside.
            size_t endTag = i;
            std::string close = "</" + name;
            for (;;) {
                size_t f = html.find("</", endTag);
                if (f == std::string_view::npos) {
                    endTag = n;
                    break;
                }
                size_t ne;
                if (nameAt(f + 2, ne) == name) {
                    endTag = f;
                    break;
                }
                endTag = f + 2;
            }
            out.append(tag);
            out.append(html.substr(i, endTag - i));
            i = endTag;
            continue;
        }
        bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == '/';
        if (isVoidElement(name) || selfClosing) {
            out.append(tag);
            continue;
        }
        if (closesItsKind(name)) {
            // A new <li> ends the open one nearby, as the parser will.
            for (size_t k = 0; k < 3 && k < open.size(); ++k)
                if (open[open.size() - 1 - k] == name) {
                    open.resize(open.size() - 1 - k);
                    break;
                }
        }
        if (open.size() >= maxDepth) continue; // too deep: the element goes, its content stays
        open.push_back(name);
        out.append(tag);
    }
    return out;
}

namespace {

// Where a comment left open in text starts, or npos when every comment is closed.
size_t openComment(std::string_view text) {
    size_t start = text.find("/*");
    while (start != std::string_view::npos) {
        size_t end = text.find("*/", start + 2);
        if (end == std::string_view::npos) return start;
        start = text.find("/*", end + 2);
    }
    return std::string_view::npos;
}

// Where the next <style> start tag stands in low (a page made small) from pos on, not
// "<styles" nor "<style-x".
size_t findStyleTag(std::string_view low, size_t pos) {
    for (size_t at = low.find("<style", pos); at != std::string_view::npos; at = low.find("<style", at + 6)) {
        char next = at + 6 < low.size() ? low[at + 6] : '>';
        if (next == '>' || next == '/' || std::isspace(static_cast<unsigned char>(next))) return at;
    }
    return std::string_view::npos;
}

} // namespace

// The parser this feeds never returns from a sheet whose comment is left open after other
// text, so no such sheet reaches it.
std::string HTMLPreScanner::closeStyleComments(std::string css) {
    if (openComment(css) != std::string::npos) css += "*/";
    return css;
}

std::string HTMLPreScanner::closeStyleElementComments(std::string_view html) {
    // Tags are found in the page made small, which keeps every offset.
    const std::string low = lower(std::string(html));
    std::string out;
    size_t done = 0;
    for (size_t open = findStyleTag(low, 0); open != std::string::npos;) {
        size_t content = html.find('>', open);
        if (content == std::string_view::npos) break;
        ++content;
        size_t close = low.find("</style", content);
        size_t end = close == std::string_view::npos ? html.size() : close;
        if (openComment(html.substr(content, end - content)) != std::string_view::npos) {
            out.append(html.substr(done, end - done));
            out += "*/";
            done = end;
        }
        if (close == std::string_view::npos) break;
        open = findStyleTag(low, close + 7);
    }
    if (done == 0) return std::string(html);
    out.append(html.substr(done));
    return out;
}
