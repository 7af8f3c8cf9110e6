#include "CATransform3D.h"

#include <cmath>

namespace {
CATransform3D multiply(const CATransform3D& a, const CATransform3D& b) {
    const double A[4][4] = {
        {a.m11, a.m12, a.m13, a.m14}, {a.m21, a.m22, a.m23, a.m24}, {a.m31, a.m32, a.m33, a.m34}, {a.m41, a.m42, a.m43, a.m44}};
    const double B[4][4] = {
        {b.m11, b.m12, b.m13, b.m14}, {b.m21, b.m22, b.m23, b.m24}, {b.m31, b.m32, b.m33, b.m34}, {b.m41, b.m42, b.m43, b.m44}};
    double R[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += A[i][k] * B[k][j];
            R[i][j] = s;
        }
    return {R[0][0], R[0][1], R[0][2], R[0][3], R[1][0], R[1][1], R[1][2], R[1][3],
            R[2][0], R[2][1], R[2][2], R[2][3], R[3][0], R[3][1], R[3][2], R[3][3]};
}
} // namespace

// The comparison is exact, so a rotation by 2π, whose sine rounds to a tiny non-zero number, does
// not count as the identity.
bool CATransform3DIsIdentity(const CATransform3D& t) { return t == CATransform3DIdentity; }
bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b) { return a == b; }

CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz) {
    CATransform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

CATransform3D CATransform3DMakeScale(double sx, double sy, double sz) {
    CATransform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0) return CATransform3DIdentity;
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    CATransform3D t;
    t.m11 = c + x * x * k;
    t.m12 = x * y * k + z * s;
    t.m13 = x * z * k - y * s;
    t.m21 = x * y * k - z * s;
    t.m22 = c + y * y * k;
    t.m23 = y * z * k + x * s;
    t.m31 = x * z * k + y * s;
    t.m32 = y * z * k - x * s;
    t.m33 = c + z * z * k;
    return t;
}

CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b) { return multiply(a, b); }

// The offset is measured in t's own coordinates: if t scales by 2, a tx of 10 ends up as m41 = 20.
CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz) {
    return multiply(CATransform3DMakeTranslation(tx, ty, tz), t);
}
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz) {
    return multiply(CATransform3DMakeScale(sx, sy, sz), t);
}
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z) {
    return multiply(CATransform3DMakeRotation(angle, x, y, z), t);
}

CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& a) {
    CATransform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t) { return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42}; }

TransformParts decomposeTransform(const CGAffineTransform& t) {
    TransformParts p;
    p.translationX = t.tx;
    p.translationY = t.ty;
    p.scaleX = std::hypot(t.a, t.b);
    // A zero x axis has no angle and cannot serve as divisor, so rotation stays 0 and scaleY is
    // the plain length of (c, d).
    if (p.scaleX == 0) {
        p.scaleY = std::hypot(t.c, t.d);
        return p;
    }
    p.rotation = std::atan2(t.b, t.a);
    // Dividing the determinant keeps the sign that a length would lose: a = 2, d = -3 and b = c =
    // 0 give -6 / 2 = -3, a mirrored y axis.
    p.scaleY = (t.a * t.d - t.b * t.c) / p.scaleX;
    return p;
}

CGAffineTransform composeTransform(const TransformParts& p) {
    double c = std::cos(p.rotation), s = std::sin(p.rotation);
    return {p.scaleX * c, p.scaleX * s, -p.scaleY * s, p.scaleY * c, p.translationX, p.translationY};
}
