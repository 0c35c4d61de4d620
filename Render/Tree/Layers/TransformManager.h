// The After Effects transform group of one layer: anchor point, position (joined, or split into
// X/Y/Z), scale, orientation, X/Y/Z rotation and opacity as keyframe streams, the values
// evaluated for the current frame, and the rules that turn them into the layer's 4 x 4 matrix.
//
// Units follow After Effects: anchor and position in composition pixels (y down), scale and
// opacity in percent (100-based), rotations and orientation in degrees. Matrices are column-major;
// A x B means B acts first on a point.
//
// Two composition rules exist: the current one (orientation, auto-orient along the motion path,
// aiming at a point of interest) and an older one for templates of the first configuration
// format (mUseOldTransform). The current values are valid after prepareForTime for the frame;
// the time-taking variants evaluate the streams directly and leave the current values alone.
// Used on the drawing thread of the layer's tree.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class KeyframeStream;
class RenderLayer;

class TransformManager : public NamedStreamCollector {
public:
    explicit TransformManager(RenderLayer* layer);
    // Copies the anchor offset, both switches and every stream; the current values start at
    // their defaults.
    TransformManager(RenderLayer* layer, const TransformManager& other);
    ~TransformManager() override = default;

    // Evaluates every stream at the local time (whole milliseconds) into the current values.
    void prepareForTime(const TimeUnit& local);

    Vec3T<float> anchorAtTime(const TimeUnit& local) const;
    // The joined stream, or the X, Y and Z streams with split position (a missing value is 0).
    Vec3T<float> positionAtTime(const TimeUnit& local) const;
    // Percent.
    Vec3T<float> scaleAtTime(const TimeUnit& local) const;
    // Percent.
    float alphaAtTime(const TimeUnit& local) const;
    // Orientation, X/Y/Z rotation, auto-orientation and camera aim combined, as XYZ Euler
    // angles in degrees.
    Vec3T<float> rotationAtTime(const TimeUnit& local) const;
    // The same from the current values, without auto-orientation.
    Vec3T<float> rotation() const;

    // Each sets the current value, removes the stream's keyframes and makes the value the
    // stream's default. setPosition writes the joined stream only; setRotation also resets the
    // orientation to 0.
    void setAnchor(const Vec3T<float>& anchor);
    void setPosition(const Vec3T<float>& position);
    void setScale(const Vec3T<float>& percent);
    void setOpacity(float percent);
    void setRotation(const Vec3T<float>& degrees);
    void setAnchorOffset(const Vec3T<float>& offset) { mAnchorOffset = offset; }
    const Vec3T<float>& anchorOffset() const { return mAnchorOffset; }

    // Removes the keyframes of all eleven streams.
    void clear();
    // Any of anchor, joined position, scale, orientation and the rotations animated; opacity too
    // when asked.
    bool hasAnimation(bool includeOpacity) const;

    // The layer matrix at a local time, or from the current values; force2D drops depth.
    Mat4T<float> aeTransform(const TimeUnit& local, bool force2D) const;
    Mat4T<float> aeTransformWithAnchorOffset(const TimeUnit& local, bool force2D) const;
    Mat4T<float> aeTransform(bool force2D) const;
    Mat4T<float> aeTransformWithAnchorOffset(bool force2D) const;

    // Direction of motion along the position path at a local time: the 2D angle (radians) and
    // the 3D orientation whose z axis points along the motion. False when auto-orient is off or
    // the position is not animated. position, when given, is the position at that time.
    bool getAutoOrientationData(float* angle, QuaternionT<float>* orientation,
                                const TimeUnit& local, const Vec3T<float>* position) const;

    // C x M x inverse(C), with C the matrix of columns (1, 0, 0, 0), (0, -1, 0, 0),
    // (0, 0, -1, 0), (-w/2, h/2, 0, 1) that takes layer pixels to centred coordinates.
    static Mat4T<float> ConvertCoordinateFrom2DTo3D(const Mat4T<float>& matrix, float width,
                                                    float height);
    // The same C with last column (w/2, h/2, 0, 1).
    static Mat4T<float> ConvertCoordinateFrom3DTo2D(const Mat4T<float>& matrix, float width,
                                                    float height);

    bool separatePosition() const { return mSeparatePosition; }
    void setSeparatePosition(bool separate) { mSeparatePosition = separate; }
    bool useOldTransform() const { return mUseOldTransform; }
    void setUseOldTransform(bool useOld) { mUseOldTransform = useOld; }
    RenderLayer* layer() const { return mLayer; }

    const Vec3T<float>& currentAnchor() const { return mCurAnchor; }
    const Vec3T<float>& currentPosition() const { return mCurPosition; }
    const Vec3T<float>& currentOrientation() const { return mCurOrientation; }
    const Vec3T<float>& currentScale() const { return mCurScale; }
    const Vec3T<float>& currentRotation() const { return mCurRotation; }
    float currentOpacity() const { return mCurOpacity; }

    const std::shared_ptr<KeyframeStream>& anchorStream() const { return mAnchorStream; }
    const std::shared_ptr<KeyframeStream>& positionStream() const { return mPositionStream; }
    const std::shared_ptr<KeyframeStream>& xPositionStream() const { return mXPositionStream; }
    const std::shared_ptr<KeyframeStream>& yPositionStream() const { return mYPositionStream; }
    const std::shared_ptr<KeyframeStream>& zPositionStream() const { return mZPositionStream; }
    const std::shared_ptr<KeyframeStream>& scaleStream() const { return mScaleStream; }
    const std::shared_ptr<KeyframeStream>& orientationStream() const { return mOrientationStream; }
    const std::shared_ptr<KeyframeStream>& xRotationStream() const { return mXRotationStream; }
    const std::shared_ptr<KeyframeStream>& yRotationStream() const { return mYRotationStream; }
    const std::shared_ptr<KeyframeStream>& zRotationStream() const { return mZRotationStream; }
    const std::shared_ptr<KeyframeStream>& opacityStream() const { return mOpacityStream; }

private:
    // The inputs of one matrix: stream values at a time, or the current values.
    struct Values {
        Vec3T<float> anchor;
        Vec3T<float> position;
        Vec3T<float> scale;
        Vec3T<float> orientation;
        Vec3T<float> rotation;
    };

    void createStreams();
    void installOrientationInterpolator();
    Values valuesAtTime(const TimeUnit& local) const;
    Values currentValues() const;
    Mat4T<float> composeMatrix(Values values, bool force2D, bool anchored) const;
    Mat4T<float> composeOldMatrix(Values values, bool force2D) const;
    // orientation x rotation as a quaternion.
    static QuaternionT<float> baseRotation(const Values& values);

    Vec3T<float> mAnchorOffset;
    RenderLayer* mLayer;
    bool mSeparatePosition = false;
    bool mUseOldTransform = false;
    std::shared_ptr<KeyframeStream> mAnchorStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    std::shared_ptr<KeyframeStream> mXPositionStream;
    std::shared_ptr<KeyframeStream> mYPositionStream;
    std::shared_ptr<KeyframeStream> mZPositionStream;
    std::shared_ptr<KeyframeStream> mScaleStream;
    std::shared_ptr<KeyframeStream> mOrientationStream;
    std::shared_ptr<KeyframeStream> mXRotationStream;
    std::shared_ptr<KeyframeStream> mYRotationStream;
    std::shared_ptr<KeyframeStream> mZRotationStream;
    std::shared_ptr<KeyframeStream> mOpacityStream;
    Vec3T<float> mCurAnchor;
    Vec3T<float> mCurPosition;
    Vec3T<float> mCurOrientation;
    Vec3T<float> mCurScale{100.0f, 100.0f, 100.0f};
    Vec3T<float> mCurSeparatePosition;
    Vec3T<float> mCurRotation;
    float mCurOpacity = 100.0f;
};

}  // namespace Tolvane::Core
