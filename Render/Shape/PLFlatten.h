// Turns a shape-layer path's current value (vertices with relative tangents, segment commands, a
// closed flag) into a polyline, the PLPathCache. The flatness tolerance follows the on-screen
// scale: flatten(1 / scale) gives a tolerance of 0.5 / scale pixels, so curves stay smooth when
// a layer is enlarged and cheap when it is shrunk. Owned by its path, which decides when to
// re-flatten.
#pragma once

#include <memory>
#include <vector>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLPathCache.h"

namespace Tolvane::Core {

class PLPath;

class PLFlatten {
public:
    explicit PLFlatten(PLPath* path);

    // flattenPath of the own path.
    void flatten(float x) { flattenPath(mPath, x); }
    // Rebuilds the cache from the path's value with tolerance 0.5 x.
    void flattenPath(PLPath* path, float x);
    const std::shared_ptr<PLPathCache>& pathCache() const { return mCache; }
    // Bounds of the polyline, recomputed when the stored box is empty.
    RectT<double> box();
    void clear();

    double tolerance() const { return mTolerance; }

    // Adds p4 (and the points before it) of the cubic from p1, the start not included.
    void bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                const Vec2T<double>& p4, int level, int type);
    // The quadratic form adds the midpoint of each flat piece.
    void bezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                int level, int type);
    void tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                         const Vec2T<double>& p4, int level);
    void tesselateBezier(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                         int level);
    // Adaptive subdivision: like tesselateBezier, but a flat piece also has to turn by less than
    // the angle tolerance (10 degrees) to end the recursion; a sharper corner within the flatness
    // tolerance ends it at the cusp (turns over 12 degrees) with the control point nearest to it,
    // so corners keep their vertex. Points on a straight piece between its ends add nothing. As
    // with tesselateBezier the start point is not added; nor is the end point, which the last
    // piece may replace by a point near it: the caller adds it.
    void tesselateBezier2(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                          const Vec2T<double>& p4, int level);
    void tesselateBezier2(const Vec2T<double>& p1, const Vec2T<double>& p2, const Vec2T<double>& p3,
                          int level);
    double polyAreaS(size_t first, size_t count) const;
    void polyReverseS();
    static bool isConvex(const std::vector<Vec2T<double>>& points);

    // Deepest subdivision level.
    static constexpr int kMaxLevel = 10;
    // An open polyline ending this close to its start (in both coordinates) becomes a ring.
    static constexpr double kCloseDistance = 0.25;
    // Below this a cross product counts as zero (the points are collinear).
    static constexpr double kCollinearEpsilon = 1e-30;
    // An angle tolerance below this switches the turn tests of tesselateBezier2 off.
    static constexpr double kAngleToleranceEpsilon = 0.01;

private:
    void addPoint(const Vec2T<double>& p);

    double mTolerance = 0.25;
    double mSquaredTolerance = 0.25;
    double mAngleTolerance;
    double mCuspLimit;
    RectT<double> mBox;
    std::shared_ptr<PLPathCache> mCache;
    PLPath* mPath;
};

}  // namespace Tolvane::Core
