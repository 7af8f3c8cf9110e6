/*
 * Reads and writes the preference files, turning a Surface into a fixed path and a failed read
 * into a default. The grab methods all go through readOr and readText, while pictures have their
 * own readers and writer. No content is kept between calls, so each one goes back to the file
 * layer. Writers do not create the folder; callers run createDirectory first.
 */
#include "store/PreferenceStore.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIImage.h"

namespace store {

// Any value other than Banner selects the lock-screen file, here and in the two functions below.
const char* colourPath(Surface s) { return s == Surface::Banner ? kBannerColour : kLockScreenColour; }
const char* alphaPath(Surface s) { return s == Surface::Banner ? kBannerColourAlpha : kLockScreenColourAlpha; }
const char* textColourPath(Surface s) { return s == Surface::Banner ? kBannerTextColour : kLockScreenTextColour; }

bool PreferenceStore::isPresent(std::string_view path) const {
    return NSFileManager::defaultManager()->fileExistsAtPath(path);
}

std::optional<std::string> PreferenceStore::readText(std::string_view path) const {
    return NSString::asciiContentsOfFile(path);
}

objc::Strong<UIImage> PreferenceStore::readPicture(std::string_view path) const {
    return UIImage::imageWithContentsOfFile(path);
}

objc::Strong<UIImage> PreferenceStore::readPictureReduced(std::string_view path, int minSide) const {
    objc::Strong<NSData> data = NSData::dataWithContentsOfFile(path);
    if (!data) return nullptr;
    codec::Decoded decoded;
    // Bytes that do not decode give null, like a missing file, so callers cannot tell the two
    // apart.
    if (!codec::decodeReduced(data->span(), minSide, decoded)) return nullptr;
    return UIImage::imageWithPixels(decoded.width, decoded.height, 1, std::move(decoded.rgba));
}

bool PreferenceStore::writeText(std::string_view path, std::string_view text) const {
    // The true asks for an atomic write: a reader in another process finds the old text or the new
    // one, not half of it.
    return NSString::string(text)->writeToFile(path, true);
}

bool PreferenceStore::writePicture(std::string_view path, const UIImage* image) const {
    if (!image) return false;
    objc::Strong<NSData> png = UIImagePNGRepresentation(image);
    // When encoding fails, nothing is written and the existing file stays.
    return png && png->writeToFile(path, true);
}

bool PreferenceStore::remove(std::string_view path) const {
    return NSFileManager::defaultManager()->removeItemAtPath(path);
}

void PreferenceStore::createDirectory() const {
    NSFileManager::defaultManager()->createDirectoryAtPath(kDirectory, true);
}

std::string PreferenceStore::readOr(std::string_view path, const char* fallback) const {
    std::optional<std::string> text = readText(path);
    // The fallback covers only a failed read. Content that reads but makes no sense, such as "red"
    // for a colour, is returned as it stands.
    return text ? std::move(*text) : std::string(fallback);
}

std::string PreferenceStore::grabColor(Surface s) const { return readOr(colourPath(s), kDefaultColour); }
std::string PreferenceStore::grabAlpha(Surface s) const { return readOr(alphaPath(s), kDefaultAlpha); }
std::string PreferenceStore::grabTextColor(Surface s) const { return readOr(textColourPath(s), kDefaultTextColour); }
// Same file as grabTextColor; only the fallback differs.
std::string PreferenceStore::appGrabTextColor(Surface s) const { return readOr(textColourPath(s), kAppDefaultTextColour); }

std::optional<std::string> PreferenceStore::customMessage() const {
    // Absent gives the default template, whereas present but unreadable gives no value, so the
    // caller can tell them apart.
    if (!isPresent(kSpeechText)) return std::string(kDefaultSpeechTemplate);
    return readText(kSpeechText);
}

std::string PreferenceStore::grabSpeakMessageText(const std::function<std::string(std::string_view)>& localized) const {
    // Unlike customMessage, an unreadable file gives an empty text here. Without a localized
    // function, the key itself is returned.
    if (isPresent(kSpeechText)) return readText(kSpeechText).value_or(std::string());
    return localized ? localized(kSpeechTemplateKey) : std::string(kSpeechTemplateKey);
}

} // namespace store
