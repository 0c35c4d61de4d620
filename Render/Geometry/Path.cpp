/*
 * Builds a path as an ordered list of owned segments and answers questions about it by fraction of
 * total length. New segments start at mLastPoint, the pen, and mFirstPoint and mLastPoint are
 * moved along with the segments by every transform. cache sums the segments' lengths into
 * fractions; locate turns a path fraction into a segment and a local parameter, on which
 * getPointAt and split rest. updateCache must therefore run before locate. Copies and split pieces
 * hold duplicated segments, so changing them leaves the source path untouched.
 */
#include "Render/Geometry/Path.h"

#include <algorithm>
#include <cmath>

#include "Render/Geometry/Bezier.h"
#include "Render/Geometry/PathCurveFitter.h"

namespace Tolvane::Core {

namespace {

// Serves both as a coordinate tolerance per axis in samePoint and as a fraction of the path's
// length in split.
constexpr float kPointEpsilon = 1e-6f;

bool samePoint(const Vec2T<float>& a, const Vec2T<float>& b) {
    return std::fabs(a.x - b.x) <= kPointEpsilon && std::fabs(a.y - b.y) <= kPointEpsilon;
}

}  // namespace

// A new path is marked clean because moveTo refuses a dirty one; the first moveTo then dirties it,
// so a second one in a row is ignored.
Path::Path() { markDirty(false); }

Path::Path(const Path& other) : CacheableObject() { *this = other; }

Path& Path::operator=(const Path& other) {
    // Without this test a self-assignment would clear the segments it is about to copy.
    if (this == &other) return *this;
    mSegments.clear();
    mSegments.reserve(other.mSegments.size());
    for (const auto& segment : other.mSegments) mSegments.push_back(segment->duplicate());
    mFirstPoint = other.mFirstPoint;
    mLastPoint = other.mLastPoint;
    mClosed = other.mClosed;
    mDirection = other.mDirection;
    // The measures are reset rather than copied, and markDirty has them rebuilt from the copied
    // segments.
    mSegmentFractions.clear();
    mSegmentLengths.clear();
    mLength = 0.0f;
    mBbox = RectT<float>();
    markDirty();
    return *this;
}

Path::~Path() = default;

void Path::moveTo(const Vec2T<float>& p) {
    if (!mSegments.empty() || isDirty()) return;
    mFirstPoint = p;
    mLastPoint = p;
    markDirty();
}

// The end point is read before the move, since segment is null afterwards. lineTo, bezierTo,
// quadTo and split all append through here, which keeps the pen on the end of the last segment.
void Path::appendSegment(std::unique_ptr<Line> segment) {
    mLastPoint = segment->lastPoint();
    mSegments.push_back(std::move(segment));
    markDirty();
}

void Path::lineTo(const Vec2T<float>& p) { appendSegment(std::make_unique<Line>(mLastPoint, p)); }

void Path::bezierTo(const Vec2T<float>& c1, const Vec2T<float>& c2, const Vec2T<float>& p) {
    appendSegment(std::make_unique<Bezier>(mLastPoint, c1, c2, p));
}

void Path::quadTo(const Vec2T<float>& c, const Vec2T<float>& p) {
    // The cubic with control points two thirds of the way to the quadratic's control point.
    const Vec2T<float> pen = mLastPoint;
    // For a pen at (0,0), c = (3,6) and p = (6,0) the cubic's control points are (2,4) and (4,4),
    // which traces the same curve as the quadratic.
    const Vec2T<float> c1 = pen + (c - pen) * 0.6666667f;
    const Vec2T<float> c2 = p + (c - p) * 0.6666667f;
    appendSegment(std::make_unique<Bezier>(pen, c1, c2, p));
}

// Sets the flag only; no closing segment is added, so length and box cover just the segments
// present.
void Path::closePath() {
    mClosed = true;
    markDirty();
}

// Sums the trapezoids under the chords, which gives minus twice the signed area; the bulge of a
// curve between its ends is not counted. The path from rect for a unit square at the origin sums
// to -2 and becomes a hole, as does a sum of 0 from a single line. An empty path keeps its
// direction.
void Path::setDirection() {
    if (mSegments.empty()) return;
    double sum = 0.0;
    for (const auto& segment : mSegments) {
        const Vec2T<float>& s = segment->startPoint();
        const Vec2T<float>& e = segment->lastPoint();
        sum += static_cast<double>(e.x - s.x) * static_cast<double>(e.y + s.y);
    }
    const Vec2T<float>& first = mSegments.front()->startPoint();
    const Vec2T<float>& last = mSegments.back()->lastPoint();
    // The edge back to the start is counted even when the path is open, because the sum is an area
    // only over a closed outline.
    if (!samePoint(first, last)) {
        sum += static_cast<double>(first.x - last.x) * static_cast<double>(first.y + last.y);
    }
    mDirection = sum <= 0.0 ? kPath2DirectionHole : kPath2DirectionSolid;
}

void Path::transform(const AffineT<float>& affine) {
    mFirstPoint = affine.transformPoint(mFirstPoint);
    for (auto& segment : mSegments) segment->transform(affine);
    mLastPoint = affine.transformPoint(mLastPoint);
    markDirty();
}

void Path::offset(const Vec2T<float>& v) {
    mFirstPoint += v;
    for (auto& segment : mSegments) segment->offset(v);
    mLastPoint += v;
    markDirty();
}

void Path::rotate(const Vec2T<float>& centre, float degrees) {
    mFirstPoint.rotateAround(degrees, centre);
    for (auto& segment : mSegments) segment->rotate(centre, degrees);
    mLastPoint.rotateAround(degrees, centre);
    markDirty();
}

void Path::scale(float s) {
    mFirstPoint *= s;
    for (auto& segment : mSegments) segment->scale(s);
    mLastPoint *= s;
    markDirty();
}

void Path::reversePath() {
    std::reverse(mSegments.begin(), mSegments.end());
    markPathDirty();
}

// Segments hold their own cached box and length, and cache reads those, so dirtying the path alone
// could add up stale values after a segment's points were changed.
void Path::markPathDirty() {
    for (auto& segment : mSegments) segment->markDirty();
    markDirty();
}

void Path::markPathSegmentDirty(size_t index) {
    if (index >= mSegments.size()) return;
    mSegments[index]->markDirty();
    markDirty();
}

// Lengths of 3 and 1 give fractions 0.75 and 0.25. An empty path gets length 0 and leaves mBbox as
// it was.
void Path::cache() {
    const size_t n = mSegments.size();
    mSegmentLengths.resize(n);
    mSegmentFractions.resize(n);
    mLength = 0.0f;
    if (n == 0) return;
    mBbox = mSegments.front()->getBbox();
    for (size_t i = 0; i < n; ++i) {
        mSegmentLengths[i] = mSegments[i]->length();
        mLength += mSegmentLengths[i];
        if (i > 0) mBbox.unite(mSegments[i]->getBbox());
    }
    // A path of zero length has no meaningful fractions; 0 keeps them finite.
    for (size_t i = 0; i < n; ++i) {
        mSegmentFractions[i] = mLength > 0.0f ? mSegmentLengths[i] / mLength : 0.0f;
    }
}

float Path::getLength() {
    updateCache();
    return mLength;
}

RectT<float> Path::getBbox() {
    updateCache();
    return mBbox;
}

// With fractions 0.25 and 0.75, f = 0.625 passes the first segment and gives index 1 and local
// 0.375 / 0.75 = 0.5. A fraction on a joint belongs to the earlier segment, at local 1. When
// rounding leaves the sum just below f, the result is false and index and local are not written.
bool Path::locate(float f, size_t& index, float& local) {
    float sum = 0.0f;
    for (size_t i = 0; i < mSegments.size(); ++i) {
        const float fraction = mSegmentFractions[i];
        if (f <= sum + fraction) {
            index = i;
            local = fraction > 0.0f ? (f - sum) / fraction : 0.0f;
            return true;
        }
        sum += fraction;
    }
    return false;
}

Vec2T<float> Path::getPointAt(float f) {
    updateCache();
    // With no segments the only point known is the one given to moveTo.
    if (mSegments.empty()) return mFirstPoint;
    f = std::clamp(f, 0.0f, 1.0f);
    size_t index = 0;
    float local = 0.0f;
    if (locate(f, index, local)) return mSegments[index]->get(local);
    return mSegments.back()->get(1.0f);
}

// The first segment in path order that reaches x wins, even if later ones cross it too. y is left
// alone when none does.
bool Path::getYForX(float x, float& y, int steps) {
    for (auto& segment : mSegments) {
        const float t = segment->getTForX(x, steps);
        if (t >= 0.0f && t <= 1.0f) {
            y = segment->get(t).y;
            return true;
        }
    }
    return false;
}

// Tries every pair of segments and appends to out without clearing it. Two straight segments
// meeting at a joint can report that point more than once, since Line counts both ends.
void Path::intersects(Path& other, std::vector<Vec2T<float>>& out) {
    updateCache();
    for (auto& mine : mSegments) {
        for (auto& theirs : other.mSegments) mine->intersects(theirs.get(), out);
    }
}

Path::SplitResult Path::split(float f) {
    updateCache();
    f = std::clamp(f, 0.0f, 1.0f);
    // A cut this close to an end gives an empty path and a full copy instead of a tiny sliver.
    if (f <= kPointEpsilon) return {std::make_unique<Path>(), duplicate()};
    if (1.0f - f <= kPointEpsilon) return {duplicate(), std::make_unique<Path>()};

    auto first = std::make_unique<Path>();
    auto second = std::make_unique<Path>();
    first->mDirection = mDirection;
    second->mDirection = mDirection;
    first->mFirstPoint = mFirstPoint;
    first->mLastPoint = mFirstPoint;

    size_t k = 0;
    float a = 0.0f;
    if (!locate(f, k, a)) {
        // Float error let f pass every segment: everything belongs to the first piece.
        for (const auto& segment : mSegments) first->appendSegment(segment->duplicate());
        first->updateCache();
        second->updateCache();
        return {std::move(first), std::move(second)};
    }
    for (size_t i = 0; i < k; ++i) first->appendSegment(mSegments[i]->duplicate());
    const bool last = k + 1 == mSegments.size();
    // A cut on an inner joint (a = 1) moves the whole segment to the first piece, which avoids a
    // zero-length remainder. The last segment is cut in any case, because otherwise the second
    // piece would have no segment at all.
    if (last || (a > 0.0f && a < 1.0f)) {
        Line::SplitResult halves = mSegments[k]->split(a);
        const Vec2T<float> cut = halves.second->startPoint();
        first->appendSegment(std::move(halves.first));
        // Both pieces take the same cut value, so they meet exactly. On the second piece it is
        // only a starting value: appendSegment moves mLastPoint on to the end of what is added.
        first->mLastPoint = cut;
        second->mFirstPoint = cut;
        second->mLastPoint = cut;
        second->appendSegment(std::move(halves.second));
    } else {
        first->appendSegment(mSegments[k]->duplicate());
        second->mFirstPoint = first->mLastPoint;
        second->mLastPoint = first->mLastPoint;
    }
    for (size_t i = k + 1; i < mSegments.size(); ++i)
        second->appendSegment(mSegments[i]->duplicate());
    first->updateCache();
    second->updateCache();
    return {std::move(first), std::move(second)};
}

std::unique_ptr<Path> Path::split(float f1, float f2) {
    if (f1 == f2 || f1 >= 1.0f) return std::make_unique<Path>();
    SplitResult outer = split(f1);
    // f2 is restated as a fraction of what remains after f1: 0.25 to 0.75 gives 0.5 / 0.75 = 2/3
    // of the second piece. The test above keeps the divisor from being 0, and an f2 below f1 is
    // clamped to 0 and yields an empty path.
    SplitResult inner = outer.second->split((f2 - f1) / (1.0f - f1));
    return std::move(inner.first);
}

std::unique_ptr<Path> Path::duplicate() const {
    auto copy = std::make_unique<Path>();
    for (const auto& segment : mSegments) copy->mSegments.push_back(segment->duplicate());
    copy->mSegmentFractions = mSegmentFractions;
    copy->mClosed = mClosed;
    copy->mLastPoint = mLastPoint;
    copy->mDirection = mDirection;
    copy->mFirstPoint = mFirstPoint;
    copy->mSegmentLengths = mSegmentLengths;
    copy->mLength = mLength;
    copy->mBbox = mBbox;
    // The measures are copied along with the dirty state, so a copy of a clean path needs no
    // rebuild and a copy of a dirty one does not pass old values off as current.
    copy->markDirty(isDirty());
    return copy;
}

std::unique_ptr<Path> Path::line(const Vec2T<float>& a, const Vec2T<float>& b) {
    auto path = std::make_unique<Path>();
    path->moveTo(a);
    path->lineTo(b);
    return path;
}

std::unique_ptr<Path> Path::bezier(const Vec2T<float>& p0, const Vec2T<float>& c1,
                                   const Vec2T<float>& c2, const Vec2T<float>& p3) {
    auto path = std::make_unique<Path>();
    path->moveTo(p0);
    path->bezierTo(c1, c2, p3);
    return path;
}

std::unique_ptr<Path> Path::rect(const RectT<float>& r) {
    auto path = std::make_unique<Path>();
    path->moveTo({r.x, r.y});
    path->lineTo({r.x + r.width, r.y});
    path->lineTo({r.x + r.width, r.y + r.height});
    path->lineTo({r.x, r.y + r.height});
    // The fourth side is drawn as a real segment, so getLength gives the full perimeter, 2 (width
    // + height).
    path->lineTo({r.x, r.y});
    path->closePath();
    return path;
}

std::unique_ptr<Path> Path::segmentCircle(const Vec2T<float>& centre, float radius, int count) {
    count = std::clamp(count, kMinCircleSegments, kMaxCircleSegments);
    const float step = 360.0f / static_cast<float>(count);
    const Vec2T<float> start(centre.x, centre.y - radius);
    auto path = std::make_unique<Path>();
    path->moveTo(start);
    // Corner i at i * step degrees; counting corners rather than summing angles keeps float
    // error from adding a stray corner next to the start.
    for (int i = 1; i < count; ++i) {
        const float rad = step * static_cast<float>(i) * kDegreesToRadians;
        const float c = std::cos(rad);
        const float s = std::sin(rad);
        const float dx = start.x - centre.x;
        const float dy = start.y - centre.y;
        // Turns the start offset (0, -radius) about the centre; a quarter turn at radius 1 gives
        // (1,0). The loop adds count - 1 lines and leaves the last side to closePath, so getLength
        // does not include that side.
        path->lineTo({centre.x + c * dx - s * dy, centre.y + s * dx + c * dy});
    }
    path->closePath();
    return path;
}

// n points give n - 1 lines in an open path, and fewer than two give null, which callers must
// check for. Segments are pushed directly, so the end point and the dirty mark are set here
// instead of by appendSegment.
std::unique_ptr<Path> Path::lineStrip(const std::vector<Vec2T<float>>& points) {
    if (points.size() < 2) return nullptr;
    auto path = std::make_unique<Path>();
    path->mFirstPoint = points.front();
    for (size_t i = 1; i < points.size(); ++i) {
        path->mSegments.push_back(std::make_unique<Line>(points[i - 1], points[i]));
    }
    path->mLastPoint = points.back();
    path->markDirty();
    return path;
}

std::unique_ptr<Path> Path::smoothLineStrip(const std::vector<Vec2T<float>>& points, bool closed,
                                            float error) {
    // Only an empty list is turned away here; a single point still goes to the fitter.
    if (points.empty()) return nullptr;
    return PathCurveFitter(error).fit(points, closed);
}

}  // namespace Tolvane::Core
