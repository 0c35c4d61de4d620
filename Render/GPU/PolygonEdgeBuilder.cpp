/*
 * Offsets a polygon's corners to both sides and weaves the two outlines into one vertex array. The
 * setters only store pointers, so they come before build(), which empties the old outputs, checks
 * the inputs, computes both outlines corner by corner and then interleaves them. The inner outline
 * lies to the left of the direction of travel, so corners must run counterclockwise with y up for
 * it to fall inside.
 */
#include "Render/GPU/PolygonEdgeBuilder.h"

#include <cmath>

namespace Tolvane::Core {

namespace {

// Unit vector; a zero vector becomes (1, 0).
Vec2T<float> normalizeOrX(const Vec2T<float>& v) {
    const float len = v.length();
    return len > 0.0f ? v / len : Vec2T<float>(1.0f, 0.0f);
}

}  // namespace

void PolygonEdgeBuilder::setTextureCoordsBuffer3(const std::vector<Vec3T<float>>* coords) {
    mTexCoords = coords;
    mInnerCoords.clear();
    mOuterCoords.clear();
}

void PolygonEdgeBuilder::clear() {
    mInnerVertices.clear();
    mOuterVertices.clear();
    mInnerCoords.clear();
    mOuterCoords.clear();
    mResult.clear();
}

void PolygonEdgeBuilder::build() {
    clear();
    // Written as a negated comparison so that a NaN width is turned away too.
    if (!(mEdgeWidth > 2e-6f) || !mVertices || !mTexCoords || mTexCoords->empty()) return;
    const std::vector<Vec2T<float>>& v = *mVertices;
    const std::vector<Vec3T<float>>& tc = *mTexCoords;
    const size_t n = v.size();
    if (tc.size() != n || n < 3) return;

    const float half = mEdgeWidth * 0.5f;
    for (size_t i = 0; i < n; ++i) {
        const Vec2T<float>& p = v[i == 0 ? n - 1 : i - 1];
        const Vec2T<float>& c = v[i];
        const Vec2T<float>& q = v[i + 1 == n ? 0 : i + 1];
        const Vec2T<float> a = normalizeOrX(c - p);
        const Vec2T<float> b = normalizeOrX(q - c);
        // The sum of both edge directions turned a quarter turn left. At the corner (0, 0) between
        // (0, 10) and (10, 0) it is (0.71, 0.71); with half = 1, m becomes 1.41 and the inner
        // vertex (1, 1).
        const Vec2T<float> nrm = normalizeOrX(Vec2T<float>(-(a.y + b.y), a.x + b.x));
        // Half the width over the cosine between the miter direction and the outgoing edge's
        // normal, so both offset edges run parallel to the polygon's at half the width.
        float m = half / (b.x * nrm.y - b.y * nrm.x);
        const float limit = half * kMaxMiterRatio;
        // The negated test also catches the infinity or NaN left by a cosine of zero.
        if (!(std::fabs(m) <= limit)) m = std::signbit(m) ? -limit : limit;
        mInnerVertices.push_back(c + nrm * m);
        mOuterVertices.push_back(c - nrm * m);
        mInnerCoords.emplace_back(tc[i].x, tc[i].y, tc[i].z, 1.0f);
        mOuterCoords.emplace_back(tc[i].x, tc[i].y, tc[i].z, 0.0f);
    }

    mResult.reserve(static_cast<size_t>(kStride) * 2 * (n + 1));
    auto put = [this](const Vec2T<float>& p, const Vec4T<float>& t) {
        mResult.insert(mResult.end(), {p.x, p.y, t.x, t.y, t.z, t.w});
    };
    // Runs one step past the last corner and wraps to corner 0, which closes the strip.
    for (size_t j = 0; j <= n; ++j) {
        const size_t i = j == n ? 0 : j;
        put(mOuterVertices[i], mOuterCoords[i]);
        put(mInnerVertices[i], mInnerCoords[i]);
    }
}

}  // namespace Tolvane::Core
