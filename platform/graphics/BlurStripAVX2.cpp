// The blur kernel for processors with AVX2: this file alone is compiled with -mavx2.
#include "platform/graphics/BlurStrip.h"

#include <immintrin.h>

namespace {

// Sixteen 16-bit sums a register.
struct AVX2 {
    using V = __m256i;
    static constexpr int kLoads = 2;
    static constexpr int kLanes = 16;
    static V splat(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    // Widened within each 128-bit half and packed back the same way, so no lane crosses.
    static void load2(const uint8_t* p, V& a, V& b) {
        const V bytes = _mm256_loadu_si256(reinterpret_cast<const V*>(p)), zero = _mm256_setzero_si256();
        a = _mm256_unpacklo_epi8(bytes, zero);
        b = _mm256_unpackhi_epi8(bytes, zero);
    }
    static void store2(uint8_t* p, V a, V b) { _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_packus_epi16(a, b)); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
};

} // namespace

void blurStripAVX2(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    blurStripPasses<AVX2>(img, stride, rows, pass, ring0, ring1);
}
