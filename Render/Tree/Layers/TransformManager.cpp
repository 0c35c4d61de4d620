/*
 * Keeps a layer's transform as keyframe streams and turns their values into matrices. Values come
 * by two routes: valuesAtTime() samples the streams for a given time, while currentValues()
 * returns the mCur members that prepareForTime() or a setter filled earlier. Both give a Values
 * record to composeMatrix() or, when mUseOldTransform is set, to composeOldMatrix(). Position
 * comes from one stream or from three per-axis streams, as mSeparatePosition says.
 * Auto-orientation takes its heading from the position streams themselves, by sampling two moments
 * a millisecond apart.
 */
#include "Render/Tree/Layers/TransformManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// Smallest change on one axis, between two position samples, that getAutoOrientationData() counts
// as movement.
constexpr float kMovingEpsilon = 1e-6f;
const Vec3T<float> kUp(0.0f, 1.0f, 0.0f);

Vec3T<float> toRadians(const Vec3T<float>& degrees) { return degrees * kDegreesToRadians; }

// Takes radians in XYZ order. eulerDegreesOf() unpacks with the same order, and the two have to
// stay in step or angles would not survive the round trip.
QuaternionT<float> quaternionOfEuler(float x, float y, float z) {
    QuaternionT<float> q;
    q.setWithEuler(EulerT<float>(x, y, z, EulerT<float>::XYZ));
    return q;
}

QuaternionT<float> quaternionOfEuler(const Vec3T<float>& radians) {
    return quaternionOfEuler(radians.x, radians.y, radians.z);
}

// Rotation that turns the z axis from target towards eye, y as close to up as possible.
QuaternionT<float> lookAtQuaternion(const Vec3T<float>& eye, const Vec3T<float>& target) {
    Mat4T<float> look;
    look.setLookAt(eye, target, kUp);
    QuaternionT<float> q;
    q.setWithMat4(look);
    return q;
}

// Goes through a matrix to get the angles. A quaternion keeps no count of turns, so an input of
// 360 degrees comes back as a rotation of zero.
Vec3T<float> eulerDegreesOf(const QuaternionT<float>& q) {
    Mat4T<float> m;
    m.setWithQuaternion(q);
    EulerT<float> e;
    e.setWithMat4(m, EulerT<float>::XYZ);
    return Vec3T<float>(e.x, e.y, e.z) * kRadiansToDegrees;
}

// A camera's matrix: its rotation with the third column negated (cameras look down -z), placed
// at its position, without scale or anchor.
Mat4T<float> cameraMatrix(const QuaternionT<float>& q, const Vec3T<float>& position) {
    Mat4T<float> m;
    m.setWithQuaternion(q);
    // Elements 8 to 10 are the third column and 12 to 14 the translation, as the matrix is stored
    // column by column.
    m.elements[8] = -m.elements[8];
    m.elements[9] = -m.elements[9];
    m.elements[10] = -m.elements[10];
    m.elements[12] = position.x;
    m.elements[13] = position.y;
    m.elements[14] = position.z;
    return m;
}

// Samples a stream without touching the mCur members. The fallback covers both a null stream and a
// stream that gives no value.
Vec3T<float> vec3At(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                    const Vec3T<float>& fallback) {
    std::shared_ptr<PropertyValue> value = stream ? stream->progress(ms) : nullptr;
    return value ? value->vec3() : fallback;
}

float numberAt(const std::shared_ptr<KeyframeStream>& stream, int64_t ms, float fallback) {
    std::shared_ptr<PropertyValue> value = stream ? stream->progress(ms) : nullptr;
    return value ? static_cast<float>(value->number()) : fallback;
}

// First and last keyframe times of a stream that has keyframes.
void keyRange(const KeyframeStream& stream, int64_t& first, int64_t& last) {
    // The map must not be empty, because both ends are dereferenced at once;
    // getAutoOrientationData() asks hasAnimation() before it calls this. A single key gives first
    // equal to last.
    const KeyframeStream::KeyframeMap keys = stream.keyframes();
    first = keys.begin()->first;
    last = keys.rbegin()->first;
}

// The axis flips of both conventions with the given translation column.
Mat4T<float> conventionMatrix(float tx, float ty) {
    Mat4T<float> c;
    c.elements[5] = -1.0f;
    c.elements[10] = -1.0f;
    c.elements[12] = tx;
    c.elements[13] = ty;
    return c;
}

// Expresses the transform m in the coordinates that c maps into: a point is taken back through the
// inverse, moved by m, then brought forward by c. An identity m therefore stays the identity.
Mat4T<float> conjugate(const Mat4T<float>& c, const Mat4T<float>& m) {
    Mat4T<float> inverse;
    c.getInverse(inverse);
    return c * m * inverse;
}

}  // namespace

// The streams have to exist before the interpolator is installed, since it is attached to the
// orientation stream.
TransformManager::TransformManager(RenderLayer* layer)
    : NamedStreamCollector("ADBE Transform Group", "Transform"), mLayer(layer) {
    createStreams();
    installOrientationInterpolator();
}

// Builds streams of its own from the other manager's and belongs to the given layer, not to the
// other's. The mCur members are not taken over here; prepareForTime() loads them from the copied
// streams.
TransformManager::TransformManager(RenderLayer* layer, const TransformManager& other)
    : NamedStreamCollector(other),
      mAnchorOffset(other.mAnchorOffset),
      mLayer(layer),
      mSeparatePosition(other.mSeparatePosition),
      mUseOldTransform(other.mUseOldTransform) {
    NamedGroupStream& group = *mStreamGroup;
    mAnchorStream = group.addKeyframeStreamByCopy(other.mAnchorStream);
    mPositionStream = group.addKeyframeStreamByCopy(other.mPositionStream);
    mXPositionStream = group.addKeyframeStreamByCopy(other.mXPositionStream);
    mYPositionStream = group.addKeyframeStreamByCopy(other.mYPositionStream);
    mZPositionStream = group.addKeyframeStreamByCopy(other.mZPositionStream);
    mScaleStream = group.addKeyframeStreamByCopy(other.mScaleStream);
    mOrientationStream = group.addKeyframeStreamByCopy(other.mOrientationStream);
    mXRotationStream = group.addKeyframeStreamByCopy(other.mXRotationStream);
    mYRotationStream = group.addKeyframeStreamByCopy(other.mYRotationStream);
    mZRotationStream = group.addKeyframeStreamByCopy(other.mZRotationStream);
    mOpacityStream = group.addKeyframeStreamByCopy(other.mOpacityStream);
    installOrientationInterpolator();
}

// Registers the streams in the group and gives each the value it has without keyframes. Scale and
// opacity are percentages and start at 100, the rest start at zero, so a new transform leaves the
// layer unmoved and opaque.
void TransformManager::createStreams() {
    NamedGroupStream& group = *mStreamGroup;
    const Vec3T<float> zero;
    auto spatial = [&group](const char* matchName, const char* name, const Vec3T<float>& value) {
        std::shared_ptr<KeyframeStream> s =
            group.addKeyframeStream(matchName, name, PropertyValue::kSpatial3D);
        s->setDefaultValue(PropertyValue(value, true));
        return s;
    };
    auto number = [&group](const char* matchName, const char* name, double value) {
        std::shared_ptr<KeyframeStream> s =
            group.addKeyframeStream(matchName, name, PropertyValue::kNumber);
        s->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
        return s;
    };
    mAnchorStream = spatial("ADBE Anchor Point", "Anchor Point", zero);
    mPositionStream = spatial("ADBE Position", "Position", zero);
    mXPositionStream = number("ADBE Position_0", "X Position", 0.0);
    mYPositionStream = number("ADBE Position_1", "Y Position", 0.0);
    mZPositionStream = number("ADBE Position_2", "Z Position", 0.0);
    mScaleStream = group.addKeyframeStream("ADBE Scale", "Scale", PropertyValue::kVector3D);
    // Scale is a plain vector, not a spatial one, hence the false flag here and in setScale(),
    // where the spatial streams pass true.
    mScaleStream->setDefaultValue(PropertyValue(Vec3T<float>(100.0f, 100.0f, 100.0f), false));
    mOrientationStream = spatial("ADBE Orientation", "Orientation", zero);
    mXRotationStream = number("ADBE Rotate X", "X Rotation", 0.0);
    mYRotationStream = number("ADBE Rotate Y", "Y Rotation", 0.0);
    mZRotationStream = number("ADBE Rotate Z", "Z Rotation", 0.0);
    mOpacityStream = number("ADBE Opacity", "Opacity", 100.0);
}

// Orientation keys are blended as rotations, not as three independent angles: (0, 0, 0) to
// (0, 0, 90) passes (0, 0, 45) half way, and the key values themselves come back exactly.
void TransformManager::installOrientationInterpolator() {
    if (!mOrientationStream) return;
    mOrientationStream->setInterpolatorFunc([](const std::shared_ptr<PropertyValue>& from,
                                               const std::shared_ptr<PropertyValue>& to,
                                               float progress) -> std::shared_ptr<PropertyValue> {
        if (!from || !to) return nullptr;
        // The end points skip the quaternion trip, which would change how a key is written: 360
        // degrees would come back as a zero rotation.
        if (progress == 0.0f) return from->copy();
        if (progress == 1.0f) return to->copy();
        const QuaternionT<float> a = quaternionOfEuler(toRadians(from->vec3()));
        const QuaternionT<float> b = quaternionOfEuler(toRadians(to->vec3()));
        // Blends the two rotations, then converts back to degrees because the stream's values are
        // angles.
        const QuaternionT<float> q = QuaternionT<float>::lerp(a, b, progress);
        return std::make_shared<PropertyValue>(eulerDegreesOf(q), true);
    });
}

// Loads the mCur members for one local time, rounded to the millisecond grid of the keyframes. The
// methods without a time argument read these members, so this has to run before them in each
// frame.
void TransformManager::prepareForTime(const TimeUnit& local) {
    const int64_t ms = ZeSeconds2Milli(local.seconds());
    KeyframeStream::LoadValueForTime(mAnchorStream, ms, mCurAnchor);
    KeyframeStream::LoadValueForTime(mScaleStream, ms, mCurScale);
    KeyframeStream::LoadValueForTime(mOrientationStream, ms, mCurOrientation);
    KeyframeStream::LoadValueForTime(mXRotationStream, ms, mCurRotation.x, false);
    KeyframeStream::LoadValueForTime(mYRotationStream, ms, mCurRotation.y, false);
    KeyframeStream::LoadValueForTime(mZRotationStream, ms, mCurRotation.z, false);
    KeyframeStream::LoadValueForTime(mOpacityStream, ms, mCurOpacity, false);
    if (!mSeparatePosition) {
        KeyframeStream::LoadValueForTime(mPositionStream, ms, mCurPosition);
    } else {
        KeyframeStream::LoadValueForTime(mXPositionStream, ms, mCurSeparatePosition.x, false);
        KeyframeStream::LoadValueForTime(mYPositionStream, ms, mCurSeparatePosition.y, false);
        KeyframeStream::LoadValueForTime(mZPositionStream, ms, mCurSeparatePosition.z, false);
        // Folds the three axes into mCurPosition, so that currentValues() need not know which kind
        // of position is in use.
        mCurPosition = mCurSeparatePosition;
    }
}

Vec3T<float> TransformManager::anchorAtTime(const TimeUnit& local) const {
    return vec3At(mAnchorStream, ZeSeconds2Milli(local.seconds()), Vec3T<float>());
}

// Reads only the streams that mSeparatePosition selects. getAutoOrientationData() calls this for
// nearby times, so it must leave the mCur members alone.
Vec3T<float> TransformManager::positionAtTime(const TimeUnit& local) const {
    const int64_t ms = ZeSeconds2Milli(local.seconds());
    if (!mSeparatePosition) return vec3At(mPositionStream, ms, Vec3T<float>());
    return Vec3T<float>(numberAt(mXPositionStream, ms, 0.0f), numberAt(mYPositionStream, ms, 0.0f),
                        numberAt(mZPositionStream, ms, 0.0f));
}

// In percent; without a value it falls back to 100 on each axis, which means unscaled.
Vec3T<float> TransformManager::scaleAtTime(const TimeUnit& local) const {
    return vec3At(mScaleStream, ZeSeconds2Milli(local.seconds()),
                  Vec3T<float>(100.0f, 100.0f, 100.0f));
}

// In percent, not as a fraction: the fallback of 100 means opaque.
float TransformManager::alphaAtTime(const TimeUnit& local) const {
    return numberAt(mOpacityStream, ZeSeconds2Milli(local.seconds()), 100.0f);
}

// Collects what the matrices need for one time, straight from the streams. Opacity is left out
// because it plays no part in a matrix.
TransformManager::Values TransformManager::valuesAtTime(const TimeUnit& local) const {
    const int64_t ms = ZeSeconds2Milli(local.seconds());
    Values v;
    v.anchor = vec3At(mAnchorStream, ms, Vec3T<float>());
    v.position = positionAtTime(local);
    v.scale = vec3At(mScaleStream, ms, Vec3T<float>(100.0f, 100.0f, 100.0f));
    v.orientation = vec3At(mOrientationStream, ms, Vec3T<float>());
    v.rotation.set(numberAt(mXRotationStream, ms, 0.0f), numberAt(mYRotationStream, ms, 0.0f),
                   numberAt(mZRotationStream, ms, 0.0f));
    return v;
}

// The same record as valuesAtTime(), but from the members last set by prepareForTime() or a
// setter; no stream is read.
TransformManager::Values TransformManager::currentValues() const {
    Values v;
    v.anchor = mCurAnchor;
    v.position = mCurPosition;
    v.scale = mCurScale;
    v.orientation = mCurOrientation;
    v.rotation = mCurRotation;
    return v;
}

// The right factor acts first: the layer turns by its rotation, then the result turns by its
// orientation. Swapping the factors changes the outcome whenever the two axes differ.
QuaternionT<float> TransformManager::baseRotation(const Values& values) {
    const QuaternionT<float> qR = quaternionOfEuler(toRadians(values.rotation));
    const QuaternionT<float> qO = quaternionOfEuler(toRadians(values.orientation));
    return qO * qR;
}

// The complete rotation in degrees: rotation, then orientation, then the heading of the motion
// path, and for a camera the turn towards its anchor last. Each step multiplies from the left, so
// it acts on the result of the ones before.
Vec3T<float> TransformManager::rotationAtTime(const TimeUnit& local) const {
    const Values v = valuesAtTime(local);
    QuaternionT<float> q = baseRotation(v);
    QuaternionT<float> qA;
    // A null position makes the call sample the position at the same local time. When it returns
    // false, qA has not been written and must not be used.
    if (getAutoOrientationData(nullptr, &qA, local, nullptr)) q = qA * q;
    if (mLayer != nullptr && mLayer->layerKind() == RenderLayer::kKindCamera) {
        q = lookAtQuaternion(v.anchor, v.position) * q;
    }
    return eulerDegreesOf(q);
}

// Works from the current values and leaves out auto-orientation, so it can differ from
// rotationAtTime() on a layer that follows its path.
Vec3T<float> TransformManager::rotation() const {
    const Values v = currentValues();
    QuaternionT<float> q = baseRotation(v);
    if (mLayer != nullptr && mLayer->layerKind() == RenderLayer::kKindCamera) {
        q = lookAtQuaternion(v.anchor, v.position) * q;
    }
    return eulerDegreesOf(q);
}

// Makes the anchor constant. The member changes at once for the current-value methods; the stream
// must lose its keyframes too, or the next prepareForTime() would load a keyed value over it.
void TransformManager::setAnchor(const Vec3T<float>& anchor) {
    mCurAnchor = anchor;
    mAnchorStream->clearKeyframes();
    mAnchorStream->setDefaultValue(PropertyValue(anchor, true));
}

void TransformManager::setPosition(const Vec3T<float>& position) {
    mCurPosition = position;
    mPositionStream->clearKeyframes();
    mPositionStream->setDefaultValue(PropertyValue(position, true));
}

// Expects percent, the unit of the stream: 50 halves the size, because the matrix code divides by
// 100.
void TransformManager::setScale(const Vec3T<float>& percent) {
    mCurScale = percent;
    mScaleStream->clearKeyframes();
    mScaleStream->setDefaultValue(PropertyValue(percent, false));
}

// Expects percent, like the stream, and widens it to double because number properties hold
// doubles.
void TransformManager::setOpacity(float percent) {
    mCurOpacity = percent;
    mOpacityStream->clearKeyframes();
    mOpacityStream->setDefaultValue(
        PropertyValue(static_cast<double>(percent), PropertyValue::kNumber));
}

void TransformManager::setRotation(const Vec3T<float>& degrees) {
    mCurRotation = degrees;
    const float values[3] = {degrees.x, degrees.y, degrees.z};
    // Pointers to the members, so the loop can treat the three axes alike without copying the
    // shared pointers.
    const std::shared_ptr<KeyframeStream>* streams[3] = {&mXRotationStream, &mYRotationStream,
                                                         &mZRotationStream};
    for (int i = 0; i < 3; ++i) {
        (*streams[i])->clearKeyframes();
        (*streams[i])
            ->setDefaultValue(
                PropertyValue(static_cast<double>(values[i]), PropertyValue::kNumber));
    }
    mCurOrientation.setZero();
    mOrientationStream->setDefaultValue(PropertyValue(Vec3T<float>(), true));
}

// Removes the keyframes only. This method sets neither default values nor the mCur members, so the
// members keep what was last loaded until the next prepareForTime().
void TransformManager::clear() {
    for (const std::shared_ptr<KeyframeStream>* s :
         {&mAnchorStream, &mPositionStream, &mXPositionStream, &mYPositionStream, &mZPositionStream,
          &mScaleStream, &mOrientationStream, &mXRotationStream, &mYRotationStream,
          &mZRotationStream, &mOpacityStream}) {
        (*s)->clearKeyframes();
    }
}

bool TransformManager::hasAnimation(bool includeOpacity) const {
    for (const std::shared_ptr<KeyframeStream>* s :
         {&mAnchorStream, &mPositionStream, &mScaleStream, &mOrientationStream, &mXRotationStream,
          &mYRotationStream, &mZRotationStream}) {
        if ((*s)->hasAnimation()) return true;
    }
    // Opacity has no effect on the matrices, so it counts only when the caller asks for it.
    return includeOpacity && mOpacityStream->hasAnimation();
}

// Samples the streams at the given time, so the result does not need an earlier prepareForTime()
// for its values.
Mat4T<float> TransformManager::aeTransform(const TimeUnit& local, bool force2D) const {
    const Values v = valuesAtTime(local);
    return mUseOldTransform ? composeOldMatrix(v, force2D) : composeMatrix(v, force2D, false);
}

Mat4T<float> TransformManager::aeTransformWithAnchorOffset(const TimeUnit& local,
                                                           bool force2D) const {
    Values v = valuesAtTime(local);
    if (mUseOldTransform) {
        // composeOldMatrix() has no switch for the offset, so it is added to the anchor here.
        // composeMatrix() adds it itself when anchored is true; doing both would shift the layer
        // twice.
        v.anchor += mAnchorOffset;
        return composeOldMatrix(v, force2D);
    }
    return composeMatrix(v, force2D, true);
}

// Builds the matrix from the members, so it shows the moment of the last prepareForTime() or
// whatever a setter has put there since.
Mat4T<float> TransformManager::aeTransform(bool force2D) const {
    const Values v = currentValues();
    return mUseOldTransform ? composeOldMatrix(v, force2D) : composeMatrix(v, force2D, false);
}

Mat4T<float> TransformManager::aeTransformWithAnchorOffset(bool force2D) const {
    Values v = currentValues();
    if (mUseOldTransform) {
        v.anchor += mAnchorOffset;
        return composeOldMatrix(v, force2D);
    }
    return composeMatrix(v, force2D, true);
}

// Turns one set of values into a matrix. With force2D only the z rotation counts and depth is
// flattened; otherwise rotation, orientation, path heading and aiming are multiplied up in that
// order. A camera leaves through cameraMatrix() in both cases.
Mat4T<float> TransformManager::composeMatrix(Values v, bool force2D, bool anchored) const {
    const int32_t flags = mLayer != nullptr ? mLayer->layerFlags() : 0;
    const bool isCamera = mLayer != nullptr && mLayer->layerKind() == RenderLayer::kKindCamera;
    const bool is3D = mLayer != nullptr && mLayer->is3D();

    Vec3T<float> anchor = anchored ? v.anchor + mAnchorOffset : v.anchor;
    Vec3T<float> position = v.position;
    // Percent to factor: 150 becomes 1.5.
    Vec3T<float> scale = v.scale / 100.0f;
    float rz = v.rotation.z * kDegreesToRadians;

    QuaternionT<float> qA;
    bool autoOriented = false;
    // The flags are zero without a layer, so this test also guards the use of mLayer inside the
    // block.
    if ((flags & RenderLayer::kFlagAutoOrient) != 0) {
        float angle = 0.0f;
        autoOriented = getAutoOrientationData(&angle, &qA, mLayer->currentLocalTime(), &position);
        // The heading is added to the z angle for flat results, while a 3D layer gets it as qA
        // further down, so it is never applied twice. A path running along (1, 1) adds 45 degrees:
        // a rotation of 10 becomes 55.
        if (autoOriented && (force2D || !is3D)) rz += angle;
    }

    Mat4T<float> m;
    if (force2D) {
        QuaternionT<float> q = quaternionOfEuler(0.0f, 0.0f, rz);
        // Returns before the z values are cleared, because the view direction needs the real depth
        // of both anchor and position.
        if (isCamera) return cameraMatrix(lookAtQuaternion(anchor, position) * q, position);
        // Keeps the result in the plane: no depth from anchor or position, and a z scale of 1
        // whatever the stream holds.
        anchor.z = 0.0f;
        position.z = 0.0f;
        scale.z = 1.0f;
        m.compose(anchor, position, q, scale);
        return m;
    }

    QuaternionT<float> q =
        quaternionOfEuler(v.rotation.x * kDegreesToRadians, v.rotation.y * kDegreesToRadians, rz);
    // Has to follow the rotation and come before the heading: each left factor turns what has been
    // built so far.
    q = quaternionOfEuler(toRadians(v.orientation)) * q;
    if (autoOriented && is3D) q = qA * q;
    if ((flags & RenderLayer::kFlagAimAtAnchor) != 0) {
        q = lookAtQuaternion(anchor, position) * q;
        // The anchor has served as the point to aim at. Left in place, compose() would use it as
        // the pivot as well and displace the layer. It can be cleared only after the look-at has
        // read it.
        anchor.setZero();
    }
    if (isCamera) return cameraMatrix(q, position);
    m.compose(anchor, position, q, scale);
    return m;
}

// The simpler composition for mUseOldTransform: position, scale, anchor and the rotation streams
// only. Orientation, auto-orientation and aiming are not consulted, so changing those values has
// no effect on this path.
Mat4T<float> TransformManager::composeOldMatrix(Values v, bool force2D) const {
    const bool isCamera = mLayer != nullptr && mLayer->layerKind() == RenderLayer::kKindCamera;
    Vec3T<float> anchor = v.anchor;
    Vec3T<float> position = v.position;
    Vec3T<float> scale = v.scale / 100.0f;
    const float rz = v.rotation.z * kDegreesToRadians;
    Mat4T<float> m;
    if (force2D) {
        anchor.z = 0.0f;
        position.z = 0.0f;
        scale.z = 1.0f;
        m.compose(anchor, position, quaternionOfEuler(0.0f, 0.0f, rz), scale);
        return m;
    }
    const QuaternionT<float> q =
        quaternionOfEuler(v.rotation.x * kDegreesToRadians, v.rotation.y * kDegreesToRadians, rz);
    // A z scale of -1 flips the third axis, as cameraMatrix() does by negating the column. The
    // camera's own scale is discarded, but its anchor still takes part in compose().
    if (isCamera) scale.set(1.0f, 1.0f, -1.0f);
    m.compose(anchor, position, q, scale);
    return m;
}

// Finds the direction of travel as an angle in the xy plane and as a 3D rotation; either output
// may be null. Returns false, with the outputs untouched, when the layer does not auto-orient or
// its position has no animation. A layer that is animated but standing still gives true with a
// zero angle.
bool TransformManager::getAutoOrientationData(float* angle, QuaternionT<float>* orientation,
                                              const TimeUnit& local,
                                              const Vec3T<float>* position) const {
    if (mLayer == nullptr || (mLayer->layerFlags() & RenderLayer::kFlagAutoOrient) == 0)
        return false;
    // The caller's position is used when given, so the heading fits the position that goes into
    // the matrix.
    const Vec3T<float> p0 = position != nullptr ? *position : positionAtTime(local);
    const int64_t ms = ZeSeconds2Milli(local.seconds());

    int64_t first = 0;
    int64_t last = 0;
    if (!mSeparatePosition) {
        if (!mPositionStream->hasAnimation()) return false;
        keyRange(*mPositionStream, first, last);
    } else {
        const bool animated[3] = {mXPositionStream->hasAnimation(),
                                  mYPositionStream->hasAnimation(),
                                  mZPositionStream->hasAnimation()};
        if (!animated[0] && !animated[1] && !animated[2]) return false;
        const KeyframeStream* streams[3] = {mXPositionStream.get(), mYPositionStream.get(),
                                            mZPositionStream.get()};
        // Starts as an inverted range, so the first animated axis sets both ends. At least one
        // axis is animated here, as the check above has made sure. Keys at 200 to 900 on X and 500
        // to 1500 on Y give 200 to 1500.
        first = std::numeric_limits<int64_t>::max();
        last = std::numeric_limits<int64_t>::min();
        for (int i = 0; i < 3; ++i) {
            if (!animated[i]) continue;
            int64_t f = 0;
            int64_t l = 0;
            keyRange(*streams[i], f, l);
            first = std::min(first, f);
            last = std::max(last, l);
        }
        // Unless both X and Y move, time 0 also bounds the end of the range.
        if (!(animated[0] && animated[1])) last = std::max<int64_t>(last, 0);
    }

    const double fps = local.fps();
    Vec3T<float> from;
    Vec3T<float> to;
    // At or before the first key the layer takes the direction in which it will set off. With a
    // first key at 500 ms the second sample is taken at 501 ms, whatever the current time.
    if (ms <= first) {
        from = p0;
        to = positionAtTime(TimeUnit(static_cast<double>(first + 1) / 1000.0, fps));
    } else if (ms < last) {
        // Between the keys the heading is the step over the next millisecond: at 1.000 s it
        // compares with 1.001 s.
        from = p0;
        to = positionAtTime(TimeUnit(local.seconds() + 0.001, fps));
    } else {
        // From the last key on, looking ahead would find no movement, so the last step is used:
        // with a last key at 2000 ms it runs from 1999 ms to the current position.
        from = positionAtTime(TimeUnit(static_cast<double>(last - 1) / 1000.0, fps));
        to = p0;
    }
    const Vec3T<float> d = to - from;
    // Without this test a resting layer would get a heading from rounding noise, and the look-at
    // would have no direction to work with.
    const bool moving = std::fabs(d.x) > kMovingEpsilon || std::fabs(d.y) > kMovingEpsilon ||
                        std::fabs(d.z) > kMovingEpsilon;
    // In radians, measured from the x axis towards y. A step of (0.1, 0.1) gives 45 degrees; a
    // move along z alone gives 0.
    if (angle != nullptr) *angle = moving ? std::atan2(d.y, d.x) : 0.0f;
    if (orientation != nullptr) {
        *orientation = moving ? lookAtQuaternion(to, from) : QuaternionT<float>();
    }
    return true;
}

// Re-expresses a matrix from top-left coordinates with y down in centred coordinates with y up.
// For 200x100 the point (0, 0) maps to (-100, 50) and the centre (100, 50) to (0, 0). A
// translation by (10, 20) becomes one by (10, -20).
Mat4T<float> TransformManager::ConvertCoordinateFrom2DTo3D(const Mat4T<float>& matrix, float width,
                                                           float height) {
    return conjugate(conventionMatrix(-width / 2.0f, height / 2.0f), matrix);
}

// Undoes ConvertCoordinateFrom2DTo3D() when given the same size: for 200x100 the point (-100, 50)
// maps back to (0, 0). A different width or height would leave the matrix pivoting about the wrong
// centre.
Mat4T<float> TransformManager::ConvertCoordinateFrom3DTo2D(const Mat4T<float>& matrix, float width,
                                                           float height) {
    return conjugate(conventionMatrix(width / 2.0f, height / 2.0f), matrix);
}

}  // namespace Tolvane::Core
