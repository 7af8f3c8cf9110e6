#pragma once
// An outline for custom drawing: moves, lines, cubic curves and closes, in logical points.
#include "platform/graphics/Geometry.h"

#include <vector>

struct Path {
    enum class Op {
        MoveTo,
        LineTo,
        CurveTo,
        Close
    };
    struct Element {
        Op op;             // what this element does
        CGPoint points[3]; // MoveTo/LineTo: [0]; CurveTo: control 1, control 2, end
    };
    std::vector<Element> elements; // in drawing order

    Path& moveTo(CGPoint p) {
        elements.push_back({Op::MoveTo, {p, {}, {}}});
        return *this;
    }
    Path& lineTo(CGPoint p) {
        elements.push_back({Op::LineTo, {p, {}, {}}});
        return *this;
    }
    Path& curveTo(CGPoint c1, CGPoint c2, CGPoint end) {
        elements.push_back({Op::CurveTo, {c1, c2, end}});
        return *this;
    }
    Path& close() {
        elements.push_back({Op::Close, {}});
        return *this;
    }
    Path& addRect(CGRect r) {
        return moveTo(r.origin).lineTo({r.maxX(), r.minY()}).lineTo({r.maxX(), r.maxY()}).lineTo({r.minX(), r.maxY()}).close();
    }
    // An ellipse of radii rx and ry about c, as four cubic quarters, starting at its right.
    Path& addEllipse(CGPoint c, double rx, double ry) {
        const double k = 0.5522847498; // the cubic approximation of a quarter circle
        moveTo({c.x + rx, c.y});
        curveTo({c.x + rx, c.y + k * ry}, {c.x + k * rx, c.y + ry}, {c.x, c.y + ry});
        curveTo({c.x - k * rx, c.y + ry}, {c.x - rx, c.y + k * ry}, {c.x - rx, c.y});
        curveTo({c.x - rx, c.y - k * ry}, {c.x - k * rx, c.y - ry}, {c.x, c.y - ry});
        curveTo({c.x + k * rx, c.y - ry}, {c.x + rx, c.y - k * ry}, {c.x + rx, c.y});
        return close();
    }
    bool empty() const { return elements.empty(); }
};
