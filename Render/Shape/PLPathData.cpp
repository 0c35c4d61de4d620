/*
 * Builds, edits, compares, blends and serialises one Bezier contour. The appending methods keep
 * two vectors in step: points, and commands with one entry fewer, one for each segment between
 * neighbouring points. Absolute control points become tangents relative to their vertex as they
 * arrive: the out tangent is stored on the point already there, the in tangent on the new one.
 * Lerp goes through addPathPoint, so its commands follow from the blended tangents. A static
 * registrar makes the type known to PropertyValue.
 */
#include "Render/Shape/PLPathData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValueKinds.h"

namespace Tolvane::Core {

namespace {

// Paths plug into PropertyValue as code 11.
struct PathKindRegistrar {
    // Runs during static initialisation of this translation unit, so no caller has to register the
    // type.
    PathKindRegistrar() { PropertyValueKinds::Register<PLPathData>(); }
} gPathKindRegistrar;

constexpr float kPointTolerance = 1e-6f;
// A quadratic's control handle, seen from either end, is two thirds of the way to the cubic's.
constexpr double kQuadToCubic = 2.0 / 3.0;

bool nearlyEqual(double a, double b) {
    // NaN on either side makes the comparison false, so a point holding one is not even equal to
    // itself.
    return static_cast<float>(std::fabs(a - b)) <= kPointTolerance;
}
bool nearlyEqual(const Vec2T<double>& a, const Vec2T<double>& b) {
    return nearlyEqual(a.x, b.x) && nearlyEqual(a.y, b.y);
}
bool isNonZero(const Vec2T<double>& v) { return v.x != 0.0 || v.y != 0.0; }
}  // namespace

bool PLPathPointData::equal(const PLPathPointData& other) const {
    return nearlyEqual(vertex, other.vertex) && nearlyEqual(inTangent, other.inTangent) &&
           nearlyEqual(outTangent, other.outTangent);
}

void PLPathData::startIfEmpty() {
    // A segment needs a point to start from, and without this one points.back() would be undefined
    // on an empty contour.
    if (points.empty()) points.push_back(PLPathPointData{});
}

void PLPathData::moveTo(const Vec2T<double>& p) {
    points.clear();
    commands.clear();
    points.push_back(PLPathPointData{p, {}, {}});
}

void PLPathData::lineTo(const Vec2T<double>& p) {
    startIfEmpty();
    points.push_back(PLPathPointData{p, {}, {}});
    commands.push_back(kCommandLine);
}

void PLPathData::quadTo(const Vec2T<double>& c, const Vec2T<double>& p) {
    startIfEmpty();
    PLPathPointData& last = points.back();
    // From (0, 0) with c (3, 3) and p (6, 0), the out tangent is (2, 2) and the in tangent (-2,
    // 2), which puts the cubic's controls at (2, 2) and (4, 2).
    last.outTangent = (c - last.vertex) * kQuadToCubic;
    points.push_back(PLPathPointData{p, (c - p) * kQuadToCubic, {}});
    commands.push_back(kCommandCubic);
}

void PLPathData::cubicTo(const Vec2T<double>& c1, const Vec2T<double>& c2, const Vec2T<double>& p) {
    startIfEmpty();
    PLPathPointData& last = points.back();
    // Written before the push_back below, which may reallocate the vector and leave the reference
    // dangling.
    last.outTangent = c1 - last.vertex;
    points.push_back(PLPathPointData{p, c2 - p, {}});
    commands.push_back(kCommandCubic);
}

void PLPathData::addPathPoint(const Vec2T<double>& vertex, const Vec2T<double>& inTangent,
                              const Vec2T<double>& outTangent) {
    // The first point ends no segment, so it adds no command.
    if (!points.empty()) {
        bool curved = isNonZero(points.back().outTangent) || isNonZero(inTangent);
        commands.push_back(curved ? kCommandCubic : kCommandLine);
    }
    points.push_back(PLPathPointData{vertex, inTangent, outTangent});
}

void PLPathData::clear() {
    points.clear();
    commands.clear();
}

void PLPathData::reversePath() {
    std::reverse(points.begin(), points.end());
    // Travelled backwards, the handle that left a vertex becomes the one arriving at it. With four
    // points, command 0 moves to entry 2, which again lies between the same two vertices.
    for (auto& point : points) std::swap(point.inTangent, point.outTangent);
    std::reverse(commands.begin(), commands.end());
}

void PLPathData::transform(const AffineT<double>& m) {
    for (auto& point : points) {
        // The copy keeps the old x for the y row, since x is overwritten first.
        const Vec2T<double> v = point.vertex;
        point.vertex.x = m.a * v.x + m.b * v.y + m.tx;
        point.vertex.y = m.c * v.x + m.d * v.y + m.ty;
    }
}

RectT<float> PLPathData::box() const {
    if (points.empty()) return RectT<float>();
    // Seeding from the first vertex rather than from zero keeps the origin out of the bounds of a
    // contour that lies away from it.
    double minX = points.front().vertex.x;
    double maxX = minX;
    double minY = points.front().vertex.y;
    double maxY = minY;
    for (const auto& point : points) {
        minX = std::min(minX, point.vertex.x);
        maxX = std::max(maxX, point.vertex.x);
        minY = std::min(minY, point.vertex.y);
        maxY = std::max(maxY, point.vertex.y);
    }
    return RectT<float>(static_cast<float>(minX), static_cast<float>(minY),
                        static_cast<float>(maxX - minX), static_cast<float>(maxY - minY));
}

// The tolerance makes equality non-transitive: x values 0, 0.8e-6 and 1.6e-6 match as neighbours
// but not end to end.
bool PLPathData::operator==(const PLPathData& other) const {
    if (closed != other.closed || points.size() != other.points.size()) return false;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].equal(other.points[i])) return false;
    }
    return true;
}

PLPathData PLPathData::Lerp(const PLPathData& a, const PLPathData& b, float t) {
    PLPathData result;
    if (a.points.size() != b.points.size()) return result;
    const double td = t;
    const double mt = 1.0 - td;
    result.points.reserve(a.points.size());
    result.commands.reserve(a.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        const PLPathPointData& p = a.points[i];
        const PLPathPointData& q = b.points[i];
        // A straight segment blended with a curved one turns cubic: in tangents of 0 and 8 at t
        // 0.25 give 2. At t 0 the same pair gives 0 and a line, provided the out tangent is zero
        // too.
        result.addPathPoint(p.vertex * mt + q.vertex * td, p.inTangent * mt + q.inTangent * td,
                            p.outTangent * mt + q.outTangent * td);
    }
    result.closed = a.closed;
    return result;
}

void PLPathData::toJson(JsonWriter& writer) const {
    writer.StartObject();
    writer.Key("close");
    writer.Bool(closed);
    writer.Key("points");
    writer.StartArray();
    for (const auto& point : points) {
        writer.StartArray();
        // Tangent first, unlike the order in memory.
        PropertyJson::writeDouble(writer, point.inTangent.x);
        PropertyJson::writeDouble(writer, point.inTangent.y);
        PropertyJson::writeDouble(writer, point.vertex.x);
        PropertyJson::writeDouble(writer, point.vertex.y);
        PropertyJson::writeDouble(writer, point.outTangent.x);
        PropertyJson::writeDouble(writer, point.outTangent.y);
        writer.EndArray();
    }
    writer.EndArray();
    writer.Key("commands");
    writer.StartArray();
    for (uint8_t command : commands) writer.Int(command);
    writer.EndArray();
    writer.EndObject();
}

// Existing points and commands stay in front of those read, so a caller that wants a replacement
// clears the path first. An absent "close" leaves the flag as it was.
void PLPathData::fromJson(const JsonValue& value) {
    if (!value.IsObject() || value.MemberCount() == 0) return;
    constexpr rapidjson::SizeType kPointEntries = 6;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        const char* key = member->name.GetString();
        const JsonValue& item = member->value;
        if (std::strcmp(key, "close") == 0) {
            if (item.IsBool()) closed = item.GetBool();
        } else if (std::strcmp(key, "points") == 0) {
            if (!item.IsArray()) continue;
            for (const auto& entry : item.GetArray()) {
                double v[kPointEntries];
                // A short entry is skipped whole, while numbers after the sixth are ignored.
                if (!entry.IsArray() || entry.Size() < kPointEntries) continue;
                bool numeric = true;
                for (rapidjson::SizeType i = 0; i < kPointEntries && numeric; ++i) {
                    numeric = PropertyJson::readNumber(entry[i], v[i]);
                }
                // The loop stops at the first entry that is not a number, so v may be partly unset
                // here and must not be used.
                if (!numeric) continue;
                points.push_back(PLPathPointData{{v[2], v[3]}, {v[0], v[1]}, {v[4], v[5]}});
            }
        } else if (std::strcmp(key, "commands") == 0) {
            if (!item.IsArray()) continue;
            for (const auto& entry : item.GetArray()) {
                double code = 0.0;
                if (!PropertyJson::readNumber(entry, code)) continue;
                commands.push_back(static_cast<uint8_t>(PropertyJson::truncateToInt32(code)));
            }
        }
    }
}

}  // namespace Tolvane::Core
