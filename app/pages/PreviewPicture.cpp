#include "app/pages/PreviewPicture.h"

#include "platform/foundation/Device.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace app {

std::optional<PreviewPicture::Stamp> PreviewPicture::stampOf(const char* path) {
    std::error_code ec;
    std::filesystem::path host = device::path(path);
    uintmax_t bytes = std::filesystem::file_size(host, ec);
    if (ec) return std::nullopt;
    auto modified = std::filesystem::last_write_time(host, ec);
    if (ec) return std::nullopt;
    return Stamp{bytes, static_cast<int64_t>(modified.time_since_epoch().count())};
}

// Shrunk to no less than the preview's longer side, so the stretched drawing takes the
// same pixels' colours as from the whole picture.
int PreviewPicture::minSideFor(CGSize size) {
    return std::max(1, static_cast<int>(std::ceil(std::max(size.width, size.height))));
}

objc::Strong<UIImage> PreviewPicture::draw(const UIImage* picture, CGSize size) {
    UIGraphicsBeginImageContext(size);
    if (picture) picture->drawInRect(CGRect{{0, 0}, size});
    objc::Strong<UIImage> drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return drawn;
}

objc::Strong<UIImage> PreviewPicture::drawing(const store::PreferenceStore& store, const char* path, CGSize size) {
    // The stamp is taken before the read, so a file replaced meanwhile is read again next time.
    std::optional<Stamp> stamp = stampOf(path);
    if (drawing_ && stamp && stamp_ == stamp && path_ == path && size_ == size) return drawing_;

    objc::Strong<UIImage> drawn = draw(store.readPictureReduced(path, minSideFor(size)).get(), size);

    path_ = path;
    stamp_ = stamp;
    size_ = size;
    drawing_ = stamp ? drawn : nullptr; // a file that could not be looked at is not kept
    return drawn;
}

void PreviewPicture::saved(const char* path, const UIImage* picture, CGSize size) {
    std::optional<Stamp> stamp = stampOf(path);
    path_ = path;
    stamp_ = stamp;
    size_ = size;
    drawing_ = stamp && picture ? draw(UIImage::reducedAsSavedPNG(picture, minSideFor(size)).get(), size) : nullptr;
}

} // namespace app
