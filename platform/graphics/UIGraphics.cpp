#include "platform/graphics/UIGraphics.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/UIImage.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {
// The screen's scale, for contexts that ask for it with 0.
constexpr double kScreenScale = 2;

std::vector<std::unique_ptr<Canvas>>& stack() {
    static std::vector<std::unique_ptr<Canvas>> s;
    return s;
}
} // namespace

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool, double scale) {
    // Zero, negative, NaN and infinite scales all become the screen's 2.
    if (!(scale > 0) || !std::isfinite(scale)) scale = kScreenScale;
    // A negative or non-finite side becomes 0, so the canvas gets finite sizes.
    double w = std::isfinite(size.width) ? std::max(size.width, 0.0) : 0;
    double h = std::isfinite(size.height) ? std::max(size.height, 0.0) : 0;
    stack().push_back(std::make_unique<Canvas>(w, h, scale));
}

objc::Strong<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
    if (stack().empty()) return {};
    return stack().back()->snapshot();
}

void UIGraphicsEndImageContext() {
    if (!stack().empty()) stack().pop_back();
}

Canvas* graphics::currentCanvas() { return stack().empty() ? nullptr : stack().back().get(); }
