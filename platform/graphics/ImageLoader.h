#pragma once
// What each picture format's reader provides (PngReader, JpegReader), so the codec picks
// one by a file's first bytes and calls every format the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace graphics {

struct Decoded {
    int width = 0;             // pixels per row
    int height = 0;            // rows
    std::vector<uint8_t> rgba; // premultiplied RGBA, width*height*4 bytes
};

// The largest picture, in pixels, the decoders allocate for.
size_t maxPixels();
// The largest picture file, in bytes, the decoders read (and the most a picture
// file is read of).
size_t maxBytes();
// Both sides positive and within int, and the picture within maxPixels().
bool sizeAccepted(uint64_t width, uint64_t height);

// How the pixels of a row handed to a RowSink are laid out.
enum class RowLayout {
    RGB,               // three bytes a pixel, opaque
    StraightRGBA,      // four bytes a pixel, colour not yet multiplied by alpha
    PremultipliedRGBA, // four bytes a pixel, as Decoded holds them
};

// Takes a picture a row at a time, for readers that keep only a digest of it.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The picture's size, before its first row; called again when a reader starts over,
    // which forgets the rows so far.
    virtual void begin(int width, int height) = 0;
    // The next row down, width pixels.
    virtual void row(const uint8_t* pixels, RowLayout layout) = 0;
};

struct ImageLoader {
    // Whether the bytes (a whole file, or at least kSniffBytes of its start) begin with
    // this format's signature.
    bool (*sniff)(std::span<const uint8_t> head);
    // The picture from bytes, or from file (read from its start) when file is given, as
    // premultiplied RGBA; minSide > 0 lets the reader shrink it while decoding to a
    // shorter side still at least minSide. False, out empty, for a damaged or oversized
    // picture.
    bool (*decode)(std::span<const uint8_t> bytes, std::FILE* file, int minSide, Decoded& out);
    // Every row of the picture in file (from its start) into sink, top to bottom, holding
    // as little of the picture as the format allows; false for what decode refuses.
    bool (*rows)(std::FILE* file, RowSink& sink);
};

// Enough of a file's start to tell the formats apart.
constexpr size_t kSniffBytes = 8;
// The loader of the format bytes start like; null for none.
const ImageLoader* loaderFor(std::span<const uint8_t> head);
// The same for an open file, which is left at its start; null also when it cannot be
// read or rewound.
const ImageLoader* loaderForFile(std::FILE* file);

} // namespace graphics
