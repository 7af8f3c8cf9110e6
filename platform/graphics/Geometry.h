#pragma once
// Points, sizes, rectangles and affine transforms in logical points, with their runtime encodings.
#include "platform/objc/Encoding.h"

#include <cmath>

struct CGPoint {
    double x = 0; // horizontal, growing to the right
    double y = 0; // vertical, growing downwards
    // Exact comparison without tolerance: results of different arithmetic may differ in the last
    // bit, and a NaN never equals itself.
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;  // horizontal extent
    double height = 0; // vertical extent
    bool operator==(const CGSize&) const = default;
};

struct CGRect {
    CGPoint origin; // top-left corner
    CGSize size;    // extent from the origin
    bool operator==(const CGRect&) const = default;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    // Nothing normalises the size: a negative width puts maxX left of minX.
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    // Half-open: with x 0 and width 10, 0 is inside and 10 is not, so rectangles sharing an edge
    // never both claim a point. A zero or negative extent contains nothing.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
};

// x' = a x + c y + tx, y' = b x + d y + ty
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1; // the linear part
    double tx = 0, ty = 0;             // the translation
    bool operator==(const CGAffineTransform&) const = default;
};

struct UIEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0; // insets from each edge
    bool operator==(const UIEdgeInsets&) const = default;
};

inline CGPoint CGPointMake(double x, double y) { return {x, y}; }
inline CGSize CGSizeMake(double w, double h) { return {w, h}; }
inline CGRect CGRectMake(double x, double y, double w, double h) { return {{x, y}, {w, h}}; }
inline constexpr CGRect CGRectZero{};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
inline CGAffineTransform CGAffineTransformMakeRotation(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, double tx, double ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, double angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, double sx, double sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, const CGAffineTransform& t) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

namespace objc {
template <>
struct Encode<CGPoint> {
    static constexpr std::string_view value = "{CGPoint=dd}";
};
template <>
struct Encode<CGSize> {
    static constexpr std::string_view value = "{CGSize=dd}";
};
template <>
struct Encode<CGRect> {
    static constexpr std::string_view value = "{CGRect={CGPoint=dd}{CGSize=dd}}";
};
template <>
struct Encode<CGAffineTransform> {
    static constexpr std::string_view value = "{CGAffineTransform=dddddd}";
};
template <>
struct Encode<UIEdgeInsets> {
    static constexpr std::string_view value = "{UIEdgeInsets=dddd}";
};
} // namespace objc
