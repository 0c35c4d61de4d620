// The animatable gradient a gradient fill or stroke paints with: colour stops, opacity stops,
// start and end point, highlight length and angle and a type, evaluated once per frame into the
// flat stop arrays the shape painter uploads to its gradient programs.
//
// The colours stream's value is a GradientProperty: stop keys run from 0 (start point) to 10000
// (end point); its opacity stops hold factors 0..1 (the setters take percent).
//
// Built and prepared on the render tree's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ChangeMarker.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class GradientProperty;

enum PLGradientType : int32_t {
    kPLGradientLinear = 1,
    kPLGradientRadial = 2,
    kPLGradientSweep = 3,
};

class PLGradientPattern {
public:
    // White at (0, 0) to black at (100, 0), fully opaque, linear.
    PLGradientPattern();
    // Deep copies of the streams and the evaluated geometry; the stop arrays fill at the next
    // prepareForTime.
    PLGradientPattern(const PLGradientPattern& other);
    PLGradientPattern& operator=(const PLGradientPattern&) = delete;
    virtual ~PLGradientPattern();

    // Stops at an existing key are replaced; both drop the colours stream's keyframes.
    void addColorStop(uint32_t key, float r, float g, float b);
    void addOpacityStop(uint32_t key, float percent);
    // Nothing happens when no stop has exactly that key.
    void removeColorStop(uint32_t key);
    void removeOpacityStop(uint32_t key);
    void setStartPoint(const Vec2T<double>& p);
    void setEndPoint(const Vec2T<double>& p);
    void setHighlightLength(float percent);
    void setHighlightAngle(float degrees);
    void setGradientType(PLGradientType type);
    bool valid() const { return true; }

    // Evaluates the streams into the stop arrays and the geometry; the pattern's marker is set
    // when the geometry or the type changed (stops alone do not set it).
    void prepareForTime(const TimeUnit& time);

    ChangeMarker& patternMarker() { return mMarker; }
    const ChangeMarker& patternMarker() const { return mMarker; }
    const std::vector<ColorT<float>>& colors() const { return mColors; }
    const std::vector<float>& colorPositions() const { return mColorPositions; }
    const std::vector<float>& opacities() const { return mOpacities; }
    const std::vector<float>& opacityPositions() const { return mOpacityPositions; }
    const Vec2T<float>& startPoint() const { return mStartPoint; }
    const Vec2T<float>& endPoint() const { return mEndPoint; }
    const Vec2T<float>& highlightPoint() const { return mHighlightPoint; }
    double radius() const { return mRadius; }
    PLGradientType gradientType() const { return static_cast<PLGradientType>(mGradientType); }

    const std::shared_ptr<KeyframeStream>& colorsStream() const { return mColorsStream; }
    const std::shared_ptr<KeyframeStream>& startStream() const { return mStartStream; }
    const std::shared_ptr<KeyframeStream>& endStream() const { return mEndStream; }
    const std::shared_ptr<KeyframeStream>& highlightLengthStream() const {
        return mHighlightLengthStream;
    }
    const std::shared_ptr<KeyframeStream>& highlightAngleStream() const {
        return mHighlightAngleStream;
    }
    const std::shared_ptr<KeyframeStream>& typeStream() const { return mTypeStream; }

private:
    // The colours stream's default gradient after dropping its keyframes.
    GradientProperty* editableGradient();

    std::shared_ptr<KeyframeStream> mColorsStream;
    std::shared_ptr<KeyframeStream> mStartStream;
    std::shared_ptr<KeyframeStream> mEndStream;
    std::shared_ptr<KeyframeStream> mHighlightLengthStream;
    std::shared_ptr<KeyframeStream> mHighlightAngleStream;
    std::shared_ptr<KeyframeStream> mTypeStream;
    Vec2T<float> mHighlightPoint;
    double mRadius = 0.0;
    float mHighlightLength = 0.0f;
    float mHighlightAngle = 0.0f;
    Vec2T<float> mStartPoint{0.0f, 0.0f};
    Vec2T<float> mEndPoint{100.0f, 0.0f};
    int mGradientType = kPLGradientLinear;
    ChangeMarker mMarker;
    std::vector<ColorT<float>> mColors;
    std::vector<float> mColorPositions;
    std::vector<float> mOpacities;
    std::vector<float> mOpacityPositions;
};

}  // namespace Tolvane::Core
