#pragma once
// 4×4 layer transforms in the row-vector convention (p' = p · M, translation in row 4),
// so that Concat(a, b) applies a first and the *Translate/*Rotate/*Scale functions apply
// the new step before the transform they are given.
#include "platform/graphics/Geometry.h"

struct CATransform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0; // row 1
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0; // row 2
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0; // row 3
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1; // row 4: translation
    bool operator==(const CATransform3D&) const = default;
};

inline constexpr CATransform3D CATransform3DIdentity{};

bool CATransform3DIsIdentity(const CATransform3D& t);
bool CATransform3DEqualToTransform(const CATransform3D& a, const CATransform3D& b);
CATransform3D CATransform3DMakeTranslation(double tx, double ty, double tz);
CATransform3D CATransform3DMakeScale(double sx, double sy, double sz);
// Rotation by angle radians about the axis (x, y, z); a zero axis gives the identity.
CATransform3D CATransform3DMakeRotation(double angle, double x, double y, double z);
// a, then b.
CATransform3D CATransform3DConcat(const CATransform3D& a, const CATransform3D& b);
CATransform3D CATransform3DTranslate(const CATransform3D& t, double tx, double ty, double tz);
CATransform3D CATransform3DScale(const CATransform3D& t, double sx, double sy, double sz);
CATransform3D CATransform3DRotate(const CATransform3D& t, double angle, double x, double y, double z);
CATransform3D CATransform3DMakeAffineTransform(const CGAffineTransform& t);
// The part that acts on the x-y plane.
CGAffineTransform CATransform3DGetAffineTransform(const CATransform3D& t);

// A 2-D transform taken apart as scale, then rotation about z, then translation; shear is
// dropped. Animations interpolate these parts so that rotations turn rather than shrink.
struct TransformParts {
    double translationX = 0; // points
    double translationY = 0; // points
    double rotation = 0;     // radians about z, in (-pi, pi]
    double scaleX = 1;       // factor along x
    double scaleY = 1;       // factor along y (negative for a mirrored transform)
};
TransformParts decomposeTransform(const CGAffineTransform& t);
CGAffineTransform composeTransform(const TransformParts& p);

namespace objc {
template <>
struct Encode<CATransform3D> {
    static constexpr std::string_view value = "{CATransform3D=dddddddddddddddd}";
};
} // namespace objc
