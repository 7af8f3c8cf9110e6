#include "NSURL.h"

#include "NSString.h"

#include <cctype>
#include <curl/curl.h>

using objc::Strong;

OBJC_CLASS_DEFINE(NSURL, objc::NSObject)

namespace {

std::string part(const std::string& url, CURLUPart which, unsigned flags) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    char* v = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(u, which, &v, flags) == CURLUE_OK && v)
        out = v;
    curl_free(v);
    curl_url_cleanup(u);
    return out;
}

Strong<objc::Object> absoluteStringOf(objc::Object* self, objc::SEL) {
    return NSString::string(static_cast<NSURL*>(self)->absoluteString());
}
} // namespace

void NSURL::registerMethods(objc::ClassBuilder<NSURL>& b) {
    b.function("absoluteString", &absoluteStringOf);
    b.classMethod("URLWithString:", +[](objc::Object*, objc::SEL, objc::Object* text) {
        auto* s = objc::cast<NSString>(text);
        return Strong<objc::Object>(s ? NSURL::URLWithString(s->str()) : nullptr);
    });
}

Strong<NSURL> NSURL::URLWithString(std::string_view text) {
    std::string t(text);
    if (t.empty() || t.find('\0') != std::string::npos) return nullptr;
    CURLU* u = curl_url();
    if (!u) return nullptr;
    bool ok = curl_url_set(u, CURLUPART_URL, t.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    curl_url_cleanup(u);
    if (!ok) return nullptr;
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
        else { t += '%'; t += hex[c >> 4]; t += hex[c & 15]; }
    }
    return URLWithString(t);
}

std::string NSURL::scheme() const {
    std::string s = part(text_, CURLUPART_SCHEME, 0);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string NSURL::host() const { return part(text_, CURLUPART_HOST, 0); }
std::string NSURL::path() const { return part(text_, CURLUPART_PATH, CURLU_URLDECODE); }
