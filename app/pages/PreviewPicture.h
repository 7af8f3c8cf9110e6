#pragma once
// The saved picture as the preview draws it: stretched over the preview's size at scale 1,
// from a decoding that shrinks it on the way. The drawing is kept while the file keeps its
// size and modification time, because resetBlur runs after every cancel, delete and switch,
// and a 12-megapixel PNG takes a fifth of a second to decode each time. A picture the page
// saves is never decoded back: its drawing is made at once from the pixels in hand, which
// give exactly what the file would (UIImage::reducedAsSavedPNG).
#include "platform/graphics/Geometry.h"
#include "platform/objc/Object.h"
#include "store/PreferenceStore.h"

#include <cstdint>
#include <optional>
#include <string>

class UIImage;

namespace app {

class PreviewPicture {
public:
    // The drawing of the picture file at path over a canvas of size points; transparent
    // when the file does not decode.
    objc::Strong<UIImage> drawing(const store::PreferenceStore& store, const char* path, CGSize size);
    // picture was just written to path: its drawing at size becomes the one kept for the
    // file as it is now.
    void saved(const char* path, const UIImage* picture, CGSize size);

private:
    struct Stamp {
        uintmax_t bytes = 0;  // the file's size
        int64_t modified = 0; // its modification time, in the file system's ticks
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(const char* path);
    // picture (may be null) stretched over a canvas of size points.
    static objc::Strong<UIImage> draw(const UIImage* picture, CGSize size);
    // The decoding's shorter side for a canvas of size points.
    static int minSideFor(CGSize size);

    std::string path_;              // what the drawing was made from
    std::optional<Stamp> stamp_;    // the file as it was then
    CGSize size_{};                 // the canvas it was drawn on
    objc::Strong<UIImage> drawing_; // null until the first drawing
};

} // namespace app
