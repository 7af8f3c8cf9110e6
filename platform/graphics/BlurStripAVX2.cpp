// The blur kernel for processors with AVX2: this file alone is compiled with -mavx2.
#include "platform/graphics/BlurStrip.h"

#include <immintrin.h>

namespace {

// Sixteen 16-bit sums a register.
struct AVX2 {
    using V = __m256i;
    static constexpr int kLanes = 16;
    static V splat(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static void load2(const uint8_t* p, V& a, V& b) {
        a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    }
    static void store2(uint8_t* p, V a, V b) {
        const V low = _mm256_set1_epi16(0xff);
        const V packed = _mm256_packus_epi16(_mm256_and_si256(a, low), _mm256_and_si256(b, low));
        _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_permute4x64_epi64(packed, 0xd8));
    }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
};

} // namespace

void blurStripAVX2(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    blurStripPasses<AVX2>(img, stride, rows, pass, ring0, ring1);
}
