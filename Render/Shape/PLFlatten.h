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
    double polyAreaS(size_t first, size_t count) const;
    void polyReverseS();
    static bool isConvex(const std::vector<Vec2T<double>>& points);

    // Deepest subdivision level.
    static constexpr int kMaxLevel = 10;
    // An open polyline ending this close to its start (in both coordinates) becomes a ring.
    static constexpr double kCloseDistance = 0.25;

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
