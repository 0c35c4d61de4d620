// One keyframe: its value, the interpolation kind of the segment it starts, the optional temporal
// Bezier handles and spatial (motion path) tangents, and two caches: the last timing curve and
// the last motion path built for a segment involving this key. The caches are rebuilt only when
// their inputs change, so steady playback inside a segment builds each of them once.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "Render/Foundation/Interpolators/CurvePath.h"
#include "Render/Foundation/Interpolators/KeySpline.h"
#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

// Replaces the value interpolation of every segment of a stream (start value, end value, ratio).
using KeyframeInterpolatorFunc = std::function<std::shared_ptr<PropertyValue>(
    const std::shared_ptr<PropertyValue>&, const std::shared_ptr<PropertyValue>&, float)>;

class KeyframeData : public ChangeMarker {
public:
    // Temporal handles: the inner control points of a cubic-bezier timing curve on the unit square.
    struct EaseTangents {
        Vec2T<float> in;
        Vec2T<float> out;
    };
    // Motion-path tangents of a spatial value, relative to the value.
    struct SpatialTangents {
        Vec3T<float> in;
        Vec3T<float> out;
    };

    // Samples of the motion path between two spatial keys.
    static constexpr int kCurvePathSamples = 150;
    // Handles within this distance of the cached ones reuse the cached timing curve.
    static constexpr float kKeySplineTolerance = 1e-6f;

    KeyframeData(const PropertyValue& value, int interpolatorType);
    // A Bezier key (kind 32) with these temporal handles.
    KeyframeData(const PropertyValue& value, const Vec2T<float>& inTangent,
                 const Vec2T<float>& outTangent);
    // Copies value, kind and tangents; the caches start empty and the copy takes a new id.
    KeyframeData(const KeyframeData& other);
    KeyframeData& operator=(const KeyframeData&) = delete;
    ~KeyframeData() override = default;

    const std::shared_ptr<PropertyValue>& value() const { return mValue; }
    void setValue(const PropertyValue& value);
    int interpolatorType() const { return mInterpolatorType; }
    // Leaving the Bezier kind drops the temporal handles.
    void setInterpolator(int type);
    int64_t id() const { return mId; }

    bool hasEaseTangents() const { return mEaseTangents != nullptr; }
    // Creates the handle record when absent.
    void setEaseTangents(const Vec2T<float>& inTangent, const Vec2T<float>& outTangent);
    // Change one handle of an existing record; a key without handles is left unchanged.
    void setEaseCureInTangent(const Vec2T<float>& tangent);
    void setEaseCureOutTangent(const Vec2T<float>& tangent);
    Vec2T<float> easeCureInTangent() const {
        return mEaseTangents ? mEaseTangents->in : Vec2T<float>();
    }
    Vec2T<float> easeCureOutTangent() const {
        return mEaseTangents ? mEaseTangents->out : Vec2T<float>();
    }

    // Create the (zeroed) spatial record when absent.
    void setSpatialInTangent(const Vec3T<float>& tangent);
    void setSpatialOutTangent(const Vec3T<float>& tangent);
    Vec3T<float> spatialInTangent() const;
    Vec3T<float> spatialOutTangent() const;
    bool hasSpatialPath() const { return mSpatialTangents != nullptr; }
    void removeSpatialPath();

    // The timing curve of a segment: as its start (P1 = this key's out handle, P2 = otherHandle)
    // or as its end (P1 = otherHandle, P2 = this key's in handle). Reused while both control
    // points match within kKeySplineTolerance.
    const KeySpline& getKeySpline(const Vec2T<float>& otherHandle, bool startRole);
    // The motion path from this key to end, or null when the codes differ, either key lacks
    // spatial tangents or the code is not spatial (1 or 3).
    const CurvePath* getCurvePath(const KeyframeData& end);
    // The value at ratio r between this key and end: through the function when given, along the
    // motion path when there is one, else by the value's own interpolation.
    std::shared_ptr<PropertyValue> lerpValue(const KeyframeData& end, float r,
                                             const KeyframeInterpolatorFunc* func);

    // The value lerpValue gives without a function, written into out without allocating for the
    // codes held inline; false, with out unchanged, when lerpValue is needed.
    bool lerpInto(const KeyframeData& end, float r, PropertyValue& out);

    // How many timing curves and motion paths have been built in this process (for tests that
    // check that steady playback reuses them).
    static uint64_t keySplineBuildCount() { return sKeySplineBuilds.load(); }
    static uint64_t curvePathBuildCount() { return sCurvePathBuilds.load(); }

private:
    static bool nearHandle(double a, float b) {
        return std::fabs(static_cast<float>(a) - b) <= kKeySplineTolerance;
    }
    const KeySpline& rebuildKeySpline(const Vec2T<float>& p1, const Vec2T<float>& p2);

    std::shared_ptr<PropertyValue> mValue;
    int mInterpolatorType = kInterpolatorLinear;
    std::unique_ptr<EaseTangents> mEaseTangents;
    std::unique_ptr<SpatialTangents> mSpatialTangents;
    std::unique_ptr<KeySpline> mKeySpline;
    std::unique_ptr<CurvePath> mCurvePath;
    int64_t mId;

    static std::atomic<int64_t> sNextId;
    static std::atomic<uint64_t> sKeySplineBuilds;
    static std::atomic<uint64_t> sCurvePathBuilds;
};

// Both run on every frame of every animated parameter: defined here so that callers inline them.
inline const KeySpline& KeyframeData::getKeySpline(const Vec2T<float>& otherHandle,
                                                   bool startRole) {
    const Vec2T<float> p1 = startRole ? easeCureOutTangent() : otherHandle;
    const Vec2T<float> p2 = startRole ? otherHandle : easeCureInTangent();
    if (mKeySpline && nearHandle(mKeySpline->x1(), p1.x) && nearHandle(mKeySpline->y1(), p1.y) &&
        nearHandle(mKeySpline->x2(), p2.x) && nearHandle(mKeySpline->y2(), p2.y)) {
        return *mKeySpline;
    }
    return rebuildKeySpline(p1, p2);
}

inline bool KeyframeData::lerpInto(const KeyframeData& end, float r, PropertyValue& out) {
    if (!mValue || !end.mValue) return false;
    const bool leavesOnPath = mSpatialTangents && !mSpatialTangents->out.isZero();
    const bool arrivesOnPath = end.mSpatialTangents && !end.mSpatialTangents->in.isZero();
    if (leavesOnPath || arrivesOnPath) {
        if (const CurvePath* path = getCurvePath(end)) {
            const Point3D p = path->getPointAt(r);
            if (mValue->type() == PropertyValue::kSpatial3D) {
                out = PropertyValue(Vec3T<float>(p.x, p.y, p.z), true);
            } else {
                out = PropertyValue(Vec2T<float>(p.x, p.y), true);
            }
            return true;
        }
    }
    return mValue->lerpInline(*end.mValue, r, out);
}

}  // namespace Tolvane::Core
