#pragma once
// Separable blur of premultiplied 4-channel pixels (any channel order): three box passes
// each way, which together approximate a Gaussian whose standard deviation is half the
// radius, so the blur visibly reaches about one radius. Edges repeat the border pixel,
// so a constant field stays exactly constant.
#include <cstdint>

// pixels: height rows of stride bytes, each holding width 4-byte pixels. Radius in pixels;
// 0 or less, or a null buffer, leaves the pixels unchanged.
void boxBlurRGBA(uint8_t* pixels, int width, int height, int stride, int radiusPixels);

// Moves every colour toward (factor < 1) or away from (factor > 1) its grey of the same
// luminance (Rec. 709 weights): c' = l + factor * (c - l), clamped to the pixel's alpha.
// 1 leaves the pixels unchanged, 0 makes them grey. Red-first RGBA, premultiplied.
void adjustSaturationRGBA(uint8_t* pixels, int width, int height, int stride, double factor);
