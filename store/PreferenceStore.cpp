#include "store/PreferenceStore.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace store {

const char* picturePath(Surface s) { return s == Surface::Banner ? kBannerImage : kLockScreenImage; }
const char* colorPath(Surface s) { return s == Surface::Banner ? kBannerColour : kLockScreenColour; }
const char* alphaPath(Surface s) { return s == Surface::Banner ? kBannerColourAlpha : kLockScreenColourAlpha; }
const char* textColorPath(Surface s) { return s == Surface::Banner ? kBannerTextColour : kLockScreenTextColour; }

bool PreferenceStore::isPresent(std::string_view path) const { return NSFileManager::defaultManager()->fileExistsAtPath(path); }

std::optional<std::string> PreferenceStore::readText(std::string_view path) const { return NSString::asciiContentsOfFile(path); }

objc::Strong<UIImage> PreferenceStore::readPicture(std::string_view path) const { return UIImage::imageWithContentsOfFile(path); }
objc::Strong<UIImage> PreferenceStore::picture(Surface s) const { return readPicture(picturePath(s)); }

objc::Strong<UIImage> PreferenceStore::readPictureReduced(std::string_view path, int minSide) const {
    objc::Strong<NSData> data = NSData::dataWithContentsOfFile(path);
    if (!data) return nullptr;
    graphics::Decoded decoded;
    if (!graphics::decodeReduced(data->span(), minSide, decoded)) return nullptr;
    return UIImage::imageWithPixels(decoded.width, decoded.height, 1, std::move(decoded.rgba));
}

size_t PreferenceStore::maxTextBytes() { return fileio::maxTextFileBytes(); }

bool PreferenceStore::writeText(std::string_view path, std::string_view text) const {
    // What the readers would not read is not stored: the old value keeps working.
    if (text.size() > maxTextBytes()) return false;
    return NSString::string(text)->writeToFile(path, true);
}

namespace {

// The image drawn at w x h pixels, scale 1.
objc::Strong<UIImage> shrunk(const UIImage* image, int w, int h) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), false, 1);
    image->drawInRect(CGRectMake(0, 0, w, h));
    objc::Strong<UIImage> out = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return out;
}

// The PNG size of the image told from bands of its rows spread over its height, about
// a sixteenth of them, so that a picture far past the limit is shrunk before its one
// full encoding rather than after it.
double estimatedPNGBytes(const UIImage* image) {
    const int w = image->pixelWidth(), h = image->pixelHeight();
    constexpr int kBand = 32;
    const int bands = std::max(1, h / (kBand * 16));
    const int step = h / bands;
    const uint8_t* rows = image->data();
    const size_t stride = image->bytesPerRow();
    std::vector<uint8_t> sample;
    int sampled = 0;
    for (int b = 0; b < bands; ++b) {
        const int y0 = b * step, n = std::min(kBand, h - y0);
        sample.insert(sample.end(), rows + static_cast<size_t>(y0) * stride, rows + static_cast<size_t>(y0 + n) * stride);
        sampled += n;
    }
    objc::Strong<UIImage> part = UIImage::imageWithPixels(w, sampled, 1, std::move(sample));
    objc::Strong<NSData> png = part ? UIImagePNGRepresentation(part.get()) : nullptr;
    return png ? static_cast<double>(png->length()) * h / sampled : 0;
}

} // namespace

objc::Strong<NSData> PreferenceStore::storablePNG(const UIImage* image) {
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) return nullptr;
    const double maxBytes = static_cast<double>(graphics::maxBytes());
    const double maxPixels = static_cast<double>(graphics::maxPixels());
    objc::Strong<UIImage> smaller;
    const UIImage* current = image;
    // A picture whose raw pixels pass the limit may have a PNG that does too: its size
    // is told from a sample first, and the picture shrunk at once when it would.
    const double raw = static_cast<double>(image->pixelWidth()) * image->pixelHeight() * 4;
    if (raw <= maxPixels * 4 && raw > 0.9 * maxBytes) {
        const double estimate = estimatedPNGBytes(image);
        if (estimate > 0.9 * maxBytes) {
            const double factor = std::sqrt(0.85 * maxBytes / estimate);
            smaller = shrunk(image, std::max(1, static_cast<int>(std::floor(image->pixelWidth() * factor))),
                             std::max(1, static_cast<int>(std::floor(image->pixelHeight() * factor))));
            if (!smaller) return nullptr;
            current = smaller.get();
        }
    }
    // A photo's PNG shrinks about with its pixel count; each try aims a tenth under
    // the limit, and a try that still misses shrinks again from what it learnt.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double w = current->pixelWidth(), h = current->pixelHeight();
        double factor;
        if (w * h > maxPixels) {
            factor = std::sqrt(maxPixels / (w * h));
        } else {
            objc::Strong<NSData> png = UIImagePNGRepresentation(current);
            if (!png) return nullptr;
            if (png->length() <= graphics::maxBytes()) return png;
            factor = std::sqrt(0.9 * maxBytes / static_cast<double>(png->length()));
        }
        const int nw = std::max(1, static_cast<int>(std::floor(w * factor)));
        const int nh = std::max(1, static_cast<int>(std::floor(h * factor)));
        if (nw == current->pixelWidth() && nh == current->pixelHeight()) return nullptr;
        smaller = shrunk(current, nw, nh);
        if (!smaller) return nullptr;
        current = smaller.get();
    }
    return nullptr;
}

bool PreferenceStore::writePNG(std::string_view path, const NSData* png) const {
    if (!png || !png->writeToFile(path, true)) return false;
    // Success is what the readers will find: the file decodes again.
    return readPicture(path) != nullptr;
}

bool PreferenceStore::writePicture(std::string_view path, const UIImage* image) const {
    objc::Strong<NSData> png = storablePNG(image);
    return png && writePNG(path, png.get());
}

bool PreferenceStore::remove(std::string_view path) const { return NSFileManager::defaultManager()->removeItemAtPath(path); }

void PreferenceStore::createDirectory() const { NSFileManager::defaultManager()->createDirectoryAtPath(kDirectory, true); }

std::string PreferenceStore::readOr(std::string_view path, const char* fallback) const {
    std::optional<std::string> text = readText(path);
    // The fallback covers only a failed read. Content that reads but makes no sense, such as "red"
    // for a colour, is returned as it stands.
    return text ? std::move(*text) : std::string(fallback);
}

std::string PreferenceStore::grabColor(Surface s) const { return readOr(colorPath(s), kDefaultColor); }
std::string PreferenceStore::grabAlpha(Surface s) const { return readOr(alphaPath(s), kDefaultAlpha); }
std::string PreferenceStore::grabTextColor(Surface s) const { return readOr(textColorPath(s), kDefaultTextColor); }
std::string PreferenceStore::appGrabTextColor(Surface s) const { return readOr(textColorPath(s), kAppDefaultTextColor); }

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
