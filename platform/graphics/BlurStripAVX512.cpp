// The blur kernel for processors with AVX-512BW: this file alone is compiled with
// -mavx512f -mavx512bw.
#include "platform/graphics/BlurStrip.h"

#include <immintrin.h>

namespace {

// Thirty-two 16-bit sums a register: the whole strip in two per pass.
struct AVX512 {
    using V = __m512i;
    static constexpr int kLanes = 32;
    static V splat(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static void load2(const uint8_t* p, V& a, V& b) {
        a = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        b = _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    }
    // The masked form with every lane on: the plain one starts from an undefined register,
    // which GCC takes for an uninitialised read.
    static void store2(uint8_t* p, V a, V b) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm512_maskz_cvtepi16_epi8(~__mmask32{0}, b));
    }
    static V add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V sub(V a, V b) { return _mm512_sub_epi16(a, b); }
    static V mullo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
};

} // namespace

void blurStripAVX512(uint8_t* img, size_t stride, int rows, const BoxPass* pass, uint8_t* ring0, uint8_t* ring1) {
    blurStripPasses<AVX512>(img, stride, rows, pass, ring0, ring1);
}
