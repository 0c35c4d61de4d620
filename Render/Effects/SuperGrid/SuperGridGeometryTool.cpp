/*
 * Answers small geometric questions for the layout classes, such as where a named corner lies, how
 * far along a segment a vector reaches and what bounds four points have. Each function works from
 * its arguments alone, so they share no state. The one order to keep is to test a name with
 * isEdgePoint before asking for its position.
 */
#include "Render/Effects/SuperGrid/SuperGridGeometryTool.h"

#include <algorithm>
#include <cmath>

namespace Tolvane::Core {

bool SuperGridGeometryTool::isEdgePoint(const std::string& id) {
    return id == "LEFT_TOP" || id == "RIGHT_TOP" || id == "RIGHT_BOTTOM" || id == "LEFT_BOTTOM";
}

Vec2T<float> SuperGridGeometryTool::transformEdgePointToPointModelWithId(const std::string& id) {
    // The last return serves LEFT_BOTTOM and every unknown id alike, so without a prior
    // isEdgePoint test a misspelt name silently lands in the lower left.
    if (id == "LEFT_TOP") return {0.0f, 0.0f};
    if (id == "RIGHT_TOP") return {1.0f, 0.0f};
    if (id == "RIGHT_BOTTOM") return {1.0f, 1.0f};
    return {0.0f, 1.0f};
}

float SuperGridGeometryTool::clamp(float v, float lo, float hi) {
    // A NaN fails both comparisons and is returned as it came.
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

float SuperGridGeometryTool::projectPercent(const Vec2T<float>& v, const Vec2T<float>& a,
                                            const Vec2T<float>& b) {
    const Vec2T<float> d(b.x - a.x, b.y - a.y);
    const float dd = d.x * d.x + d.y * d.y;
    // Avoids a division by zero. Otherwise a = (10, 0), b = (30, 0) and v = (5, 0) give d = (20,
    // 0) and 100 / 400 = 0.25; the result is not limited to 0..1.
    if (dd == 0.0f) return 0.0f;
    return (v.x * d.x + v.y * d.y) / dd;
}

Vec2T<float> SuperGridGeometryTool::project(const Vec2T<float>& p, const Vec2T<float>& a,
                                            const Vec2T<float>& b) {
    const Vec2T<float> d(b.x - a.x, b.y - a.y);
    const float dd = d.x * d.x + d.y * d.y;
    if (dd == 0.0f) return a;
    const float k = (p.x * d.x + p.y * d.y) / dd;
    return {a.x + d.x * k, a.y + d.y * k};
}

float SuperGridGeometryTool::distanceBetween(const Vec2T<float>& a, const Vec2T<float>& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

float SuperGridGeometryTool::angleBetween(const Vec2T<float>& u, const Vec2T<float>& v) {
    // Cross and dot product carry the same length factor, so neither vector needs unit length.
    // From (1, 0) to (0, 1) this is atan2(1, 0), a positive quarter turn, which looks clockwise
    // because y points down.
    return std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
}

Vec2T<float> SuperGridGeometryTool::getRectCenter(const RectT<float>& rect) {
    return {rect.x + rect.width / 2.0f, rect.y + rect.height / 2.0f};
}

RectT<float> SuperGridGeometryTool::createRectFromCorner(const Vec2T<float>& p1,
                                                         const Vec2T<float>& p2,
                                                         const Vec2T<float>& p3,
                                                         const Vec2T<float>& p4) {
    constexpr float kLimit = 1e8f;
    float minX = std::min(p1.x, kLimit), minY = std::min(p1.y, kLimit);
    float maxX = std::max(p1.x, -kLimit), maxY = std::max(p1.y, -kLimit);
    // The corners may come in any order: (8, 5), (2, 1), (8, 1) and (2, 5) give x 2, y 1, width 6
    // and height 4.
    for (const Vec2T<float>* p : {&p2, &p3, &p4}) {
        minX = std::min(minX, p->x);
        minY = std::min(minY, p->y);
        maxX = std::max(maxX, p->x);
        maxY = std::max(maxY, p->y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineT<float> SuperGridGeometryTool::createTransformWithCenter(const Vec2T<float>& center,
                                                                const Vec2T<float>& position,
                                                                const Vec2T<float>& scale,
                                                                float degrees) {
    AffineT<float> transform;
    transform.set(center, position, scale, degrees);
    return transform;
}

}  // namespace Tolvane::Core
