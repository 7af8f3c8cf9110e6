/*
 * Backs the colour space calls with two file-level objects, one per model, handed out by address.
 */
#include "platform/graphics/ColorSpace.h"

namespace {
CGColorSpace g_deviceRGB{CGColorSpaceModel::RGB, 3};
CGColorSpace g_deviceGray{CGColorSpaceModel::Monochrome, 1};
} // namespace

CGColorSpaceRef CGColorSpaceCreateDeviceRGB() { return &g_deviceRGB; }
CGColorSpaceRef CGColorSpaceCreateDeviceGray() { return &g_deviceGray; }
void CGColorSpaceRelease(CGColorSpaceRef) {}
// A null space reads as RGB instead of being dereferenced.
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) { return space ? space->model : CGColorSpaceModel::RGB; }
