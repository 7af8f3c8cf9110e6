#pragma once
// The colour rules shared by the app and the extension: hex text to colour and
// back, the alpha text, the random colour and the dominant colour of an image.
#include "platform/objc/Object.h"
#include "store/ColorText.h"
#include "store/PixelSums.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class NSString;
class UIColor;
class UIImage;

namespace store {

// The colour of a six-digit text (alpha 1), or null when the text does not parse.
objc::Strong<UIColor> colorWithHexString(const NSString* text);
objc::Strong<UIColor> colorWithHexString(std::string_view text);

// Six lower-case digits of a colour's red, green and blue; null for no colour.
// The shared white object gives "ffffff" without looking at its components.
objc::Strong<NSString> hexValuesFromUIColor(const UIColor* color);
std::optional<std::string> hexTextFromColor(const UIColor* color);

// Three draws from a uniform 32-bit source, red, green, blue, each modulo 255
// and divided by 255: no component reaches 1. Alpha 1.
objc::Strong<UIColor> randomColor();
objc::Strong<UIColor> randomColor(const std::function<uint32_t()>& source);

// The mean of the premultiplied pixels of the image drawn at its logical size
// w x h into a bitmap of trunc(w) x trunc(h) pixels (rows of trunc(w * 4) bytes),
// summed row by row, transparent pixels included; black for no image, an empty one, or when the
// buffer or the bitmap cannot be made.
objc::Strong<UIColor> dominantColor(const UIImage* image);

// The colour of three bytes, each divided by 255 in single precision, alpha 1.
objc::Strong<UIColor> colorFromRgb8(Rgb8 c);

} // namespace store
