// A rectangle path with rounded corners, the counterpart of After Effects' rectangle shape
// ("ADBE Vector Shape - Rect"): each frame it evaluates its size, position and roundness,
// regenerates its contour into the Path stream's default value when one of them changed, then
// runs the ordinary path preparation. Groups treat it as a plain path.
//
// Used on the drawing thread of its tree.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

class PLRect : public PLPath {
public:
    // The arguments become the current values only; the streams keep their defaults
    // (100 x 100 at the origin, roundness 1), which the first prepareForTime evaluates.
    PLRect(const Vec2T<float>& size, const Vec2T<float>& position, float roundness);
    PLRect(const PLRect& other);
    PLRect& operator=(const PLRect&) = delete;
    ~PLRect() override;

    std::shared_ptr<PLPath> copy() const override;
    void prepareForTime(const TimeUnit& time, float scale) override;

    const Vec2T<float>& size() const { return mSize; }
    const Vec2T<float>& position() const { return mPosition; }
    // The corner radius in use: the roundness clamped to half the smaller side.
    float roundness() const { return mRoundness; }
    const std::shared_ptr<KeyframeStream>& sizeStream() const { return mSizeStream; }
    const std::shared_ptr<KeyframeStream>& positionStream() const { return mPositionStream; }
    const std::shared_ptr<KeyframeStream>& roundnessStream() const { return mRoundnessStream; }

private:
    void addStreams();
    // Replaces the contour with the rectangle of the current values.
    void createRoundRect();

    std::shared_ptr<KeyframeStream> mSizeStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    std::shared_ptr<KeyframeStream> mRoundnessStream;
    Vec2T<float> mSize;
    Vec2T<float> mPosition;
    float mRoundness = 0.0f;
};

}  // namespace Tolvane::Core
