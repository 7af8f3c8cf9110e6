#pragma once
// Timing functions: cubic Bézier curves from (0, 0) to (1, 1) mapping elapsed time to progress.
#include "platform/objc/Runtime.h"

#include <string_view>

inline constexpr std::string_view kCAMediaTimingFunctionLinear = "linear";
inline constexpr std::string_view kCAMediaTimingFunctionEaseIn = "easeIn";
inline constexpr std::string_view kCAMediaTimingFunctionEaseOut = "easeOut";
inline constexpr std::string_view kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline constexpr std::string_view kCAMediaTimingFunctionDefault = "default";

class CAMediaTimingFunction : public objc::NSObject {
    OBJC_CLASS_DECLARE(CAMediaTimingFunction)
public:
    CAMediaTimingFunction() = default;

    // The curve through the control points (c1x, c1y) and (c2x, c2y); x values are clamped to 0…1.
    static objc::Strong<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // One of the names above; an unknown name gives the default function.
    static objc::Strong<CAMediaTimingFunction> functionWithName(std::string_view name);

    // Progress (y) at elapsed fraction x of the duration, both 0…1.
    double valueAt(double x) const;
    // Control point 1 or 2 (index 1, 2); 0 and 3 are the fixed end points.
    void getControlPointAtIndex(long index, float point[2]) const;

private:
    float c1x_ = 0, c1y_ = 0; // first control point
    float c2x_ = 1, c2y_ = 1; // second control point
};
