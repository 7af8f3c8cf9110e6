#include "platform/graphics/UIFont.h"

#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

using objc::Strong;

OBJC_CLASS_DEFINE(UIFont, objc::NSObject)

void UIFont::registerMethods(objc::ClassBuilder<UIFont>& b) {
    b.method<&UIFont::pointSize>("pointSize");
    b.classMethod(
        "fontWithName:size:", +[](objc::Object*, objc::SEL, objc::Object* name, double size) -> Strong<objc::Object> {
            auto* n = objc::cast<NSString>(name);
            return Strong<objc::Object>(UIFont::fontWithName(n ? std::string_view(n->str()) : std::string_view(), size));
        });
    b.classMethod(
        "systemFontOfSize:", +[](objc::Object*, objc::SEL, double size) -> Strong<objc::Object> {
            return Strong<objc::Object>(UIFont::systemFontOfSize(size));
        });
    b.classMethod(
        "boldSystemFontOfSize:", +[](objc::Object*, objc::SEL, double size) -> Strong<objc::Object> {
            return Strong<objc::Object>(UIFont::boldSystemFontOfSize(size));
        });
}

namespace {

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

// Weight named by a style suffix ("UltraLight", "CondensedBold", "LightItalic" ...), lower-cased.
int weightOf(const std::string& style) {
    // The order matters because these are substring tests: "ultralight" also contains "light" and
    // "semibold" contains "bold". Testing the short words first would give 300 instead of 200, and
    // 700 instead of 600.
    if (has(style, "ultralight") || has(style, "extralight")) return 200;
    if (has(style, "thin") || has(style, "hairline")) return 100;
    if (has(style, "semibold") || has(style, "demibold")) return 600;
    if (has(style, "extrabold") || has(style, "ultrabold")) return 800;
    if (has(style, "black") || has(style, "heavy")) return 900;
    if (has(style, "light")) return 300;
    if (has(style, "medium")) return 500;
    if (has(style, "bold")) return 700;
    return 400;
}

const char* pangoWeight(int weight) {
    switch (weight) {
    case 100:
        return "Thin";
    case 200:
        return "Ultra-Light";
    case 300:
        return "Light";
    case 500:
        return "Medium";
    case 600:
        return "Semi-Bold";
    case 700:
        return "Bold";
    case 800:
        return "Ultra-Bold";
    case 900:
        return "Heavy";
    default:
        return "";
    }
}

} // namespace

Strong<UIFont> UIFont::fontWithName(std::string_view name, double size) {
    // Written as !(size > 0) so that NaN is refused along with zero and negatives; infinity needs
    // the separate test.
    if (name.empty() || !(size > 0) || !std::isfinite(size)) return nullptr;
    std::string style;
    // Only the part after the first dash counts: "HelveticaNeue-UltraLight" gives "ultralight" and
    // weight 200. Without a dash the style stays empty and the weight is 400.
    size_t dash = name.find('-');
    if (dash != std::string_view::npos) style.assign(name.substr(dash + 1));
    // The unsigned char parameter matters, since tolower is undefined for negative values other
    // than EOF.
    std::transform(style.begin(), style.end(), style.begin(), [](unsigned char c) { return std::tolower(c); });
    auto f = objc::make<UIFont>();
    f->name_ = std::string(name);
    f->size_ = size;
    f->weight_ = weightOf(style);
    f->italic_ = has(style, "italic") || has(style, "oblique");
    return f;
}

Strong<UIFont> UIFont::systemFontOfSize(double size) { return fontWithName(".SystemFont-Regular", size); }
Strong<UIFont> UIFont::boldSystemFontOfSize(double size) { return fontWithName(".SystemFont-Bold", size); }

Strong<UIFont> UIFont::fontWithSize(double size) const {
    auto f = fontWithName(name_, size);
    if (f) {
        f->weight_ = weight_;
        f->italic_ = italic_;
    }
    return f;
}

std::string UIFont::pangoDescription() const {
    std::string d = family_ + "," + kFallbackFamily + ",";
    const char* w = pangoWeight(weight_);
    if (*w) {
        d += ' ';
        d += w;
    }
    if (italic_) d += " Italic";
    char size[32];
    std::snprintf(size, sizeof size, " %gpx", size_);
    return d + size;
}
