#pragma once
// The preference folder as both deliverables see it: presence tests, whole-file
// reads and atomic writes of small files, and the readers with their defaults.
// Nothing is cached; every call goes to the file system.
#include "platform/objc/Object.h"
#include "store/PreferenceFiles.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class NSData;
class UIImage;

namespace store {

enum class Surface {
    Banner,
    LockScreen
};

inline constexpr const char* kDefaultColor = "fff000";
inline constexpr const char* kDefaultAlpha = "1.0";
inline constexpr const char* kDefaultTextColor = "FFFFFF";    // the extension's
inline constexpr const char* kAppDefaultTextColor = "fff000"; // the app's
inline constexpr const char* kDefaultSpeechTemplate = "New @Title notification from: @Producer, @Preview.";
inline constexpr const char* kSpeechTemplateKey = "ALERT_MESSAGE_DEFAULT";

// The picture, colour, alpha and text-colour files of a surface.
const char* picturePath(Surface s);
const char* colorPath(Surface s);
const char* alphaPath(Surface s);
const char* textColorPath(Surface s);

class PreferenceStore {
public:
    PreferenceStore() = default;
    virtual ~PreferenceStore() = default;

    // True when the file system has an entry at the path: one system call, which
    // does not follow a final symbolic link (a dangling link is an entry too).
    // Virtual so that a caller can observe how many tests a decision makes.
    virtual bool isPresent(std::string_view path) const;

    // The whole file as ASCII; nothing when it is missing, unreadable or not ASCII.
    std::optional<std::string> readText(std::string_view path) const;
    // The picture in the file; null when it is missing or does not decode.
    objc::Strong<UIImage> readPicture(std::string_view path) const;
    // The surface's background picture (readPicture of its picture file).
    objc::Strong<UIImage> picture(Surface s) const;
    // The same picture shrunk while it is decoded, to a shorter side of at least minSide
    // pixels (the whole picture when it is smaller), scale 1: for a colour taken from a
    // small drawing of a large picture, without holding the large one.
    objc::Strong<UIImage> readPictureReduced(std::string_view path, int minSide) const;

    // Atomic replacement; false (the old file kept) for text outside ASCII, text longer
    // than the readers read (maxTextBytes()), or a failed write.
    bool writeText(std::string_view path, std::string_view text) const;
    // The longest text readText reads, in bytes: a longer file reads as nothing.
    static size_t maxTextBytes();
    // The image as PNG, written atomically, so that readPicture reads it back: shrunk
    // (its proportions kept) until its PNG is within the decoders' limits, and the
    // written file read back before the result. False for no image, a picture that
    // cannot be brought within the limits (the old file kept), or a failed write or read.
    bool writePicture(std::string_view path, const UIImage* image) const;
    // The PNG writePicture stores for the image: the image's own when within the
    // decoders' limits, else that of the image shrunk until it is; null when none is.
    static objc::Strong<NSData> storablePNG(const UIImage* image);
    // Writes a PNG made by storablePNG, then reads the file back; false when either fails.
    bool writePNG(std::string_view path, const NSData* png) const;
    // False when the file could not be removed, also when there was none.
    bool remove(std::string_view path) const;
    // The preference folder with its parents; an existing folder is fine.
    void createDirectory() const;

    // Readers: the text read, or the default when the read yields nothing.
    std::string grabColor(Surface s) const;        // "fff000"
    std::string grabAlpha(Surface s) const;        // "1.0"
    std::string grabTextColor(Surface s) const;    // "FFFFFF", the extension's reader
    std::string appGrabTextColor(Surface s) const; // "fff000", the app's reader

    // The speech template of the extension: the default template while the file is
    // absent, the text read when present, nothing when present but unreadable.
    std::optional<std::string> customMessage() const;
    // The app's template text: localized("ALERT_MESSAGE_DEFAULT") while the file is
    // absent, the text read when present, and empty when present but unreadable
    // (the field then shows nothing rather than a sentence that is not stored).
    std::string grabSpeakMessageText(const std::function<std::string(std::string_view key)>& localized) const;

private:
    std::string readOr(std::string_view path, const char* fallback) const;
};

} // namespace store
