/*
 * Builds outlines from sub-paths, transforms them, measures them and cuts them by length. Drawing
 * calls extend the path mCurrentPath points to, and changes mark the shape dirty so that cache can
 * later rebuild the lengths, fractions and bounding box from the paths. mCurrentPath is either
 * null or the last element of mPaths, which owns it; once it is null, a new path has to be begun
 * before lines and curves take effect. split depends on the cached fractions, so it refreshes them
 * first.
 */
#include "Render/Geometry/Shape.h"

#include <algorithm>
#include <cmath>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707963f;

// A point [x, y] of the mask outline JSON.
bool readPoint(const JsonValue& value, Vec2T<float>& out) {
    // Entries after the second are ignored. Note that out is overwritten even when the range check
    // below fails, so callers must use it only on success.
    if (!value.IsArray() || value.Size() < 2 || !value[0].IsNumber() || !value[1].IsNumber())
        return false;
    out.set(static_cast<float>(value[0].GetDouble()), static_cast<float>(value[1].GetDouble()));
    // A coordinate beyond the float range would poison every later computation.
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// A missing member and a value that is not a JSON boolean, such as 1 or "true", both count as
// false.
bool isTrue(const JsonValue& object, const char* key) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

}  // namespace

// Squared distance from (x, y) to the segment p-q. The projection t is clamped so that points past
// an end measure to that end: (13, 4) against (0, 0)-(10, 0) gives t = 1.3, clamped to 1, and 9 +
// 16 = 25. When p equals q, t stays 0 and the distance to p results.
float DeDistPtSegS(float x, float y, float px, float py, float qx, float qy) {
    const float pqx = qx - px;
    const float pqy = qy - py;
    const float d = pqx * pqx + pqy * pqy;
    float t = pqx * (x - px) + pqy * (y - py);
    if (d > 0) t /= d;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = px + t * pqx - x;
    const float dy = py + t * pqy - y;
    return dx * dx + dy * dy;
}

Shape::Shape() = default;

// The base starts afresh instead of being copied, as the assignment drops the measures and marks
// the shape dirty anyway.
Shape::Shape(const Shape& other) : CacheableObject() { *this = other; }

Shape& Shape::operator=(const Shape& other) {
    if (this == &other) return *this;
    mPaths.clear();
    for (const auto& path : other.mPaths) mPaths.push_back(std::make_unique<Path>(*path));
    // The pointer must lead into this shape's own paths, never into those of other. Here the last
    // path becomes current even if other had none open, whereas duplicate and copy keep a null
    // current path null.
    mCurrentPath = mPaths.empty() ? nullptr : mPaths.back().get();
    mPathLengths.clear();
    mPathFractions.clear();
    mLength = 0.0f;
    mBbox = RectT<float>();
    markDirty();
    return *this;
}

Shape::~Shape() = default;

std::unique_ptr<Shape> Shape::create() { return std::make_unique<Shape>(); }

std::unique_ptr<Shape> Shape::duplicate() const {
    auto copy = std::make_unique<Shape>();
    for (const auto& path : mPaths) copy->mPaths.push_back(path->duplicate());
    if (mCurrentPath && !copy->mPaths.empty()) copy->mCurrentPath = copy->mPaths.back().get();
    return copy;
}

void Shape::copy(Shape& other) {
    if (this == &other) return;
    clear();
    // Brings the source's measures up to date before they are taken over below; this is why other
    // is not const.
    other.updateCache();
    for (const auto& path : other.mPaths) mPaths.push_back(path->duplicate());
    if (other.mCurrentPath && !mPaths.empty()) mCurrentPath = mPaths.back().get();
    mPathLengths = other.mPathLengths;
    mPathFractions = other.mPathFractions;
    mLength = other.mLength;
    mBbox = other.mBbox;
    // clear marked this shape dirty. The measures just copied belong to the copied paths, so that
    // mark is taken back.
    markDirty(false);
}

void Shape::clear() {
    mPaths.clear();
    mCurrentPath = nullptr;
    markDirty();
}

// Begins a new path even if the current one was not closed; the old one stays in mPaths as it is.
// Paths are held by pointer, so mCurrentPath survives growth of the vector.
void Shape::moveTo(const Vec2T<float>& p) {
    mPaths.push_back(std::make_unique<Path>());
    mCurrentPath = mPaths.back().get();
    mCurrentPath->moveTo(p);
    markDirty();
}

void Shape::lineTo(const Vec2T<float>& p) {
    // Without a begun path the call is dropped silently; the curve calls and closePath do the
    // same.
    if (!mCurrentPath) return;
    mCurrentPath->lineTo(p);
    markDirty();
}

void Shape::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    bezierTo({c1x, c1y}, {c2x, c2y}, {x, y});
}

void Shape::bezierTo(const Vec2T<float>& c1, const Vec2T<float>& c2, const Vec2T<float>& p) {
    if (!mCurrentPath) return;
    mCurrentPath->bezierTo(c1, c2, p);
    markDirty();
}

void Shape::quadTo(float cx, float cy, float x, float y) { quadTo({cx, cy}, {x, y}); }

void Shape::quadTo(const Vec2T<float>& c, const Vec2T<float>& p) {
    if (!mCurrentPath) return;
    mCurrentPath->quadTo(c, p);
    markDirty();
}

void Shape::closePath() {
    if (!mCurrentPath) return;
    mCurrentPath->closePath();
    // Later lines and curves are ignored until moveTo or arc begins another path.
    mCurrentPath = nullptr;
    markDirty();
}

void Shape::appendPath(std::unique_ptr<Path> path) {
    if (!path) {
        ZELogInfo("path is nullptr");
        return;
    }
    mPaths.push_back(std::move(path));
    mCurrentPath = nullptr;
    markDirty();
}

void Shape::lineStrip(const std::vector<Vec2T<float>>& points) {
    auto path = Path::lineStrip(points);
    // A null result is dropped here, which keeps appendPath from logging it.
    if (path) appendPath(std::move(path));
}

void Shape::smoothLineStrip(const std::vector<Vec2T<float>>& points, bool closed, float error) {
    auto path = Path::smoothLineStrip(points, closed, error);
    if (path) appendPath(std::move(path));
}

void Shape::rect(float x, float y, float w, float h) {
    moveTo(x, y);
    lineTo(x, y + h);
    lineTo(x + w, y + h);
    lineTo(x + w, y);
    closePath();
}

// Rounds the corners whose bits are set in type and leaves the others sharp, going round in the
// same order as rect. The last side, along y, is drawn by closePath.
void Shape::roundRect(float x, float y, float w, float h, float radius, int type) {
    if (radius < 0.1f) {
        rect(x, y, w, h);
        return;
    }
    const float sw = w < 0 ? -1.0f : 1.0f;
    const float sh = h < 0 ? -1.0f : 1.0f;
    // The radius is limited to half of each side and takes the side's sign, so corners still turn
    // inwards for negative sizes: w = -20 with radius 15 gives rx = -10.
    const float rx = sw * std::min(std::fabs(w) * 0.5f, radius);
    const float ry = sh * std::min(std::fabs(h) * 0.5f, radius);
    // This factor measures handles from the corner, while the one in ellipse measures them from
    // the centre, so the two are not interchangeable.
    const float k = kRoundRectHandle;
    if (type & kRoundRectTopLeft) {
        moveTo(x + rx, y);
        bezierTo(x + k * rx, y, x, y + k * ry, x, y + ry);
    } else {
        moveTo(x, y);
    }
    if (type & kRoundRectBottomLeft) {
        lineTo(x, y + h - ry);
        bezierTo(x, y + h - k * ry, x + k * rx, y + h, x + rx, y + h);
    } else {
        lineTo(x, y + h);
    }
    if (type & kRoundRectBottomRight) {
        lineTo(x + w - rx, y + h);
        bezierTo(x + w - k * rx, y + h, x + w, y + h - k * ry, x + w, y + h - ry);
    } else {
        lineTo(x + w, y + h);
    }
    if (type & kRoundRectTopRight) {
        lineTo(x + w, y + ry);
        bezierTo(x + w, y + k * ry, x + w - k * rx, y, x + w - rx, y);
    } else {
        lineTo(x + w, y);
    }
    closePath();
}

void Shape::ellipse(float cx, float cy, float rx, float ry) {
    const float k = kCircleHandle;
    moveTo(cx - rx, cy);
    bezierTo(cx - rx, cy + k * ry, cx - k * rx, cy + ry, cx, cy + ry);
    bezierTo(cx + k * rx, cy + ry, cx + rx, cy + k * ry, cx + rx, cy);
    bezierTo(cx + rx, cy - k * ry, cx + k * rx, cy - ry, cx, cy - ry);
    bezierTo(cx - k * rx, cy - ry, cx - rx, cy - k * ry, cx - rx, cy);
    closePath();
}

// Approximates a circular arc by cubics, with direction 2 running to larger angles and direction 1
// to smaller ones. The path is left open, so callers may go on drawing from the arc's end.
void Shape::arc(float cx, float cy, float r, float a0, float a1, int direction) {
    float sweep = a1 - a0;
    if (direction == 2) {
        if (std::fabs(sweep) >= kTwoPi) {
            sweep = kTwoPi;
        } else {
            // One addition lands a finite negative sweep in [0, 2pi).
            if (sweep < 0) sweep = std::fmod(sweep, kTwoPi) + kTwoPi;
        }
    } else {
        if (std::fabs(sweep) >= kTwoPi) {
            sweep = -kTwoPi;
        } else if (sweep > 0) {
            // Going from 0 to a quarter turn in this direction takes the long way: pi/2 - 2pi =
            // -3pi/2.
            sweep = std::fmod(sweep, kTwoPi) - kTwoPi;
        }
    }
    // An infinite a1 has become a full turn by now. NaN has to stop here, before the conversion to
    // int below, which is undefined for it.
    if (!std::isfinite(sweep) || !std::isfinite(a0)) return;
    // About one cubic per quarter turn, rounded to the nearest count: a full turn gives 4 + 0.5,
    // cut to 4.
    const int n = std::clamp(static_cast<int>(std::fabs(sweep) / kHalfPi + 0.5f), 1, 5);
    const float h = sweep / static_cast<float>(n) / 2.0f;
    // Handle length relative to the radius, from half the angle of one piece. For a quarter turn h
    // is pi/4 and the result about 0.5523.
    float kappa = std::fabs(1.3333334f * (1.0f - std::cos(h)) / std::sin(h));
    // The tangent below points towards larger angles, so its handles are flipped for an arc
    // running the other way.
    if (direction == 1) kappa = -kappa;
    Vec2T<float> prev;
    Vec2T<float> prevTangent;
    for (int i = 0; i <= n; ++i) {
        const float a = a0 + sweep * static_cast<float>(i) / static_cast<float>(n);
        const float c = std::cos(a);
        const float s = std::sin(a);
        const Vec2T<float> p(cx + c * r, cy + s * r);
        const Vec2T<float> tangent(-s * r * kappa, c * r * kappa);
        if (i == 0) {
            // An open path is joined to the arc's start by a straight line. arcTo relies on this
            // for the stretch leading up to its rounding.
            if (mCurrentPath) {
                lineTo(p);
            } else {
                moveTo(p);
            }
        } else {
            bezierTo(prev + prevTangent, p - tangent, p);
        }
        prev = p;
        prevTangent = tangent;
    }
}

// Rounds the corner at (x1, y1) between the current point and (x2, y2) with a circle touching both
// legs. The path ends where the circle leaves the second leg, not at (x2, y2).
void Shape::arcTo(float x1, float y1, float x2, float y2, float radius) {
    if (!mCurrentPath) return;
    const Vec2T<float> p0 = mCurrentPath->getLastPoint();
    const Vec2T<float> p1(x1, y1);
    const Vec2T<float> p2(x2, y2);
    // No circle can be fitted if a leg has no length, the corner lies on the line between the
    // outer points, or the radius is next to nothing. The path then runs straight to the corner.
    if ((p1 - p0).lengthSquare() < 1e-12f || (p2 - p1).lengthSquare() < 1e-12f ||
        DeDistPtSegS(x1, y1, p0.x, p0.y, x2, y2) < 1e-12f || radius < 1e-6f) {
        lineTo(p1);
        return;
    }
    Vec2T<float> d0 = p0 - p1;
    Vec2T<float> d1 = p2 - p1;
    if (d0.length() > 1e-6f) d0 = d0 / d0.length();
    if (d1.length() > 1e-6f) d1 = d1 / d1.length();
    const float a = std::acos(std::clamp(d0.dot(d1), -1.0f, 1.0f));
    // Distance from the corner to the touching points along both legs: at a right angle tan(a / 2)
    // is 1, so it equals the radius.
    const float d = radius / std::tan(a / 2.0f);
    // Legs folding back on each other make d huge. Written as a negation, the test also catches
    // NaN.
    if (!(d <= 10000.0f)) {
        lineTo(p1);
        return;
    }
    // The sign tells which side the path turns to, and with it the centre's side and the arc's
    // direction. From (0, 0) by (10, 0) to (10, 10) with radius 5 it is 1: the centre is (5, 5),
    // and the arc goes from -pi/2 to 0, that is from (5, 0) to (10, 5).
    if (d1.x * d0.y - d1.y * d0.x > 0) {
        const float cx = p1.x + d0.x * d + d0.y * radius;
        const float cy = p1.y + d0.y * d - d0.x * radius;
        arc(cx, cy, radius, std::atan2(d0.x, -d0.y), std::atan2(-d1.x, d1.y), 2);
    } else {
        const float cx = p1.x + d0.x * d - d0.y * radius;
        const float cy = p1.y + d0.y * d + d0.x * radius;
        arc(cx, cy, radius, std::atan2(-d0.x, d0.y), std::atan2(d1.x, -d1.y), 1);
    }
}

void Shape::segmentCircle(const Vec2T<float>& centre, float radius, int count) {
    // Done here as well because appendPath returns early on a null path and would leave the old
    // one open.
    mCurrentPath = nullptr;
    appendPath(Path::segmentCircle(centre, radius, count));
}

Path2Direction Shape::getBackPathDirection() const {
    if (mCurrentPath) return mCurrentPath->getDirection();
    if (!mPaths.empty()) return mPaths.back()->getDirection();
    return kPath2DirectionSolid;
}

void Shape::setBackPathDirection() {
    // The fallback to the last path lets the direction be set after closePath, which leaves no
    // current path.
    Path* path = mCurrentPath ? mCurrentPath : (mPaths.empty() ? nullptr : mPaths.back().get());
    if (!path) return;
    path->setDirection();
    markDirty();
}

void Shape::setBackPathDirection(Path2Direction direction) {
    Path* path = mCurrentPath ? mCurrentPath : (mPaths.empty() ? nullptr : mPaths.back().get());
    if (!path) return;
    path->setDirection(direction);
    markDirty();
}

void Shape::setPathDirection(Path2Direction direction, size_t index) {
    if (index < mPaths.size()) mPaths[index]->setDirection(direction);
    markDirty();
}

void Shape::transformPaths(const AffineT<float>& affine) {
    for (auto& path : mPaths) {
        path->transform(affine);
        path->markPathDirty();
    }
    markDirty();
}

void Shape::applyMatrix(const Mat4T<float>& m) {
    // Takes the x and y rows of a column-major matrix and drops z; elements 12 and 13 are the
    // translation.
    const float* e = m.elements;
    transformPaths(AffineT<float>(e[0], e[4], e[12], e[1], e[5], e[13]));
}

// Turns about the origin, from the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1).
void Shape::rotate(float degrees) {
    const float rad = degrees * kDegreesToRadians;
    const float c = std::cos(rad);
    const float s = std::sin(rad);
    transformPaths(AffineT<float>(c, -s, 0, s, c, 0));
}

void Shape::translate(float tx, float ty) { transformPaths(AffineT<float>(1, 0, tx, 0, 1, ty)); }

void Shape::scale(float sx, float sy) { transformPaths(AffineT<float>(sx, 0, 0, 0, sy, 0)); }

void Shape::transform(const AffineT<float>& affine) {
    for (auto& path : mPaths) path->transform(affine);
    markDirty();
    // Measures again at once, whereas transformPaths leaves that to the next query.
    updateCache();
}

void Shape::cache() {
    if (mPaths.empty()) return;
    const size_t n = mPaths.size();
    mPathLengths.resize(n);
    mPathFractions.resize(n);
    mLength = 0.0f;
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        mPathLengths[i] = mPaths[i]->getLength();
        mLength += mPathLengths[i];
        // A path without segments keeps its entry in the length arrays, which must stay parallel
        // to mPaths, but its box must not stretch the union.
        if (mPaths[i]->segmentCount() == 0) continue;
        if (first) {
            mBbox = mPaths[i]->getBbox();
            first = false;
        } else {
            mBbox.unite(mPaths[i]->getBbox());
        }
    }
    // Needs the finished total, hence a second pass. Lengths 30 and 10 give 0.75 and 0.25; a total
    // of zero gives zeros instead of a division by zero.
    for (size_t i = 0; i < n; ++i)
        mPathFractions[i] = mLength > 0.0f ? mPathLengths[i] / mLength : 0.0f;
}

RectT<float> Shape::getBbox() {
    updateCache();
    return mBbox;
}

float Shape::getLength() {
    updateCache();
    return mLength;
}

void Shape::markShapeDirty() {
    // cache reads lengths and boxes from the paths, so paths changed in place have to be marked
    // along with the shape.
    for (auto& path : mPaths) path->markPathDirty();
    markDirty();
}

void Shape::markShapePathDirty(size_t index) {
    if (index < mPaths.size()) mPaths[index]->markPathDirty();
    markDirty();
}

// Cuts at the share f of the total length, leaving this shape's paths in place. Paths before the
// cut are duplicated into the first result, those after it into the second, and the path holding
// the cut is divided between both.
Shape::SplitResult Shape::split(float f) {
    updateCache();
    f = std::clamp(f, 0.0f, 1.0f);
    auto first = std::make_unique<Shape>();
    auto second = std::make_unique<Shape>();
    float sum = 0.0f;
    bool found = false;
    for (size_t i = 0; i < mPaths.size(); ++i) {
        const float fraction = mPathFractions[i];
        if (!found && f <= sum + fraction) {
            found = true;
            // Turns f into a share of this path alone. With fractions 0.75 and 0.25, f = 0.8 cuts
            // the second path at 0.05 / 0.25 = 0.2. A path without length is cut at 0 to avoid
            // dividing by zero.
            const float local = fraction > 0.0f ? (f - sum) / fraction : 0.0f;
            Path::SplitResult pieces = mPaths[i]->split(local);
            if (pieces.first->segmentCount() > 0) first->mPaths.push_back(std::move(pieces.first));
            if (pieces.second->segmentCount() > 0)
                second->mPaths.push_back(std::move(pieces.second));
        } else if (found) {
            second->mPaths.push_back(mPaths[i]->duplicate());
        } else {
            first->mPaths.push_back(mPaths[i]->duplicate());
        }
        sum += fraction;
    }
    first->markDirty();
    second->markDirty();
    first->updateCache();
    second->updateCache();
    return {std::move(first), std::move(second)};
}

std::unique_ptr<Shape> Shape::split(float f1, float f2) {
    // Also keeps the division below from meeting 1 - f1 = 0.
    if (f1 == f2 || f1 >= 1.0f) return std::make_unique<Shape>();
    SplitResult outer = split(f1);
    // The second part covers only f1 to 1, so f2 is rescaled to it: 0.25 and 0.75 give 0.5 / 0.75
    // = 2/3. This holds for f1 from 0 upwards.
    SplitResult inner = outer.second->split((f2 - f1) / (1.0f - f1));
    return std::move(inner.first);
}

// Adds one path per object that has at least one usable segment in "lines": two points make a
// line, four a cubic. Malformed objects and segments are skipped without failing the rest.
void Shape::addPathFromJson(const JsonValue& json) {
    if (!json.IsArray() || json.Empty()) return;
    for (const auto& element : json.GetArray()) {
        if (!element.IsObject()) continue;
        const bool hole = isTrue(element, "hole");
        const bool open = isTrue(element, "open");
        auto lines = element.FindMember("lines");
        if (lines == element.MemberEnd() || !lines->value.IsArray() || lines->value.Empty())
            continue;
        std::unique_ptr<Path> path;
        for (const auto& segment : lines->value.GetArray()) {
            if (!segment.IsArray()) continue;
            const rapidjson::SizeType count = segment.Size();
            if (count != 2 && count != 4) continue;
            Vec2T<float> p[4];
            bool valid = true;
            for (rapidjson::SizeType i = 0; i < count && valid; ++i)
                valid = readPoint(segment[i], p[i]);
            if (!valid) continue;
            // Created at the first valid segment, so an object without one adds nothing. Only that
            // segment's start point is used; later ones continue from the end of the previous
            // segment, whatever their own first point says.
            if (!path) {
                path = std::make_unique<Path>();
                path->moveTo(p[0]);
            }
            if (count == 2) {
                path->lineTo(p[1]);
            } else {
                path->bezierTo(p[1], p[2], p[3]);
            }
        }
        if (!path) continue;
        if (!open) path->closePath();
        if (hole) path->setDirection(kPath2DirectionHole);
        mPaths.push_back(std::move(path));
        // Unlike after closePath or appendPath, the path read last stays current, even when it was
        // closed.
        mCurrentPath = mPaths.back().get();
        markDirty();
    }
}

std::unique_ptr<Shape> Shape::createRect(float x, float y, float w, float h) {
    auto shape = create();
    shape->rect(x, y, w, h);
    return shape;
}

std::unique_ptr<Shape> Shape::createRect(const RectT<float>& r) {
    return createRect(r.x, r.y, r.width, r.height);
}

std::unique_ptr<Shape> Shape::createRoundRect(const RectT<float>& r, float radius, int type) {
    auto shape = create();
    shape->roundRect(r, radius, type);
    return shape;
}

std::unique_ptr<Shape> Shape::createArc(float cx, float cy, float r, float a0, float a1,
                                        int direction) {
    auto shape = create();
    shape->arc(cx, cy, r, a0, a1, direction);
    return shape;
}

std::unique_ptr<Shape> Shape::createCircle(float cx, float cy, float r) {
    auto shape = create();
    shape->circle(cx, cy, r);
    return shape;
}

std::unique_ptr<Shape> Shape::createEllipse(float cx, float cy, float rx, float ry) {
    auto shape = create();
    shape->ellipse(cx, cy, rx, ry);
    return shape;
}

std::unique_ptr<Shape> Shape::createSegmentCircle(const Vec2T<float>& centre, float radius,
                                                  int count) {
    auto shape = create();
    shape->segmentCircle(centre, radius, count);
    return shape;
}

// The path stays open, with a single segment.
std::unique_ptr<Shape> Shape::createLine(const Vec2T<float>& a, const Vec2T<float>& b) {
    auto shape = create();
    shape->moveTo(a);
    shape->lineTo(b);
    return shape;
}

std::unique_ptr<Shape> Shape::createLine(float x1, float y1, float x2, float y2) {
    return createLine(Vec2T<float>(x1, y1), Vec2T<float>(x2, y2));
}

}  // namespace Tolvane::Core
