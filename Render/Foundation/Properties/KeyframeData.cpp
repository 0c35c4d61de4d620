/*
 * Stores one key's value and tangents and computes the values between it and the following key.
 * Incoming values are copied, and a setter that alters the key marks it changed, which is how the
 * stream holding the key notices edits made directly on it. lerpValue tries a caller's function
 * first, then the motion path or in-place mix of lerpInto, and finally the value's own
 * interpolation. Timing curves and motion paths are cached in the key and checked against their
 * inputs on use, so setters needn't clear them.
 */
#include "Render/Foundation/Properties/KeyframeData.h"

namespace Tolvane::Core {

// Constructors increment before they read, so the first key gets id 1.
std::atomic<int64_t> KeyframeData::sNextId{0};
std::atomic<uint64_t> KeyframeData::sKeySplineBuilds{0};
std::atomic<uint64_t> KeyframeData::sCurvePathBuilds{0};

KeyframeData::KeyframeData(const PropertyValue& value, int interpolatorType)
    : mValue(value.copy()), mInterpolatorType(interpolatorType), mId(++sNextId) {}

KeyframeData::KeyframeData(const PropertyValue& value, const Vec2T<float>& inTangent,
                           const Vec2T<float>& outTangent)
    : mValue(value.copy()),
      mInterpolatorType(kInterpolatorBezier),
      mEaseTangents(std::make_unique<EaseTangents>(EaseTangents{inTangent, outTangent})),
      mId(++sNextId) {}

// A source without a value yields a default PropertyValue here, so a copied key has a value object
// to work with.
KeyframeData::KeyframeData(const KeyframeData& other)
    : ChangeMarker(other),
      mValue(other.mValue ? other.mValue->copy() : std::make_shared<PropertyValue>()),
      mInterpolatorType(other.mInterpolatorType),
      mEaseTangents(other.mEaseTangents ? std::make_unique<EaseTangents>(*other.mEaseTangents)
                                        : nullptr),
      mSpatialTangents(other.mSpatialTangents
                           ? std::make_unique<SpatialTangents>(*other.mSpatialTangents)
                           : nullptr),
      mId(++sNextId) {}

void KeyframeData::setValue(const PropertyValue& value) {
    // Installs a new object and leaves the old one unwritten, so anyone still holding the earlier
    // pointer keeps the earlier value.
    mValue = value.copy();
    markChanged();
}

void KeyframeData::setInterpolator(int type) {
    // Switching to the Bezier kind creates no handles; until setEaseTangents is called, the
    // getters return default vectors.
    if (mInterpolatorType == kInterpolatorBezier && type != kInterpolatorBezier) {
        mEaseTangents.reset();
    }
    mInterpolatorType = type;
    markChanged();
}

void KeyframeData::setEaseTangents(const Vec2T<float>& inTangent, const Vec2T<float>& outTangent) {
    if (!mEaseTangents) mEaseTangents = std::make_unique<EaseTangents>();
    mEaseTangents->in = inTangent;
    mEaseTangents->out = outTangent;
    markChanged();
}

void KeyframeData::setEaseCureInTangent(const Vec2T<float>& tangent) {
    if (!mEaseTangents) return;
    mEaseTangents->in = tangent;
    markChanged();
}

void KeyframeData::setEaseCureOutTangent(const Vec2T<float>& tangent) {
    if (!mEaseTangents) return;
    mEaseTangents->out = tangent;
    markChanged();
}

void KeyframeData::setSpatialInTangent(const Vec3T<float>& tangent) {
    if (!mSpatialTangents) mSpatialTangents = std::make_unique<SpatialTangents>();
    mSpatialTangents->in = tangent;
    markChanged();
}

void KeyframeData::setSpatialOutTangent(const Vec3T<float>& tangent) {
    if (!mSpatialTangents) mSpatialTangents = std::make_unique<SpatialTangents>();
    mSpatialTangents->out = tangent;
    markChanged();
}

Vec3T<float> KeyframeData::spatialInTangent() const {
    return mSpatialTangents ? mSpatialTangents->in : Vec3T<float>();
}

Vec3T<float> KeyframeData::spatialOutTangent() const {
    return mSpatialTangents ? mSpatialTangents->out : Vec3T<float>();
}

void KeyframeData::removeSpatialPath() {
    mSpatialTangents.reset();
    markChanged();
}

// The key owns a single spline that is initialised again in place. A reference returned earlier
// therefore shows the new curve after a rebuild, and must be used before the key is asked for a
// curve with other handles.
const KeySpline& KeyframeData::rebuildKeySpline(const Vec2T<float>& p1, const Vec2T<float>& p2) {
    if (!mKeySpline) mKeySpline = std::make_unique<KeySpline>();
    mKeySpline->Init(p1.x, p1.y, p2.x, p2.y);
    ++sKeySplineBuilds;
    return *mKeySpline;
}

// The returned path belongs to this key, and a later rebuild destroys it, so callers shouldn't
// keep the pointer.
const CurvePath* KeyframeData::getCurvePath(const KeyframeData& end) {
    if (!mValue || !end.mValue || mValue->type() != end.mValue->type()) return nullptr;
    if (!mSpatialTangents || !end.mSpatialTangents) return nullptr;

    const Vec3T<float>& outTangent = mSpatialTangents->out;
    const Vec3T<float>& inTangent = end.mSpatialTangents->in;
    if (mValue->type() == PropertyValue::kSpatial3D) {
        const Vec3T<float> start = mValue->vec3();
        const Vec3T<float> stop = end.mValue->vec3();
        // The cache is compared with both end values and both tangents, so moving either key or
        // bending either tangent causes a rebuild, while repeated frames in one segment reuse the
        // samples.
        if (!mCurvePath || !mCurvePath->cacheValid(start, stop, outTangent, inTangent)) {
            mCurvePath =
                std::make_unique<CurvePath>(start, stop, outTangent, inTangent, kCurvePathSamples);
            ++sCurvePathBuilds;
        }
        return mCurvePath.get();
    }
    if (mValue->type() == PropertyValue::kSpatial2D) {
        const Vec2T<float> start = mValue->vec2();
        const Vec2T<float> stop = end.mValue->vec2();
        // Tangents are stored with three components for both spatial kinds; a 2D path ignores z.
        const Vec2T<float> out2(outTangent.x, outTangent.y);
        const Vec2T<float> in2(inTangent.x, inTangent.y);
        if (!mCurvePath || !mCurvePath->cacheValid(start, stop, out2, in2)) {
            mCurvePath = std::make_unique<CurvePath>(start, stop, out2, in2, kCurvePathSamples);
            ++sCurvePathBuilds;
        }
        return mCurvePath.get();
    }
    return nullptr;
}

std::shared_ptr<PropertyValue> KeyframeData::lerpValue(const KeyframeData& end, float r,
                                                       const KeyframeInterpolatorFunc* func) {
    // An empty std::function counts as no function, since calling it would throw.
    if (func && *func) return (*func)(mValue, end.mValue, r);
    if (!mValue) return nullptr;
    auto result = std::make_shared<PropertyValue>();
    // lerpInto returns false when the pair can't be mixed in place; the virtual lerpValue of the
    // value's class then does the work.
    if (lerpInto(end, r, *result)) return result;
    return mValue->lerpValue(end.mValue, r);
}

}  // namespace Tolvane::Core
