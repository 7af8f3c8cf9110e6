// The blur kernel for processors with AVX-512BW: this file alone is compiled with
// -mavx512f -mavx512bw.
#include "platform/graphics/BlurStrip.h"

#include <immintrin.h>

namespace {

// Thirty-two 16-bit sums a register: the whole strip in two per pass.
struct AVX512 {
    using V = __m512i;
    static constexpr int kLoads = 1;
    static constexpr int kLanes = 32;
    static V splat(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    // Widened within each 128-bit quarter and packed back the same way, so no lane crosses.
    static void load2(const uint8_t* p, V& a, V& b) {
        const V bytes = _mm512_loadu_si512(p), zero = _mm512_setzero_si512();
        a = _mm512_unpacklo_epi8(bytes, zero);
        b = _mm512_unpackhi_epi8(bytes, zero);
    }
    static void store2(uint8_t* p, V a, V b) { _mm512_storeu_si512(p, _mm512_packus_epi16(a, b)); }
    static V add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
};

} // namespace

void blurStripAVX512(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    blurStripPasses<AVX512>(img, stride, rows, pass, ring0, ring1);
}
