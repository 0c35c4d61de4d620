/*
 * Turns animated star or polygon parameters into a closed cubic contour. Each parameter lives
 * twice, as a stream in mStreamGroup and as a plain field holding its value at the current time.
 * The setters write both, and prepareForTime refreshes the fields from the streams and rebuilds
 * the contour when something changed. createRoundStar places the vertices by angle, gets handles
 * from CreatePath and emits the curves. A fractional point count adds one partial vertex that
 * grows with the fraction; for polygons, the result is also blended with the shape of the whole
 * vertices alone, which BackNormalPath supplies.
 */
#include "Render/Shape/PLPolyStar.h"

#include <algorithm>
#include <cmath>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

const char kStarMatchName[] = "ADBE Vector Shape - Star";
constexpr float kStarDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.1415926f;
constexpr float kMoveEpsilon = 1e-6f;

using Vec2f = Vec2T<float>;

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// a - w (a - b), the difference rounded to single precision first.
Vec2f towards(const Vec2f& a, const Vec2f& b, float w) {
    // Weight 0 gives a and weight 1 gives b, so w is the share of b.
    const Vec2f d = a - b;
    return a - d * w;
}

// The handle lengths of one vertex; the in and out handles may differ at a partial vertex.
struct HandleLengths {
    float in;
    float out;
};

// Lays each vertex's two handles along one straight line, parallel to the line through the
// midpoints of its two edges, so the curve has no kink there when both lengths are positive. The
// modulo treats the list as closed.
std::vector<Vec2f> triplesOf(const std::vector<Vec2f>& v, const std::vector<HandleLengths>& len) {
    const size_t n = v.size();
    std::vector<Vec2f> in(n);
    std::vector<Vec2f> out(n);
    for (size_t k = 0; k < n; ++k) {
        const Vec2f& p = v[k];
        const Vec2f& prev = v[(k + n - 1) % n];
        const Vec2f& next = v[(k + 1) % n];
        const float e =
            PLPolyStar::ObliqueAngleOfStraightThrough((p + next) * 0.5f, (prev + p) * 0.5f);
        const Vec2f dir(std::cos(e), std::sin(e));
        in[k] = p - dir * len[k].in;
        out[k] = p + dir * len[k].out;
    }
    std::vector<Vec2f> triples;
    triples.reserve(3 * n);
    // Triple k is the curve from vertex k to the next one, stored end point first: end, control
    // leaving k, control arriving at the end. The last triple returns to vertex 0.
    for (size_t k = 0; k < n; ++k) {
        const size_t next = (k + 1) % n;
        triples.push_back(v[next]);
        triples.push_back(out[k]);
        triples.push_back(in[next]);
    }
    return triples;
}

// The plain handle lengths: outer vertices (and polygon vertices) from the outer radius and
// roundness, star inner vertices from the inner ones.
std::vector<HandleLengths> plainLengths(size_t n, float h, float co, float ci, bool star, float R,
                                        float r) {
    // h is the number of points round the shape, not of vertices, so a star passes half its vertex
    // count. For h 4, radius 100 and roundness 1, g is about 1.571 and the handle 1.571 * 50 *
    // 0.5, about 39.3.
    const double g = 2.0 / h * 3.1415926;
    const float outer = static_cast<float>(g * (R * 0.5f * co)) * 0.5f;
    const float inner = static_cast<float>(g * (r * 0.5f * ci)) * 0.5f;
    std::vector<HandleLengths> lengths(n);
    for (size_t k = 0; k < n; ++k) {
        // Star vertices alternate outer, inner, so odd indices are inner ones.
        const float l = (star && k % 2 == 1) ? inner : outer;
        lengths[k] = {l, l};
    }
    return lengths;
}

}  // namespace

PLPolyStar::PLPolyStar(PLPolyStarType type, float points, const Vec2T<float>& position,
                       float innerRadius, float outerRadius)
    : PLPath(kStarMatchName) {
    // The streams must exist before the setters below, which dereference them.
    addStreams();
    mRotationStream->setDefaultValue(number(0.0));
    mInnerRoundnessStream->setDefaultValue(number(0.0));
    mOuterRoundnessStream->setDefaultValue(number(0.0));
    setPolyStarType(type);
    setPointSize(points);
    setPosition(position);
    setInnerRadius(innerRadius);
    setOuterRadius(outerRadius);
}

PLPolyStar::PLPolyStar(const PLPolyStar& other) : PLPath(other) {
    // Gives the new object its own stream objects, registered in its own mStreamGroup, so a setter
    // called on the copy replaces the default on its own stream and not on the source's.
    auto copyOf = [this](const std::shared_ptr<KeyframeStream>& stream) {
        auto copied = std::make_shared<KeyframeStream>(*stream);
        mStreamGroup->addStream(copied);
        return copied;
    };
    mTypeStream = copyOf(other.mTypeStream);
    mPointsStream = copyOf(other.mPointsStream);
    mPositionStream = copyOf(other.mPositionStream);
    mRotationStream = copyOf(other.mRotationStream);
    mInnerRadiusStream = copyOf(other.mInnerRadiusStream);
    mOuterRadiusStream = copyOf(other.mOuterRadiusStream);
    mInnerRoundnessStream = copyOf(other.mInnerRoundnessStream);
    mOuterRoundnessStream = copyOf(other.mOuterRoundnessStream);
}

PLPolyStar::~PLPolyStar() = default;

std::shared_ptr<PLPath> PLPolyStar::copy() const { return std::make_shared<PLPolyStar>(*this); }

void PLPolyStar::addStreams() {
    auto add = [this](const char* matchName, const char* name, int type) {
        return mStreamGroup->addKeyframeStream(matchName, name, type);
    };
    mTypeStream = add("ADBE Vector Star Type", "Type", PropertyValue::kNumber);
    mPointsStream = add("ADBE Vector Star Points", "Points", PropertyValue::kNumber);
    mPositionStream = add("ADBE Vector Star Position", "Position", PropertyValue::kSpatial2D);
    mRotationStream = add("ADBE Vector Star Rotation", "Rotation", PropertyValue::kNumber);
    mInnerRadiusStream =
        add("ADBE Vector Star Inner Radius", "Inner Radius", PropertyValue::kNumber);
    mOuterRadiusStream =
        add("ADBE Vector Star Outer Radius", "Outer Radius", PropertyValue::kNumber);
    mInnerRoundnessStream =
        add("ADBE Vector Star Inner Roundess", "Inner Roundness", PropertyValue::kNumber);
    mOuterRoundnessStream =
        add("ADBE Vector Star Outer Roundess", "Outer Roundness", PropertyValue::kNumber);
}

namespace {

void setNumber(const std::shared_ptr<KeyframeStream>& stream, double value) {
    // Keys go first, so that the value holds at every time instead of being overridden by the
    // animation.
    stream->clearKeyframes();
    stream->setDefaultValue(number(value));
}

}  // namespace

void PLPolyStar::setPolyStarType(PLPolyStarType type) {
    if (mType != type) {
        mType = type;
        markChanged();
    }
    setNumber(mTypeStream, type);
}

// The stream is written even when the field already has the value: the field may merely match an
// animated value at the current time, and the keys still have to go.
#define TOLVANE_POLYSTAR_FLOAT_SETTER(Setter, member, stream) \
    void PLPolyStar::Setter(float value) {                    \
        if (member != value) {                                \
            member = value;                                   \
            markChanged();                                    \
        }                                                     \
        setNumber(stream, value);                             \
    }
TOLVANE_POLYSTAR_FLOAT_SETTER(setPointSize, mPoints, mPointsStream)
TOLVANE_POLYSTAR_FLOAT_SETTER(setRotation, mRotation, mRotationStream)
TOLVANE_POLYSTAR_FLOAT_SETTER(setInnerRadius, mInnerRadius, mInnerRadiusStream)
TOLVANE_POLYSTAR_FLOAT_SETTER(setOuterRadius, mOuterRadius, mOuterRadiusStream)
TOLVANE_POLYSTAR_FLOAT_SETTER(setInnerRoundness, mInnerRoundness, mInnerRoundnessStream)
TOLVANE_POLYSTAR_FLOAT_SETTER(setOuterRoundness, mOuterRoundness, mOuterRoundnessStream)
#undef TOLVANE_POLYSTAR_FLOAT_SETTER

void PLPolyStar::setPosition(const Vec2T<float>& position) {
    // Smaller moves leave the field and the contour alone, but the stream below still receives the
    // exact position.
    if (std::fabs(position.x - mPosition.x) > kMoveEpsilon ||
        std::fabs(position.y - mPosition.y) > kMoveEpsilon) {
        mPosition = position;
        markChanged();
    }
    mPositionStream->clearKeyframes();
    mPositionStream->setDefaultValue(PropertyValue(position, true));
}

void PLPolyStar::prepareForTime(const TimeUnit& time, float scale) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mTypeStream, ms, mType, false);
    // The load stands left of the || so that it runs even when changed is already true; swapped,
    // short-circuiting would leave later fields stale.
    changed = KeyframeStream::LoadValueForTime(mPositionStream, ms, mPosition) || changed;
    const std::shared_ptr<KeyframeStream>* floats[] = {
        &mPointsStream,      &mRotationStream,       &mInnerRadiusStream,
        &mOuterRadiusStream, &mInnerRoundnessStream, &mOuterRoundnessStream};
    // Entry i here must be the field of stream i above, as the loop pairs the two arrays by index.
    float* fields[] = {&mPoints,      &mRotation,       &mInnerRadius,
                       &mOuterRadius, &mInnerRoundness, &mOuterRoundness};
    for (size_t i = 0; i < 6; ++i) {
        changed = KeyframeStream::LoadValueForTime(*floats[i], ms, *fields[i], false) || changed;
    }
    // stateChanged() brings in changes reported outside the loads above. The contour is rebuilt
    // before the base class prepares, so that the base sees the new one.
    if (changed || stateChanged()) {
        createRoundStar();
        markChanged();
    }
    PLPath::prepareForTime(time, scale);
}

Vec2T<float> PLPolyStar::vertexAt(float thetaDegrees, float radius) const {
    // With rotation 0, radius 100 and the centre at the origin, angle 0 gives (0, -100) and angle
    // 90 gives (-100, 0). Rotation is added while theta is subtracted, so the two turn in opposite
    // directions.
    const float phi = static_cast<float>(90.0f - thetaDegrees + mRotation) * kStarDegreesToRadians;
    return Vec2f(mPosition.x - radius * std::cos(phi), mPosition.y - radius * std::sin(phi));
}

bool PLPolyStar::HoldPointKeys(KeyframeStream& points) {
    constexpr double kMost = static_cast<double>(WorkLimits::kMaxStarPoints);
    const PropertyValue most(kMost, PropertyValue::kNumber);
    // Missing values, values of another kind and NaN do not count as past the limit and are left
    // alone.
    auto past = [](const std::shared_ptr<PropertyValue>& value) {
        return value && value->type() == PropertyValue::kNumber && value->number() > kMost;
    };
    bool held = false;
    if (past(points.defaultValue())) {
        points.setDefaultValue(most);
        held = true;
    }
    // Limiting the keys does not bound what an ease yields between them, so createRoundStar
    // applies the limit again to the loaded value.
    for (const auto& entry : points.keyframes()) {
        if (past(entry.second->value())) {
            points.setKeyframeValue(entry.first, most);
            held = true;
        }
    }
    return held;
}

void PLPolyStar::createRoundStar() {
    clear();
    const bool star = isStar();
    float points = mPoints;
    // Written as a negated comparison so that NaN is caught too. The path was cleared above, so
    // returning here leaves it empty.
    if (!(points >= 1.0f) || !std::isfinite(points)) {
        ZELogWarn("polystar with %f points has no whole vertex: empty contour", points);
        return;
    }
    // The count sizes the vertex list: whatever the keys or their ease give, it is held (and so
    // fits an int below).
    constexpr float kMost = static_cast<float>(WorkLimits::kMaxStarPoints);
    if (points > kMost) {
        if (!mLoggedHold) {
            ZELogWarn("polystar with %g points held to %g", static_cast<double>(points),
                      static_cast<double>(kMost));
            mLoggedHold = true;
        }
        points = kMost;
    }
    const int l = static_cast<int>(std::floor(points));
    const float f = points - static_cast<float>(l);
    // A count such as 1.5 stops here: the partial vertex is placed between the first and last
    // whole vertices, and the blend further down reads back[i - 3], which needs at least two whole
    // triples.
    if (!star && f != 0.0f && l < 2) {
        ZELogWarn("polygon with %f points has no second whole vertex: empty contour", points);
        return;
    }
    const float R = mOuterRadius;
    const float r = mInnerRadius;
    const double step = 360.0 / points;
    // A fraction adds one partial vertex: 4.5 points give l 4, f 0.5 and n 5.
    const int n = f != 0.0f ? l + 1 : l;
    // Keeps edge midpoints from sharing an x. In an unrotated square of radius 100 centred on the
    // origin, those beside the left vertex both have x -50, and the vertical case of
    // ObliqueAngleOfStraightThrough gives -90 degrees, against the direction of travel. Moving
    // vertices 1 and 2 by 0.01 gives x -49.995 and -49.99, and the angle becomes almost +90.
    const bool nudge = l % 4 == 0;

    std::vector<Vec2f> v;
    v.reserve(2 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float theta;
        float rho = R;
        if (i < l) {
            // For 4.5 points the step is 80, so the whole vertices sit at 40, 120, 200 and 280
            // degrees.
            theta = static_cast<float>(step * (f + i));
        } else {
            // The partial vertex moves from half a step before 360 towards 360 as f grows: with l
            // 4 and f 0.5, s is 45 and theta 337.5.
            const float s = 360.0f / static_cast<float>(2 * l);
            theta = 360.0f - s + f * s;
            if (star) {
                // The partial tip rises from the inner radius to the outer one as f goes from 0 to
                // 1.
                rho = r + f * (R - r);
            } else {
                // A polygon has no inner radius, so its partial vertex starts at the distance of
                // the middle of the closing edge. The whole vertices come first in v, which makes
                // v[l - 1] available here.
                const Vec2f mid = (v[0] + v[l - 1]) * 0.5f;
                const Vec2f d = mid - mPosition;
                const float a = std::sqrt(d.x * d.x + d.y * d.y);
                rho = a + f * (R - a);
            }
        }
        Vec2f outer = vertexAt(theta, rho);
        if (!star && nudge && (i % 4 == 1 || i % 4 == 2)) outer.x += 0.01f;
        v.push_back(outer);
        if (i == 0) moveTo({outer.x, outer.y});
        if (star) {
            float thetaInner;
            if (i < l) {
                thetaInner = static_cast<float>(step * (f + i));
            } else {
                const float t = 360.0f / static_cast<float>(l);
                thetaInner = 360.0f - t + f * t;
            }
            // The inner vertex sits half a step further round.
            const float phiOffset = static_cast<float>(180.0 / points);
            Vec2f inner = vertexAt(thetaInner + phiOffset, r);
            if (nudge && i % 2 == 1) inner.x += 0.01f;
            v.push_back(inner);
        }
    }

    const float co = mOuterRoundness / 100.0f;
    const float ci = mInnerRoundness / 100.0f;
    std::vector<Vec2f> triples;
    // CreatePath handles a star's fraction by shortening handles, and a whole polygon has none;
    // only a partial polygon needs the blend below.
    if (f == 0.0f || star) {
        triples = CreatePath(v, 0.0f, co, ci, star, R, r, f);
    } else {
        // The partial vertex is taken off so that BackNormalPath sees the l whole vertices alone.
        // It returns between mid, the middle of their closing curve, and its own place: f 0 would
        // leave it on that curve, f 1 at its full position.
        const Vec2f partial = v.back();
        v.pop_back();
        auto [back, mid] = BackNormalPath(v, co, ci, star, R, r);
        v.push_back(towards(mid, partial, f));
        // The two points are neighbouring corners of a regular polygon with l corners, and h is
        // half its side: for l 4 and R 100 the side is about 141.4 and h about 70.7.
        const float phi1 = (90.0f + mRotation) * kStarDegreesToRadians;
        const float phi2 =
            (90.0f - 360.0f / static_cast<float>(l) + mRotation) * kStarDegreesToRadians;
        const Vec2f c1(mPosition.x - R * std::cos(phi1), mPosition.y - R * std::sin(phi1));
        const Vec2f c2(mPosition.x - R * std::cos(phi2), mPosition.y - R * std::sin(phi2));
        const Vec2f side = c1 - c2;
        const float h = std::sqrt(side.x * side.x + side.y * side.y) * 0.5f;
        triples = CreatePath(v, h, co, ci, star, R, r, f);
        const float w = 1.0f - f;
        const size_t nb = back.size();
        // triples has one entry of three more than back. With l 3, nb is 9: i 0 and 3 are edges
        // between whole vertices, i 6 runs into the partial vertex and i 9 leaves it for vertex 0.
        for (size_t i = 0; i + 2 < triples.size(); i += 3) {
            if (i + 3 < nb) {
                triples[i] = towards(back[i], triples[i], w);
                triples[i + 1] = towards(triples[i + 1], back[i + 1], w);
                triples[i + 2] = towards(triples[i + 2], back[i + 2], w);
            } else if (i + 3 == nb) {
                // The partial vertex splits the old closing curve in two. As f nears 0 this handle
                // becomes the old one pulled halfway to its vertex back[i - 3], just as halving a
                // cubic does.
                const Vec2f h1 = towards(triples[i + 1], back[i + 1], w);
                triples[i + 1] = towards(h1, back[i - 3], w * 0.5f);
            } else if (i == nb) {
                // The mirror of the case above, for the handle arriving at vertex 0: back[i - 1]
                // is its old position and back[i - 3] is vertex 0 itself.
                const Vec2f h2 = towards(triples[i + 2], back[i - 1], w);
                triples[i + 2] = towards(h2, back[i - 3], w * 0.5f);
            }
        }
    }
    for (size_t i = 0; i + 2 < triples.size(); i += 3) {
        const Vec2f& p = triples[i];
        const Vec2f& c1 = triples[i + 1];
        const Vec2f& c2 = triples[i + 2];
        cubicTo({c1.x, c1.y}, {c2.x, c2.y}, {p.x, p.y});
    }
    // The vertices were laid down by rising theta, so this turns the winding round. The last curve
    // ended on the first vertex, so the starting point stays the same.
    reversePath();
    closePath();
}

float PLPolyStar::ObliqueAngleOfStraightThrough(const Vec2T<float>& a, const Vec2T<float>& b) {
    // The first two branches give the direction from b to a: a (-1, 1) with b (0, 0) yields -45 +
    // 180 = 135 degrees. Equal x values are split off because they would divide by zero.
    if (a.x > b.x) return std::atan((b.y - a.y) / (b.x - a.x));
    if (a.x < b.x) return std::atan((b.y - a.y) / (b.x - a.x)) + kPi;
    return (b.y - a.y) >= 0.0f ? kPi * 0.5f : -kPi * 0.5f;
}

Vec2T<double> PLPolyStar::ThreeOrderBezier(float t, const Vec2T<float>& p0, const Vec2T<float>& p1,
                                           const Vec2T<float>& p2, const Vec2T<float>& p3) {
    const float u = 1.0f - t;
    const Vec2f p =
        p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
    return {p.x, p.y};
}

Vec2T<float> PLPolyStar::PointSpaceChange(const Vec2T<float>& p, const Vec2T<float>& q, float x) {
    // x is the share of p: 1 gives p and 0 gives q.
    return towards(p, q, 1.0f - x);
}

std::vector<Vec2T<float>> PLPolyStar::CreatePath(const std::vector<Vec2T<float>>& vertices, float b,
                                                 float co, float ci, bool star, float R, float r,
                                                 float f) {
    const size_t n = vertices.size();
    if (n == 0) return {};
    // Takes the missing part of the last point off a star's count: 12 vertices with f 0.5 give 6 -
    // 0.5 = 5.5.
    const float h =
        star ? static_cast<float>(n) / 2.0f - (f == 0.0f ? 0.0f : 1.0f - f) : static_cast<float>(n);
    std::vector<HandleLengths> lengths = plainLengths(n, h, co, ci, star, R, r);
    if (f != 0.0f) {
        if (!star) {
            const float v = std::max(10.0f - co, 0.0f) / 10.0f;
            // Fades from a handle based on the half side b to the plain one as f grows. With no
            // roundness, f 0.25 and b 50, it is 0.75 * 50 = 37.5.
            const float l = lengths[n - 1].in * f + (1.0f - f) * v * b;
            lengths[n - 1] = {l, l};
        } else if (n >= 3) {
            // Index n - 2 is the partial tip, between the inner vertices n - 3 and n - 1. Its own
            // handles and the two facing it shrink with f, while those on the far sides keep their
            // length.
            lengths[n - 2] = {lengths[n - 2].in * f, lengths[n - 2].out * f};
            lengths[n - 1].in *= f;
            lengths[n - 3].out *= f;
        }
    }
    return triplesOf(vertices, lengths);
}

std::pair<std::vector<Vec2T<float>>, Vec2T<float>> PLPolyStar::BackNormalPath(
    const std::vector<Vec2T<float>>& vertices, float co, float ci, bool star, float R, float r) {
    const size_t n = vertices.size();
    if (n == 0) return {{}, Vec2f()};
    const float h = star ? static_cast<float>(n) / 2.0f : static_cast<float>(n);
    std::vector<Vec2f> triples = triplesOf(vertices, plainLengths(n, h, co, ci, star, R, r));
    // The last triple closes the contour: (p0, out[n-1], in[0]).
    const size_t last = triples.size() - 3;
    // The end points are passed in the opposite order to the controls, which is harmless only at t
    // 0.5, where the weights 1/8, 3/8, 3/8, 1/8 are symmetric. Another t would need the ends
    // swapped.
    const Vec2T<double> mid =
        ThreeOrderBezier(0.5f, vertices[0], triples[last + 1], triples[last + 2], vertices[n - 1]);
    return {triples, Vec2f(static_cast<float>(mid.x), static_cast<float>(mid.y))};
}

}  // namespace Tolvane::Core
