// An ellipse path, the counterpart of After Effects' ellipse shape ("ADBE Vector Shape -
// Ellipse"): four cubic quarter arcs, regenerated into the Path stream's default value whenever
// the size or position changed, then the ordinary path preparation. Groups treat it as a plain
// path.
//
// Used on the drawing thread of its tree.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

class PLEllipse : public PLPath {
public:
    // The size and position become the streams' defaults and the current values.
    PLEllipse(const Vec2T<float>& size, const Vec2T<float>& position);
    PLEllipse(const PLEllipse& other);
    PLEllipse& operator=(const PLEllipse&) = delete;
    ~PLEllipse() override;

    std::shared_ptr<PLPath> copy() const override;
    void prepareForTime(const TimeUnit& time, float scale) override;

    // Marks the ellipse changed only when a component moves by more than 1e-6; the stream's
    // keyframes are dropped and the value becomes its default in every case.
    void setSize(const Vec2T<float>& size);
    void setPosition(const Vec2T<float>& position);

    const Vec2T<float>& size() const { return mSize; }
    const Vec2T<float>& position() const { return mPosition; }
    const std::shared_ptr<KeyframeStream>& sizeStream() const { return mSizeStream; }
    const std::shared_ptr<KeyframeStream>& positionStream() const { return mPositionStream; }

private:
    // Replaces the contour with the ellipse of the current values.
    void createRoundEllipse();

    std::shared_ptr<KeyframeStream> mSizeStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    Vec2T<float> mSize;
    Vec2T<float> mPosition;
};

}  // namespace Tolvane::Core
