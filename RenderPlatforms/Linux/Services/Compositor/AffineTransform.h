// A 2D affine transform (a, b, c, d, tx, ty) mapping (x, y) to (a x + c y + tx, b x + d y + ty),
// in picture coordinates whose origin is the top left with y pointing down: the convention of a
// video's display matrix ("preferred transform").
#pragma once

#include <cmath>

namespace Tolvane::Core {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const AffineTransform& o) const {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
    bool operator!=(const AffineTransform& o) const { return !(*this == o); }
    double determinant() const { return a * d - b * c; }

    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    // The inverse; false (and this unchanged in out) when the transform is degenerate.
    bool inverted(AffineTransform& out) const {
        const double det = determinant();
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
        AffineTransform inv;
        inv.a = d / det;
        inv.b = -b / det;
        inv.c = -c / det;
        inv.d = a / det;
        inv.tx = -(inv.a * tx + inv.c * ty);
        inv.ty = -(inv.b * tx + inv.d * ty);
        out = inv;
        return true;
    }
};

}  // namespace Tolvane::Core
