#include "NSURL.h"

#include "CurlHandles.h"
#include "NSString.h"

#include <cctype>

using objc::Strong;

OBJC_CLASS_DEFINE(NSURL, objc::NSObject)

namespace {

std::string part(const std::string& url, CURLUPart which, unsigned flags) {
    foundation::CurlUrl u(curl_url());
    if (!u) return {};
    std::string out;
    char* v = nullptr;
    if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u.get(), which, &v, flags) == CURLUE_OK && v)
        out = v;
    foundation::CurlString owned(v);
    return out;
}

// "scheme:rest" without an authority ("mailto:a@b", "tel:123"), which libcurl does not parse.
bool isOpaqueURL(const std::string& t) {
    size_t colon = t.find(':');
    if (colon == 0 || colon == std::string::npos || colon + 1 == t.size() || !std::isalpha(static_cast<unsigned char>(t[0])))
        return false;
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    if (t.compare(colon + 1, 2, "//") == 0) return false;
    for (unsigned char c : t)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

Strong<objc::Object> absoluteStringOf(objc::Object* self, objc::SEL) {
    return NSString::string(static_cast<NSURL*>(self)->absoluteString());
}
} // namespace

static Strong<objc::Object> urlWithStringMessage(objc::Object*, objc::SEL, objc::Object* text) {
    auto* s = objc::cast<NSString>(text);
    if (!s) return {};
    return NSURL::URLWithString(s->str());
}

void NSURL::registerMethods(objc::ClassBuilder<NSURL>& b) {
    b.function("absoluteString", &absoluteStringOf);
    b.classMethod("URLWithString:", &urlWithStringMessage);
}

Strong<NSURL> NSURL::URLWithString(std::string_view text) {
    std::string t(text);
    if (t.empty() || t.find('\0') != std::string::npos) return nullptr;
    foundation::CurlUrl u(curl_url());
    if (!u) return nullptr;
    bool ok = curl_url_set(u.get(), CURLUPART_URL, t.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    u.reset();
    if (!ok && !isOpaqueURL(t)) return nullptr;
    auto url = objc::make<NSURL>();
    url->text_ = std::move(t);
    return url;
}

Strong<NSURL> NSURL::fileURLWithPath(std::string_view devicePath) {
    if (devicePath.empty() || devicePath[0] != '/') return nullptr;
    std::string t = "file://";
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : devicePath) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') t += static_cast<char>(c);
        else {
            t += '%';
            t += hex[c >> 4];
            t += hex[c & 15];
        }
    }
    return URLWithString(t);
}

std::string NSURL::scheme() const {
    std::string s = part(text_, CURLUPART_SCHEME, 0);
    // libcurl gives nothing for "MAILTO:a@b"; the text before the colon is taken and lowered to
    // "mailto".
    if (s.empty() && isOpaqueURL(text_)) s = text_.substr(0, text_.find(':'));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string NSURL::host() const { return part(text_, CURLUPART_HOST, 0); }
std::string NSURL::path() const { return part(text_, CURLUPART_PATH, CURLU_URLDECODE); }
