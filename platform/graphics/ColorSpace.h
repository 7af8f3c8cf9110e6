#pragma once
// Colour spaces of images and bitmap contexts. Spaces are shared immortal objects:
// the Create functions hand out the same object every time and Release does nothing,
// so a space obtained from an image may be released or not without harm.

enum class CGColorSpaceModel {
    Monochrome,
    RGB
};

struct CGColorSpace {
    CGColorSpaceModel model; // what the components mean
    int components;          // colour components without alpha
};
using CGColorSpaceRef = CGColorSpace*;

CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceCreateDeviceGray();
void CGColorSpaceRelease(CGColorSpaceRef space);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space);
