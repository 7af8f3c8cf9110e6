/*
 * Lays out the picker by arithmetic alone: at width 320 the columns start at 10, 113.33 and
 * 216.67.
 */
#include "app/picker/Palette.h"

namespace app {

CGRect swatchFrame(const Swatch& swatch, double width, double statusBar) {
    double p = (width - 10) / 3;
    return CGRectMake(10 + swatch.column * p, statusBar + 60.0 * swatch.row, p - 10, 50);
}

CGRect hexButtonFrame(double width, double statusBar) { return CGRectMake(10, statusBar + 360, width - 20, 50); }

} // namespace app
