#include "platform/graphics/PhotoPngRows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <png.h>
#include <zlib.h>

namespace graphics {

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The filter of one row undone in place; prev is the row above (zeros for the first).
template <int bpp>
bool unfilterRow(int filter, uint8_t* cur, const uint8_t* prev, size_t bytes) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + cur[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
        return true;
    case 3:
#ifdef __SSE2__
        if constexpr (bpp == 4) {
            // A pixel at a time: the byte average rounded down is the rounded-up one less
            // the low bit of the two bytes' difference.
            const __m128i one = _mm_set1_epi8(1);
            __m128i left = _mm_setzero_si128();
            for (size_t i = 0; i + 4 <= bytes; i += 4) {
                uint32_t up, raw;
                std::memcpy(&up, prev + i, 4);
                std::memcpy(&raw, cur + i, 4);
                const __m128i b = _mm_cvtsi32_si128(static_cast<int>(up));
                __m128i avg = _mm_avg_epu8(left, b);
                avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(left, b), one));
                left = _mm_add_epi8(_mm_cvtsi32_si128(static_cast<int>(raw)), avg);
                const uint32_t px = static_cast<uint32_t>(_mm_cvtsi128_si32(left));
                std::memcpy(cur + i, &px, 4);
            }
            return true;
        }
#endif
        for (size_t i = 0; i < bpp && i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < bytes; i += bpp)
            for (int k = 0; k < bpp; ++k)
                cur[i + k] = static_cast<uint8_t>(cur[i + k] + ((unsigned(cur[i + k - bpp]) + prev[i + k]) >> 1));
        return true;
    case 4:
        for (size_t i = 0; i < bpp && i < bytes; ++i) cur[i] = static_cast<uint8_t>(cur[i] + prev[i]);
        for (size_t i = bpp; i < bytes; i += bpp)
            for (int k = 0; k < bpp; ++k) {
                const int a = cur[i + k - bpp], b = prev[i + k], c = prev[i + k - bpp];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                cur[i + k] = static_cast<uint8_t>(cur[i + k] + pred);
            }
        return true;
    default:
        return false;
    }
}

struct Inflater {
    z_stream z{};      // zlib's state
    bool open = false; // z needs inflateEnd
    ~Inflater() {
        if (open) inflateEnd(&z);
    }
};

} // namespace

bool readPhotoPngRows(std::FILE* file, RowSink& sink) {
    uint8_t head[8 + 8 + 13 + 4];
    if (std::fread(head, 1, sizeof head, file) != sizeof head) return false;
    if (png_sig_cmp(head, 0, 8) != 0 || be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
    const uint8_t* ihdr = head + 16;
    const uint32_t w = be32(ihdr), h = be32(ihdr + 4);
    const int depth = ihdr[8], colorType = ihdr[9];
    if (!sizeAccepted(w, h) || depth != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGBA) ||
        ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0)
        return false;
    const int bpp = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    sink.begin(static_cast<int>(w), static_cast<int>(h));
    const size_t rowBytes = static_cast<size_t>(w) * bpp;

    // Up to the first IDAT: what else comes first does not change the pixels, except a
    // transparency chunk, and an unknown critical chunk is libpng's to refuse.
    uint8_t chunk[8];
    uint32_t left = 0; // image data bytes left in the current IDAT chunk
    for (;;) {
        if (std::fread(chunk, 1, 8, file) != 8) return false;
        const uint32_t length = be32(chunk);
        if (length > 0x7fffffff) return false;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            left = length;
            break;
        }
        const bool critical = (chunk[4] & 0x20) == 0;
        if (std::memcmp(chunk + 4, "tRNS", 4) == 0 || (critical && std::memcmp(chunk + 4, "PLTE", 4) != 0)) return false;
        if (std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0) return false;
    }

    Inflater inf;
    if (inflateInit(&inf.z) != Z_OK) return false;
    inf.open = true;
    inflateValidate(&inf.z, 0); // the Adler-32 of the data, like the chunk CRCs, is not checked
    std::vector<uint8_t> input(65536);
    // Many rows per inflate call; at least one whole row (with its filter byte) fits.
    const size_t stride = rowBytes + 1;
    std::vector<uint8_t> buf(stride + std::max<size_t>(stride, 262144));
    std::vector<uint8_t> prev(rowBytes, 0); // the row above, once buf moves on
    const uint8_t* above = prev.data();     // the row above, wherever it is
    size_t have = 0;                        // inflated bytes in buf not yet taken as rows
    uint32_t y = 0;
    bool ended = false; // the zlib stream is complete
    while (y < h) {
        if (inf.z.avail_in == 0 && !ended) {
            while (left == 0) { // the next IDAT chunk, past this one's CRC
                uint8_t next[12];
                if (std::fread(next, 1, 12, file) != 12) return false;
                if (std::memcmp(next + 8, "IDAT", 4) != 0) return false;
                left = be32(next + 4);
                if (left > 0x7fffffff) return false;
            }
            const size_t n = std::fread(input.data(), 1, std::min<size_t>(left, input.size()), file);
            if (n == 0) return false;
            left -= static_cast<uint32_t>(n);
            inf.z.next_in = input.data();
            inf.z.avail_in = static_cast<uInt>(n);
        }
        if (!ended) {
            inf.z.next_out = buf.data() + have;
            inf.z.avail_out = static_cast<uInt>(std::min<size_t>(buf.size() - have, 0x7fffffff));
            const int rc = inflate(&inf.z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) ended = true;
            else if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
            have = static_cast<size_t>(inf.z.next_out - buf.data());
        }
        size_t at = 0;
        for (; have - at >= stride && y < h; at += stride, ++y) {
            uint8_t* cur = buf.data() + at + 1; // unfiltered where it was inflated
            const bool ok =
                bpp == 4 ? unfilterRow<4>(buf[at], cur, above, rowBytes) : unfilterRow<3>(buf[at], cur, above, rowBytes);
            if (!ok) return false;
            sink.row(cur, bpp == 4 ? RowLayout::StraightRGBA : RowLayout::RGB);
            above = cur;
        }
        if (at > 0) {
            std::memcpy(prev.data(), above, rowBytes);
            above = prev.data();
            std::memmove(buf.data(), buf.data() + at, have - at);
            have -= at;
        }
        if (ended && y < h && have < stride) return false; // the data ran out before the last row
    }
    return true;
}

} // namespace graphics
