/*
 * Turns a cell's point ids into the outline that the other methods measure, hit-test, fit pictures
 * to and draw. insetPolygon has to run first, since it alone builds mOutline from the owner's
 * current points; until then the outline is empty and the queries give their empty results.
 * updatePolygonPoint can afterwards move the points of that outline, but the next insetPolygon
 * discards such changes. Only the id and the point ids are read from and written to JSON.
 */
#include "Render/Effects/SuperGrid/SuperGridPolygonModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/SuperGrid/PointModel.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Geometry/ClipperCoordinates.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

namespace {

// Layout units to Clipper's integers.
constexpr double kClipperScale = 10000.0;
// Clipper counts the miter limit in multiples of the offset distance, so a corner stays pointed
// until its tip would lie more than 20 offsets away. The arc tolerance matters only for round
// joins, and insetPolygon asks for mitered ones.
constexpr double kMiterLimit = 20.0;
constexpr double kArcTolerance = 0.25;

}  // namespace

SuperGridPolygonModel::SuperGridPolygonModel(const JsonValue& json, SuperGridLayoutModel* owner)
    : mOwner(owner) {
    // Malformed input leaves the members empty instead of failing, and a cell without point ids
    // later gets no outline.
    if (!json.IsObject()) return;
    auto id = json.FindMember("id");
    if (id != json.MemberEnd() && id->value.IsString()) mId = id->value.GetString();
    auto polygon = json.FindMember("polygon");
    if (polygon == json.MemberEnd() || !polygon->value.IsArray()) return;
    for (const JsonValue& pointId : polygon->value.GetArray()) {
        // Elements that are not strings are dropped and the rest keep their order, which is the
        // order in which the outline is walked.
        if (pointId.IsString()) mPointIds.emplace_back(pointId.GetString());
    }
}

// Positions are looked up by id on each call, so the method must be called again after points move
// or the inset changes. The old outline is cleared first, so every early return leaves the cell
// without one.
void SuperGridPolygonModel::insetPolygon(float inset) {
    mOutline.clear();
    ClipperLib::Path path;
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const std::string& id : mPointIds) {
        const PointModel* point = mOwner != nullptr ? mOwner->getPointById(id) : nullptr;
        // An unknown id is left out and its two neighbours are joined directly; a null owner makes
        // every id unknown.
        if (point == nullptr) continue;
        bool valid = false;
        const Vec2T<float> p = point->getPosition(valid);
        ClipperLib::IntPoint q;
        ToClipperCoordinate(p.x, kClipperScale, q.X);
        ToClipperCoordinate(p.y, kClipperScale, q.Y);
        path.push_back(q);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Fewer than three points enclose no area. This return also keeps the FLT_MAX start values out
    // of the arithmetic below.
    if (path.size() < 3) return;
    // An inset deeper than half the smaller side would turn the cell inside out.
    const float deepest = std::min(maxX - minX, maxY - minY) / 2.0f;
    if (inset > deepest) inset = deepest;
    // Clipper grows a closed polygon for a positive delta and shrinks it for a negative one, hence
    // the sign: an inset of 5 becomes -50000, and an inset of 0 becomes +10000, one layout unit
    // outwards.
    const double delta =
        inset == 0.0f ? kClipperScale : -static_cast<double>(inset) * kClipperScale;
    ClipperLib::Paths result;
    try {
        ClipperLib::ClipperOffset offset(kMiterLimit, kArcTolerance);
        offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(result, delta);
    } catch (...) {
        ZELogWarn("Collage cell %s: its outline could not be inset", mId.c_str());
        return;
    }
    // Offsetting can split a narrow shape into several rings or leave none, so each ring becomes
    // its own polyline, scaled back to layout units.
    for (const ClipperLib::Path& ring : result) {
        if (ring.empty()) continue;
        std::vector<Vec2T<float>> polyline;
        polyline.reserve(ring.size());
        for (const ClipperLib::IntPoint& q : ring) {
            polyline.emplace_back(static_cast<float>(q.X / kClipperScale),
                                  static_cast<float>(q.Y / kClipperScale));
        }
        mOutline.push_back(std::move(polyline));
    }
}

RectT<float> SuperGridPolygonModel::getBounds() const {
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const auto& polyline : mOutline) {
        for (const Vec2T<float>& p : polyline) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    // Without points the subtraction below would overflow to minus infinity, so the empty case
    // returns a fixed size of -1 instead.
    if (minX == FLT_MAX) return {FLT_MAX, FLT_MAX, -1.0f, -1.0f};
    return {minX, minY, maxX - minX, maxY - minY};
}

// Sums the signed triangles between the origin and each edge, weighting each triangle's centroid
// by its area. The sign depends on the winding but cancels in the final division: the square
// (0,0), (2,0), (2,2), (0,2) gives area -4 and cx -4, so x is 1.
Vec2T<float> SuperGridPolygonModel::getWeightCenter() const {
    std::vector<Vec2T<float>> points;
    for (const auto& polyline : mOutline)
        points.insert(points.end(), polyline.begin(), polyline.end());
    if (points.empty()) return {0.0f, 0.0f};
    float cx = 0.0f, cy = 0.0f, area = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec2T<float>& p = points[i];
        const Vec2T<float>& n = points[(i + 1) % points.size()];
        const float a = 0.5f * (p.y * n.x - p.x * n.y);
        cx += (p.x + n.x) * a / 3.0f;
        cy += (p.y + n.y) * a / 3.0f;
        area += a;
    }
    // Points on one line enclose no area; the first point stands in to avoid dividing by zero.
    if (area == 0.0f) return points.front();
    return {cx / area, cy / area};
}

bool SuperGridPolygonModel::isPointInside(const Vec2T<float>& p) const {
    for (const auto& polyline : mOutline) {
        bool inside = false;
        for (size_t i = 0, j = polyline.size() - 1; i < polyline.size(); j = i++) {
            const Vec2T<float>& a = polyline[i];
            const Vec2T<float>& b = polyline[j];
            // The first test holds only when the edge's ends lie on different sides of p.y, so a
            // horizontal edge never reaches the division. Counting equality on one side only makes
            // a vertex shared by two edges count consistently.
            if ((p.y <= b.y) != (p.y <= a.y) &&
                p.x <= a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
                inside = !inside;
            }
        }
        if (inside) return true;
    }
    return false;
}

// With bounds of 200 x 100 and a picture of 100 x 100, sx is 2 and sy is 1. Cover scales by 2 and
// moves the picture up by 50, so the overflow is shared between top and bottom; inside scales by 1
// and leaves 50 free on the left and right.
AffineT<float> SuperGridPolygonModel::getFitTransform(const Vec2T<float>& size,
                                                      int32_t kind) const {
    const RectT<float> bounds = getBounds();
    const float sx = bounds.width / size.x;
    const float sy = bounds.height / size.y;
    float scaleX = 0.0f, scaleY = 0.0f;
    switch (kind) {
        case kFitOwnSize:
            scaleX = scaleY = 1.0f;
            break;
        case kFitCover:
            scaleX = scaleY = std::max(sx, sy);
            break;
        case kFitStretch:
            scaleX = sx;
            scaleY = sy;
            break;
        case kFitWidth:
            scaleX = scaleY = sx;
            break;
        case kFitHeight:
            scaleX = scaleY = sy;
            break;
        case kFitInside:
            scaleX = scaleY = std::min(sx, sy);
            break;
        default:
            break;
    }
    return AffineT<float>(scaleX, 0.0f, bounds.x + (bounds.width - size.x * scaleX) / 2.0f, 0.0f,
                          scaleY, bounds.y + (bounds.height - size.y * scaleY) / 2.0f);
}

void SuperGridPolygonModel::updatePolygonPoint(const std::vector<Vec2T<float>>& points) {
    size_t next = 0;
    for (auto& polyline : mOutline) {
        for (Vec2T<float>& p : polyline) {
            // A short list leaves the remaining points as they were, and surplus entries are
            // ignored; the number of points never changes.
            if (next == points.size()) return;
            p = points[next++];
        }
    }
}

void SuperGridPolygonModel::getPolygonPathCommands(PLPath& path, float roundness) const {
    const bool rounded = roundness > 0.0f && roundness <= 1.0f;
    for (const auto& polyline : mOutline) {
        const size_t count = polyline.size();
        if (count == 0) continue;
        if (!rounded) {
            path.moveTo(Vec2T<double>(polyline[0].x, polyline[0].y));
            for (size_t i = 1; i < count; ++i)
                path.lineTo(Vec2T<double>(polyline[i].x, polyline[i].y));
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            const Vec2T<float>& p = polyline[i];
            const Vec2T<float>& q = polyline[(i + count - 1) % count];
            const Vec2T<float>& n = polyline[(i + 1) % count];
            const Vec2T<float> u(q.x - p.x, q.y - p.y);
            const Vec2T<float> v(n.x - p.x, n.y - p.y);
            // The angle between the two edges at the corner, from 0 to pi; the absolute value
            // makes it independent of the winding.
            const float theta = std::atan2(std::fabs(u.x * v.y - u.y * v.x), u.x * v.x + u.y * v.y);
            const float lu = std::hypot(u.x, u.y);
            const float lv = std::hypot(v.x, v.y);
            // At most half the shorter edge is used, so the arcs at both ends of an edge cannot
            // overlap. With edges of 100 and 60 and roundness 0.5, t is 15.
            const float t = std::min(lu, lv) * roundness / 2.0f;
            // Repeated points give an edge of length 0; the checks then keep the corner itself
            // instead of dividing by zero.
            const Vec2T<double> start(p.x + (lu > 0.0f ? u.x * (t / lu) : 0.0f),
                                      p.y + (lu > 0.0f ? u.y * (t / lu) : 0.0f));
            if (i == 0) {
                path.moveTo(start);
            } else {
                path.lineTo(start);
            }
            const float endX = p.x + (lv > 0.0f ? v.x * (t / lv) : 0.0f);
            const float endY = p.y + (lv > 0.0f ? v.y * (t / lv) : 0.0f);
            // The radius at which an arc touches both edges at distance t from the corner: for a
            // right angle the tangent is 1, so t = 15 gives radius 15.
            path.arcToWithRadius(p.x, p.y, endX, endY, t * std::tan(theta / 2.0f));
        }
    }
    path.closePath();
}

// Writes the keys the constructor reads. The inset outline is not stored, so a cell read back
// needs insetPolygon again.
void SuperGridPolygonModel::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("id");
    writer.String(mId.c_str());
    writer.Key("polygon");
    writer.StartArray();
    for (const std::string& id : mPointIds) writer.String(id.c_str());
    writer.EndArray();
    writer.EndObject();
}

}  // namespace Tolvane::Core
