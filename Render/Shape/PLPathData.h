// The keyframeable value of a Bezier path: one contour of vertices with tangents relative to
// their vertex, one command per segment (0 straight, 1 cubic) and a closed flag. A plain value:
// copied deeply, compared with a tolerance, interpolated point by point, and read and written as
// {"close": bool, "points": [[in x, in y, x, y, out x, out y], ...], "commands": [ints]}.
// It is the registered value kind of code 11 of PropertyValue.
#pragma once

#include <cstdint>
#include <vector>

#include <rapidjson/fwd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/PropertyJson.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

struct PLPathPointData {
    Vec2T<double> vertex;
    Vec2T<double> inTangent;   // control point = vertex + inTangent
    Vec2T<double> outTangent;  // control point = vertex + outTangent

    // Every component within 1e-6, the difference taken in single precision.
    bool equal(const PLPathPointData& other) const;
};

class PLPathData {
public:
    enum Command : uint8_t { kCommandLine = 0, kCommandCubic = 1 };

    std::vector<PLPathPointData> points;
    // Entry i describes the segment from point i to point i + 1; the closing segment of a closed
    // contour has no entry.
    std::vector<uint8_t> commands;
    bool closed = false;

    // Empties the contour (not the closed flag) and starts it at p.
    void moveTo(const Vec2T<double>& p);
    // The contour starts at (0, 0) when it is empty.
    void lineTo(const Vec2T<double>& p);
    // A quadratic through control c, raised to the equivalent cubic.
    void quadTo(const Vec2T<double>& c, const Vec2T<double>& p);
    void cubicTo(const Vec2T<double>& c1, const Vec2T<double>& c2, const Vec2T<double>& p);
    // Appends a point; from the second point on, the command is 1 when the previous out tangent
    // or the new in tangent is non-zero, else 0.
    void addPathPoint(const Vec2T<double>& vertex, const Vec2T<double>& inTangent,
                      const Vec2T<double>& outTangent);
    void closePath() { closed = true; }
    void clear();
    // Reverses the point order, swaps every point's tangents and reverses the commands.
    void reversePath();
    // Maps every vertex; the relative tangents are kept.
    void transform(const AffineT<double>& affine);
    // The bounds of the vertices (tangents ignored); (0, 0, 0, 0) when empty.
    RectT<float> box() const;

    // Closed flags equal, same point count, every point equal within 1e-6; commands not compared.
    bool operator==(const PLPathData& other) const;
    bool operator!=(const PLPathData& other) const { return !(*this == other); }

    // (1 - t) a + t b point by point, commands rebuilt from the tangents, closed when a is closed.
    // Different point counts give an empty, open path.
    static PLPathData Lerp(const PLPathData& a, const PLPathData& b, float t);

    void toJson(JsonWriter& writer) const;
    // Appends what a non-empty JSON object holds; members of the wrong kind are ignored.
    void fromJson(const JsonValue& value);

private:
    void startIfEmpty();
};

// Code 11 of PropertyValue, interpolated point by point.
template <>
struct PropertyValueKind<PLPathData> {
    static constexpr int32_t kType = PropertyValue::kPath;
    static PLPathData lerp(const PLPathData& a, const PLPathData& b, float t) {
        return PLPathData::Lerp(a, b, t);
    }
};

}  // namespace Tolvane::Core
