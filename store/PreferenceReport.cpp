#include "store/PreferenceReport.h"

#include "store/ColorText.h"
#include "store/ColorValues.h"
#include "store/StyleDecisions.h"

#include "platform/foundation/NSData.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"

#include <array>
#include <cstdio>

namespace store {

namespace {

constexpr std::array<PreferenceInfo, 18> kInfos{{
    {kBannerColour, FileKind::HexColor, "banner background colour", nullptr},
    {kBannerColourAlpha, FileKind::Alpha, "banner tint alpha", nullptr},
    {kBannerTextColour, FileKind::HexColor, "banner text colour", nullptr},
    {kBannerImage, FileKind::Picture, "banner background picture", nullptr},
    {kBannerAutoColor, FileKind::Marker, "banner in the app icon's colour", "Auto Color"},
    {kUnicornEffect, FileKind::Marker, "banner in changing random colours", "Unicorn"},
    {kLockScreenColour, FileKind::HexColor, "lock-screen cell colour", nullptr},
    {kLockScreenColourAlpha, FileKind::Alpha, "lock-screen tint alpha", nullptr},
    {kLockScreenTextColour, FileKind::HexColor, "lock-screen text colour", nullptr},
    {kLockScreenImage, FileKind::Picture, "lock-screen background picture", nullptr},
    {kLockScreenAutoColor, FileKind::Marker, "lock-screen cells in the app icon's colour", "Auto Color"},
    {kLockScreenUnicornEffect, FileKind::Marker, "lock-screen cells in random colours", "Unicorn"},
    {kNotificationUnicornEffect, FileKind::Marker, "Notification Centre headers in random colours", "Unicorn Effect"},
    {kNotificationAutoColor, FileKind::Marker, "Notification Centre headers in the app icon's colour", "Auto Colour"},
    {kNotificationGlow, FileKind::Marker, "Notification Centre header glow", "Glow"},
    {kNotificationTodayView, FileKind::Marker, "Notification Centre styles the Today view too", "Today View"},
    {kSpeechToggle, FileKind::Marker, "speak new notifications", "Rip"},
    {kSpeechText, FileKind::Template, "spoken sentence template", nullptr},
}};

// Longest stretch of a value shown before it is cut.
constexpr size_t kShownBytes = 120;

std::string name(const char* path) { return std::string(fileName(path)); }

// Plain range tests do not depend on the locale and are defined for a negative char, which
// isxdigit is not.
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isAscii(std::string_view s) {
    // Without the cast, a byte such as 0xe9 would be negative where char is signed and would pass
    // as ASCII. An empty text passes.
    for (char c : s)
        if (static_cast<unsigned char>(c) > 0x7f) return false;
    return true;
}

std::string hexByte(unsigned char c) {
    char buf[8];
    // Taking the byte unsigned keeps the result at two digits: 0xe9 gives \xe9, where a negative
    // char would widen to \xffffffe9.
    std::snprintf(buf, sizeof buf, "\\x%02x", c);
    return buf;
}

std::string number(double v) {
    char buf[32];
    // %g keeps six significant digits, which hides the float rounding of an alpha: 0.6f is about
    // 0.60000002 as a double and prints as 0.6.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Why a stored colour text does not parse; empty when it does.
std::string colorProblem(std::string_view text) {
    if (parseHexColor(text)) return {};
    if (!text.empty() && text.front() == '#') return "no # is allowed before the six hex digits";
    if (text.size() != 6) {
        std::string why = std::to_string(text.size()) + " characters where a colour is exactly six hex digits";
        if (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            why += ", the last one a line break (echo adds one: use printf or devicectl prefs set)";
        return why;
    }
    for (size_t i = 0; i < text.size(); ++i)
        if (!isHexDigit(text[i]))
            return quotedBytes(text.substr(i, 1)) + " at position " + std::to_string(i + 1) + " is not a hex digit";
    return "does not parse";
}

// Why an alpha text is not what the page accepts (a number from 0 to 1 and nothing else);
// of a stored file (stored), also what the extension makes of it.
std::string alphaProblem(std::string_view text, bool stored) {
    size_t n = alphaPrefixLength(text);
    if (n == 0) return "no number at the start: the alpha reads as 0";
    if (text.front() == ' ' || text.front() == '\t' || text.front() == '\n') return "white space before the number";
    if (n < text.size()) {
        std::string rest = quotedBytes(text.substr(n));
        bool lineBreak = text.substr(n) == "\n" || text.substr(n) == "\r\n";
        return "text after the number: " + rest +
               (lineBreak ? " (echo adds a line break: use printf or devicectl prefs set)" : "");
    }
    float a = alphaFromText(text);
    if (!(a >= 0 && a <= 1)) return number(a) + " is outside 0 to 1" + (stored ? " (used as it stands)" : "");
    return {};
}

std::string alphaAsRead(std::string_view text) { return number(alphaFromText(text)); }

// The first present file of those that come before self; empty when none does.
std::string firstOf(const PreferenceStore& s, std::initializer_list<const char*> paths, std::string_view self) {
    for (const char* p : paths) {
        // Reaching self ends the search before its own presence is tested. The comparison is by
        // characters, since one side is a string_view, not by address.
        if (p == self) return {};
        if (s.isPresent(p)) return name(p);
    }
    return {};
}

// What a colour, picture or auto-colour file of a surface does, given the ones before it.
std::string tintEffect(const PreferenceStore& s, const PreferenceInfo& info, const PreferenceState& st, bool banner) {
    const char* views = banner ? "banners" : "lock-screen cells";
    const char* unicorn = banner ? kUnicornEffect : kLockScreenUnicornEffect;
    const char* image = banner ? kBannerImage : kLockScreenImage;
    const char* color = banner ? kBannerColour : kLockScreenColour;
    const char* autoColor = banner ? kBannerAutoColor : kLockScreenAutoColor;
    std::string first = firstOf(s, {unicorn, image, color, autoColor}, info.path);
    std::string_view path = info.path;
    if (!st.present) {
        if (path == image) return "no picture background";
        if (path == color) return "no colour background";
        return "off";
    }
    if (!first.empty()) return std::string("not used: ") + first + " comes first";
    if (path == unicorn)
        return banner ? "banners change to a random colour every 0.1 s" : "each lock-screen cell gets its own random colour";
    if (path == image) {
        objc::Strong<UIImage> picture = s.readPicture(info.path);
        if (!picture) return std::string(views) + " get a black tint: the picture does not decode";
        std::optional<std::string> hex = hexTextFromColor(dominantColor(picture.get()));
        return std::string(views) + " are tinted with the picture's dominant colour " + hex.value_or("?");
    }
    if (path == color) {
        if (!st.valid) return std::string(views) + " get a backdrop with no tint colour, since the colour does not parse";
        std::optional<std::string> text = s.readText(info.path);
        return std::string(views) + " are tinted " + text.value_or("");
    }
    return std::string(views) + " are tinted with the dominant colour of the posting app's icon";
}

std::string effectOf(const PreferenceStore& s, const PreferenceInfo& info, const PreferenceState& st) {
    const std::string p = info.path;
    bool banner = p == kBannerColour || p == kBannerImage || p == kBannerAutoColor || p == kUnicornEffect;
    bool lock = p == kLockScreenColour || p == kLockScreenImage || p == kLockScreenAutoColor || p == kLockScreenUnicornEffect;
    if (banner || lock) return tintEffect(s, info, st, banner);

    if (p == kBannerColourAlpha || p == kLockScreenColourAlpha) {
        const char* views = p == kBannerColourAlpha ? "banner" : "lock-screen";
        if (!st.present) return std::string(views) + " tints are drawn at alpha 1.0 (the default)";
        std::optional<std::string> text = s.readText(info.path);
        if (!text) return std::string(views) + " tints are drawn at alpha 1.0: the file cannot be read";
        return std::string(views) + " tints are drawn at alpha " + alphaAsRead(*text);
    }
    if (p == kBannerTextColour || p == kLockScreenTextColour) {
        const char* views = p == kBannerTextColour ? "banner" : "lock-screen";
        if (!st.present) return std::string(views) + " texts are white (FFFFFF, the default)";
        std::optional<std::string> text = s.readText(info.path);
        if (!text) return std::string(views) + " texts are white: the file cannot be read";
        if (!st.valid) return std::string(views) + " texts get no saved colour, since the colour does not parse";
        return std::string(views) + " texts are drawn in " + *text;
    }

    bool unicorn = s.isPresent(kNotificationUnicornEffect), autoColor = s.isPresent(kNotificationAutoColor);
    if (p == kNotificationUnicornEffect) return st.present ? "headers get a new random colour at every layout" : "off";
    if (p == kNotificationAutoColor) {
        if (!st.present) return "off";
        return unicorn ? "headers are styled; random colours while NotificationUnicornEffect.txt is present"
                       : "headers get the dominant colour of their app's icon";
    }
    if (p == kNotificationGlow) {
        if (!st.present) return "off";
        return unicorn || autoColor ? "header colours glow" : "no effect: no header colour option is on";
    }
    if (p == kNotificationTodayView) {
        if (!st.present) return "off: headers without a clear button (the Today view) stay stock";
        return unicorn || autoColor ? "headers without a clear button are styled too"
                                    : "no effect: no header colour option is on";
    }
    bool speech = s.isPresent(kSpeechToggle);
    if (p == kSpeechToggle) return st.present ? "new notifications are spoken" : "nothing is spoken";
    // The template.
    if (!speech) return "not used: SpeechToggle.txt is absent";
    if (!st.present) return std::string("the default template is spoken: ") + quotedBytes(kDefaultSpeechTemplate);
    if (!st.valid) return "nothing is spoken: the template cannot be read";
    return "notifications are spoken from this template";
}

} // namespace

// The table has static storage, so this span and the pointers from findPreference stay usable for
// the whole run.
std::span<const PreferenceInfo> preferenceInfos() { return kInfos; }

const PreferenceInfo* findPreference(std::string_view wanted) {
    for (const PreferenceInfo& info : kInfos) {
        std::string_view file = fileName(info.path);
        std::string_view stem = file.substr(0, file.rfind('.'));
        // Whole names are compared, case included: "BannerColour" finds BannerColour.txt and never
        // BannerColourAlpha.txt.
        if (wanted == file || wanted == stem) return &info;
    }
    return nullptr;
}

const char* kindName(FileKind kind) {
    switch (kind) {
    case FileKind::Marker:
        return "marker";
    case FileKind::HexColor:
        return "hex colour";
    case FileKind::Alpha:
        return "alpha";
    case FileKind::Picture:
        return "picture";
    case FileKind::Template:
        return "template";
    }
    return "?";
}

std::string quotedBytes(std::string_view bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c >= 0x7f) out += hexByte(c);
            else out += ch;
        }
    }
    return out + "\"";
}

PreferenceState describePreference(const PreferenceStore& s, const PreferenceInfo& info) {
    PreferenceState st;
    st.present = s.isPresent(info.path);
    if (!st.present) {
        st.value = "absent";
    } else if (info.kind == FileKind::Picture) {
        objc::Strong<UIImage> picture = s.readPicture(info.path);
        if (picture) {
            st.value = "picture of " + std::to_string(picture->pixelWidth()) + " x " + std::to_string(picture->pixelHeight()) +
                       " pixels";
        } else {
            st.value = "unreadable";
            st.valid = false;
            st.problem = "does not decode as a picture";
        }
    } else if (objc::Strong<NSData> data = NSData::dataWithContentsOfFile(info.path); !data) {
        st.value = "unreadable";
        st.valid = info.kind == FileKind::Marker; // a marker is never read
        if (!st.valid) st.problem = "the file cannot be read";
    } else {
        std::string_view bytes(reinterpret_cast<const char*>(data->bytes().data()), data->length());
        st.value = quotedBytes(bytes.substr(0, kShownBytes));
        if (bytes.size() > kShownBytes) st.value += " (" + std::to_string(bytes.size()) + " bytes, cut)";
        if (info.kind != FileKind::Marker && bytes.size() > PreferenceStore::maxTextBytes()) {
            st.problem =
                "more than the " + std::to_string(PreferenceStore::maxTextBytes()) + " bytes a reader reads: it reads as nothing";
        } else switch (info.kind) {
            case FileKind::HexColor:
                st.problem = colorProblem(bytes);
                break;
            case FileKind::Alpha:
                st.problem = alphaProblem(bytes, true);
                break;
            case FileKind::Template:
                if (!isAscii(bytes)) st.problem = "not ASCII: the app writes ASCII text only";
                break;
            case FileKind::Marker:
            case FileKind::Picture:
                break;
            }
        st.valid = st.problem.empty();
    }
    st.effect = effectOf(s, info, st);
    return st;
}

TextWrite textToWrite(const PreferenceInfo& info, std::string_view value) {
    // Longer than the readers read, the file would read as nothing.
    if (info.kind != FileKind::Picture && value.size() > PreferenceStore::maxTextBytes())
        return {std::nullopt, std::to_string(value.size()) + " bytes, more than the " +
                                  std::to_string(PreferenceStore::maxTextBytes()) +
                                  " bytes a preference text may have to be read"};
    switch (info.kind) {
    case FileKind::HexColor: {
        std::optional<Rgb8> c = parseHexColor(value);
        if (!c) return {std::nullopt, "a colour is six hex digits such as ff0000: " + colorProblem(value)};
        return {formatHexColor(*c), {}};
    }
    case FileKind::Alpha: {
        std::string why = alphaProblem(value, false);
        if (!why.empty()) return {std::nullopt, "an alpha is a number from 0 to 1 such as 0.6: " + why};
        return {std::string(value), {}};
    }
    case FileKind::Marker:
        if (value != "on" && value != info.word)
            return {std::nullopt,
                    std::string("a switch is set with \"on\" (stored as \"") + info.word + "\") and cleared with unset"};
        return {std::string(info.word), {}};
    case FileKind::Template:
        if (!isAscii(value)) return {std::nullopt, "the template must be ASCII text"};
        return {std::string(value), {}};
    case FileKind::Picture:
        return {std::nullopt, "a picture is set from a file: prefs set NAME FILE"};
    }
    return {};
}

std::string setText(const PreferenceStore& s, const PreferenceInfo& info, std::string_view value) {
    TextWrite w = textToWrite(info, value);
    // A refused value returns before the folder is created or the old file is touched.
    if (!w.text) return w.reason;
    s.createDirectory();
    if (!s.writeText(info.path, *w.text)) return "cannot write " + name(info.path);
    return {};
}

std::string setPicture(const PreferenceStore& s, const PreferenceInfo& info, std::span<const uint8_t> bytes) {
    if (info.kind != FileKind::Picture) return "not a picture setting";
    if (bytes.size() > graphics::maxBytes())
        return "the file is too large: " + std::to_string(bytes.size()) + " bytes, more than the " +
               std::to_string(graphics::maxBytes()) + " bytes a picture file may have";
    objc::Strong<UIImage> picture = UIImage::imageWithBytes(bytes);
    if (!picture)
        return "the file does not decode as a PNG or JPEG picture of at most " + std::to_string(graphics::maxPixels()) +
               " pixels";
    objc::Strong<NSData> png = PreferenceStore::storablePNG(picture.get());
    if (!png)
        return "the picture cannot be stored as a PNG within the " + std::to_string(graphics::maxBytes()) +
               " bytes the readers read";
    s.createDirectory();
    if (!s.writePNG(info.path, png.get())) return "cannot write " + name(info.path);
    return {};
}

} // namespace store
