#pragma once
// The two scalers behind CGContextDrawImage, reachable separately so tests can hold the
// fast one to the general one.
#include "platform/graphics/BitmapContext.h"

namespace graphics {

enum class DrawScaler {
    Automatic, // exact 2×, 3× and 4× shrinks by block means, everything else filtered
    General,   // always the filtered scaler
};

// CGContextDrawImage with the choice of scaler; the same tolerance of nulls.
void drawImage(CGContextRef c, CGRect rect, const UIImage* image, DrawScaler scaler);

// The K of an exact shrink, which Automatic draws by block means: rect at whole pixels and
// an image of exactly K × its size both ways, K from 2 to 4. 0 for anything else.
int exactShrinkFactor(CGRect rect, int pixelWidth, int pixelHeight);

} // namespace graphics
