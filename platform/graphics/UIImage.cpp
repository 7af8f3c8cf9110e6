#include "platform/graphics/UIImage.h"

#include "platform/foundation/FileIO.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/UIGraphics.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/UniqueFd.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

using objc::Strong;

OBJC_CLASS_DEFINE(UIImage, objc::NSObject)

void UIImage::registerMethods(objc::ClassBuilder<UIImage>& b) {
    b.method<&UIImage::size>("size");
    b.method<&UIImage::scale>("scale");
    b.classMethod(
        "imageWithContentsOfFile:", +[](objc::Object*, objc::SEL, objc::Object* path) -> Strong<objc::Object> {
            auto* s = objc::cast<NSString>(path);
            return s ? Strong<objc::Object>(UIImage::imageWithContentsOfFile(s->str())) : nullptr;
        });
    b.classMethod(
        "imageNamed:", +[](objc::Object*, objc::SEL, objc::Object* name) -> Strong<objc::Object> {
            auto* s = objc::cast<NSString>(name);
            return s ? Strong<objc::Object>(UIImage::imageNamed(s->str())) : nullptr;
        });
    b.method<&UIImage::drawInRect>("drawInRect:");
}

namespace {
std::mutex& namedMutex() {
    static std::mutex m;
    return m;
}
// Guarded by namedMutex. Entries hold strong references, so a cached picture lives at least until
// clearNamedImageCache.
std::map<std::string, Strong<UIImage>, std::less<>>& namedCache() {
    static std::map<std::string, Strong<UIImage>, std::less<>> cache;
    return cache;
}

// The picture of a bundle file (host path), at scale; null when missing or not decodable.
Strong<UIImage> loadBundleFile(const std::string& hostPath, double scale) {
    if (hostPath.empty()) return {};
    // A bundle inside the device is read as device files are, inside the root.
    std::optional<std::vector<unsigned char>> bytes = device::readHostFile(hostPath, graphics::maxBytes());
    if (!bytes) return {};
    return UIImage::imageWithBytes(*bytes, scale);
}

Strong<UIImage> loadNamed(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    NSBundle* bundle = NSBundle::mainBundle();
    size_t dot = name.find_last_of('.');
    std::vector<std::pair<std::string, std::string>> candidates; // stem, extension
    if (dot != std::string_view::npos && dot > 0) candidates.emplace_back(name.substr(0, dot), name.substr(dot + 1));
    else
        for (const char* ext : {"png", "jpg"}) candidates.emplace_back(name, ext);
    for (const auto& [stem, ext] : candidates) {
        if (auto im = loadBundleFile(bundle->pathForResource(stem + "@2x", ext), 2)) return im;
        if (auto im = loadBundleFile(bundle->pathForResource(stem, ext), 1)) return im;
    }
    return {};
}
} // namespace

Strong<UIImage> UIImage::imageNamed(std::string_view name) {
    // Keyed by bundle too, so that moving the main bundle never serves an old picture.
    std::string key = NSBundle::mainBundle()->bundlePath() + '\n' + std::string(name);
    {
        // The lock covers only the lookup, so a slow decode does not hold up other threads asking
        // for cached pictures.
        std::lock_guard<std::mutex> lock(namedMutex());
        auto it = namedCache().find(key);
        if (it != namedCache().end()) return it->second;
    }
    Strong<UIImage> im = loadNamed(name);
    // Failures are not cached, so a missing name is searched for again on the next call.
    if (!im) return {};
    std::lock_guard<std::mutex> lock(namedMutex());
    // Two threads may have loaded the same name at once. emplace keeps the entry already there, so
    // both callers get the same object.
    return namedCache().emplace(std::move(key), im).first->second;
}

void UIImage::clearNamedImageCache() {
    std::lock_guard<std::mutex> lock(namedMutex());
    namedCache().clear();
}

void UIImage::drawInRect(CGRect rect) const {
    if (Canvas* c = graphics::currentCanvas()) c->drawImage(this, rect);
}

UIImage::~UIImage() {
    if (surface_) cairo_surface_destroy(surface_);
    if (scaled_) cairo_surface_destroy(scaled_);
}

size_t UIImage::maxPixels() { return graphics::maxPixels(); }

namespace {

// "Icon@2x.png" has scale 2; the marker sits right before the extension.
double scaleFromName(std::string_view path) {
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    if (stem.size() >= 3 && stem[stem.size() - 3] == '@' && stem.back() == 'x') {
        char d = stem[stem.size() - 2];
        // Only a single digit from 2 to 9 counts, so "@1x" and "@10x" both end up as scale 1.
        if (d >= '2' && d <= '9') return d - '0';
    }
    return 1;
}

Strong<UIImage> fromDecoded(graphics::Decoded&& d, double scale) {
    return UIImage::imageWithPixels(d.width, d.height, scale, std::move(d.rgba));
}

// A large picture in a regular file, summed as it decodes and kept without its rows;
// nothing when the file is small (decoded whole instead) or is no picture (refused).
struct Summed {
    Strong<UIImage> image; // the large picture, or null
    bool refused = false;  // the file is missing, not regular, too large or does not decode
};

Summed summedImage(std::string_view devicePath, double scale) {
    Summed r;
    device::Location at(devicePath);
    foundation::UniqueFd fd(at.open(fileio::kReadFlags));
    if (!fd) {
        r.refused = true;
        return r;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > graphics::maxBytes()) {
        r.refused = true;
        return r;
    }
    // The same file (same inode, size and change time) sums the same: a banner that
    // shows a saved picture again does not decode it again.
    struct Key {
        dev_t dev;
        ino_t ino;
        off_t size;
        long mtime, mtimeNs, ctime, ctimeNs;
        bool operator<(const Key& o) const {
            return std::tie(dev, ino, size, mtime, mtimeNs, ctime, ctimeNs) <
                   std::tie(o.dev, o.ino, o.size, o.mtime, o.mtimeNs, o.ctime, o.ctimeNs);
        }
    };
    static std::mutex cacheLock;
    static std::map<Key, graphics::PixelSum> cache;
    Key key{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    graphics::PixelSum sum;
    bool known = false;
    {
        std::lock_guard<std::mutex> g(cacheLock);
        auto it = cache.find(key);
        if (it != cache.end()) {
            sum = it->second;
            known = true;
        }
    }
    if (!known) {
        std::FILE* file = ::fdopen(fd.get(), "rb");
        if (!file) {
            r.refused = true;
            return r;
        }
        fd.release(); // the stream closes it
        bool ok = graphics::sumPixelsFile(file, sum);
        std::fclose(file);
        if (!ok) {
            r.refused = true;
            return r;
        }
        std::lock_guard<std::mutex> g(cacheLock);
        if (cache.size() >= 16) cache.clear();
        cache[key] = sum;
    }
    fd.reset();
    if (static_cast<uint64_t>(sum.width) * static_cast<uint64_t>(sum.height) <= UIImage::kEagerPixels) return r;
    r.image = UIImage::imageWithSums(sum.width, sum.height, scale, std::string(devicePath), sum.r, sum.g, sum.b);
    return r;
}

} // namespace

// The rows stay empty here; a non-empty source is what makes data() load them later.
Strong<UIImage> UIImage::imageWithSums(int w, int h, double scale, std::string source, uint64_t r, uint64_t g, uint64_t b) {
    auto image = objc::make<UIImage>();
    image->width_ = w;
    image->height_ = h;
    image->scale_ = scale;
    image->source_ = std::move(source);
    image->hasSums_ = true;
    image->sums_[0] = r;
    image->sums_[1] = g;
    image->sums_[2] = b;
    return image;
}

const uint8_t* UIImage::data() const {
    if (!source_.empty()) {
        std::call_once(pixelsOnce_, [this] {
            graphics::Decoded d;
            Strong<NSData> bytes = NSData::dataWithContentsOfFile(source_, graphics::maxBytes());
            if (bytes && graphics::decode(bytes->span(), d) && d.width == width_ && d.height == height_)
                pixels_ = std::move(d.rgba);
            else pixels_.assign(static_cast<size_t>(width_) * height_ * 4, 0);
        });
    }
    return pixels_.data();
}

// Sums exist only for images from imageWithSums; otherwise the result is false and nothing is
// written.
bool UIImage::pixelSums(uint64_t* r, uint64_t* g, uint64_t* b) const {
    if (!hasSums_) return false;
    if (r) *r = sums_[0];
    if (g) *g = sums_[1];
    if (b) *b = sums_[2];
    return true;
}

Strong<UIImage> UIImage::imageWithContentsOfFile(std::string_view devicePath) {
    if (devicePath.empty()) return nullptr;
    Summed summed = summedImage(devicePath, scaleFromName(devicePath));
    if (summed.refused) return nullptr;
    if (summed.image) return summed.image;
    // Regular files only (resolved through device::path), so a FIFO in the way cannot block.
    // A file larger than the decoders accept is not read at all.
    Strong<NSData> data = NSData::dataWithContentsOfFile(devicePath, graphics::maxBytes());
    if (!data) return nullptr;
    return imageWithBytes(data->span(), scaleFromName(devicePath));
}

Strong<UIImage> UIImage::imageWithData(const NSData* data, double scale) {
    if (!data) return nullptr;
    return imageWithBytes(data->span(), scale);
}

Strong<UIImage> UIImage::imageWithBytes(std::span<const uint8_t> bytes, double scale) {
    graphics::Decoded d;
    if (!graphics::decode(bytes, d)) return nullptr;
    return fromDecoded(std::move(d), scale);
}

namespace {

// The middle square of a decoded picture, each target pixel the mean of the source
// pixels it covers (at least one, so a picture smaller than the thumbnail is enlarged by
// repetition).
std::vector<uint8_t> middleSquare(const graphics::Decoded& d, int side) {
    const int crop = std::min(d.width, d.height);
    const int x0 = (d.width - crop) / 2, y0 = (d.height - crop) / 2;
    std::vector<int> edge(side + 1);
    for (int i = 0; i <= side; ++i) edge[i] = static_cast<int>(static_cast<int64_t>(i) * crop / side);
    std::vector<uint8_t> out(static_cast<size_t>(side) * side * 4);
    std::vector<uint32_t> sums(static_cast<size_t>(side) * 4);
    for (int ty = 0; ty < side; ++ty) {
        int sy0 = edge[ty], sy1 = std::max(edge[ty + 1], sy0 + 1);
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = sy0; sy < sy1; ++sy) {
            const uint8_t* row = d.rgba.data() + (static_cast<size_t>(y0 + sy) * d.width + x0) * 4;
            for (int tx = 0; tx < side; ++tx) {
                int sx0 = edge[tx], sx1 = std::max(edge[tx + 1], sx0 + 1);
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int k = 0; k < 4; ++k) sums[tx * 4 + k] += row[sx * 4 + k];
            }
        }
        uint8_t* dst = out.data() + static_cast<size_t>(ty) * side * 4;
        for (int tx = 0; tx < side; ++tx) {
            uint32_t n = static_cast<uint32_t>((sy1 - sy0) * (std::max(edge[tx + 1], edge[tx] + 1) - edge[tx]));
            for (int k = 0; k < 4; ++k) dst[tx * 4 + k] = static_cast<uint8_t>((sums[tx * 4 + k] + n / 2) / n);
        }
    }
    return out;
}

// At this side the output alone takes 4096 x 4096 x 4 bytes, or 64 MiB.
constexpr int kMaxThumbnailSide = 4096;

} // namespace

Strong<UIImage> UIImage::thumbnailWithBytes(std::span<const uint8_t> bytes, int side, double scale) {
    if (side <= 0 || side > kMaxThumbnailSide) return nullptr;
    graphics::Decoded d;
    if (!graphics::decodeReduced(bytes, side, d)) return nullptr;
    return imageWithPixels(side, side, scale, middleSquare(d, side));
}

Strong<UIImage> UIImage::thumbnailWithFile(std::FILE* file, int side, double scale) {
    if (side <= 0 || side > kMaxThumbnailSide) return nullptr;
    graphics::Decoded d;
    if (!graphics::decodeReducedFile(file, side, d)) return nullptr;
    return imageWithPixels(side, side, scale, middleSquare(d, side));
}

Strong<UIImage> UIImage::imageWithPixels(int w, int h, double scale, std::vector<uint8_t> rgba) {
    // Later code divides by and allocates from these values, so empty sizes and zero, negative,
    // NaN or infinite scales are refused here.
    if (w <= 0 || h <= 0 || !(scale > 0) || !std::isfinite(scale)) return nullptr;
    uint64_t n = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    // The buffer must match exactly: 2 x 3 pixels need 24 bytes. The rows can then be walked by
    // width and height alone.
    if (n > maxPixels() || rgba.size() != n * 4) return nullptr;
    auto image = objc::make<UIImage>();
    image->width_ = w;
    image->height_ = h;
    image->scale_ = scale;
    image->pixels_ = std::move(rgba);
    return image;
}

Strong<UIImage> UIImage::reducedAsSavedPNG(const UIImage* image, int minSide) {
    if (!image) return nullptr;
    graphics::Decoded d;
    if (!graphics::reducePixels(image->data(), image->width_, image->height_, image->bytesPerRow(), minSide, d)) return nullptr;
    return fromDecoded(std::move(d), 1);
}

_cairo_surface* UIImage::cairoSurface() const {
    std::call_once(surfaceOnce_, [this] {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return;
        }
        uint8_t* dst = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < height_; ++y) {
            const uint8_t* p = data() + static_cast<size_t>(y) * width_ * 4;
            auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width_; ++x, p += 4)
                row[x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        cairo_surface_mark_dirty(s);
        surface_ = s;
    });
    return surface_;
}

// Only the last size asked for is kept. The returned surface belongs to the image and may be
// destroyed by a call with another size, so a caller that holds on to it needs a reference of its
// own.
_cairo_surface* UIImage::scaledSurface(int w, int h) const {
    if (w <= 0 || h <= 0) return nullptr;
    // Held through the whole rendering, so threads asking for the same size share one copy.
    // cairoSurface does not take this lock and can be called under it.
    std::lock_guard<std::mutex> lock(scaledLock_);
    if (scaled_ && scaledWidth_ == w && scaledHeight_ == h) return scaled_;
    cairo_surface_t* source = cairoSurface();
    if (!source) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The same filter, extension and clip as a direct draw into a w x h rectangle.
    cairo_t* cr = cairo_create(s);
    // From here on coordinates are in source pixels: a 200 x 100 picture drawn to 50 x 50 scales
    // by 0.25 and 0.5, and the rectangle below spans the full source size.
    cairo_scale(cr, static_cast<double>(w) / width_, static_cast<double>(h) / height_);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    // Padding repeats the border pixels, so the filter does not blend in transparency at the
    // edges.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, width_, height_);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // The old copy is released only now, so a failure to create the new surface leaves it cached
    // and usable.
    if (scaled_) cairo_surface_destroy(scaled_);
    scaled_ = s;
    scaledWidth_ = w;
    scaledHeight_ = h;
    return s;
}

std::vector<uint8_t> encodePNG(const UIImage& image) {
    return graphics::encodePNG(image.data(), image.pixelWidth(), image.pixelHeight(), image.bytesPerRow());
}

Strong<NSData> UIImagePNGRepresentation(const UIImage* image) {
    if (!image) return nullptr;
    std::vector<uint8_t> png = encodePNG(*image);
    // An empty result means that encoding failed, and is passed on as null instead of empty data.
    if (png.empty()) return nullptr;
    return NSData::dataWithBytes(png.data(), png.size());
}

CGColorSpaceRef CGImageGetColorSpace(const UIImage* image) { return image ? CGColorSpaceCreateDeviceRGB() : nullptr; }
