#pragma once
// Fonts by the names the system uses, all mapped onto the Inter family with a weight.
// Characters Inter lacks (symbols such as ☹ U+2639 and ☻ U+263B) come from the
// fallback family, DejaVu Sans (Debian's fonts-dejavu-core).
#include "platform/objc/Runtime.h"

#include <string>
#include <string_view>

class UIFont : public objc::NSObject {
    OBJC_CLASS_DECLARE(UIFont)
public:
    UIFont() = default;

    // Any non-empty name: its style suffix chooses the weight ("HelveticaNeue-UltraLight" →
    // Inter ExtraLight, "-Thin" → Thin, "-Light" → Light, "-Medium" → Medium, "-Bold" → Bold,
    // "Italic" anywhere in the style → italic); no suffix gives Regular. Null for an empty
    // name or a size that is not positive.
    static objc::Strong<UIFont> fontWithName(std::string_view name, double size);
    static objc::Strong<UIFont> systemFontOfSize(double size);     // Inter Regular
    static objc::Strong<UIFont> boldSystemFontOfSize(double size); // Inter Bold

    const std::string& fontName() const { return name_; }
    double pointSize() const { return size_; }
    const std::string& familyName() const { return family_; }
    int weight() const { return weight_; } // 100 (Thin) … 900 (Black), 400 Regular
    bool italic() const { return italic_; }
    // The family that covers what Inter does not.
    static constexpr const char* kFallbackFamily = "DejaVu Sans";
    // A Pango font description, e.g. "Inter,DejaVu Sans, Light 16px": the family, then the
    // fallback; the size is in logical points.
    std::string pangoDescription() const;
    objc::Strong<UIFont> fontWithSize(double size) const;

private:
    std::string name_;             // the name asked for
    std::string family_ = "Inter"; // the installed family it maps to
    double size_ = 12;             // logical points
    int weight_ = 400;             // CSS-style weight
    bool italic_ = false;          // slanted style
};
