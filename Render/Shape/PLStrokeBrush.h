// The base of the stroke brushes: width, line cap, line join and miter limit. A stroke paints
// only with a positive width and opacity.
#pragma once

#include "Render/Shape/PLBrush.h"

namespace Tolvane::Core {

class PLStrokeBrush : public PLBrush {
public:
    PLStrokeBrush(PLPatternType patternType, const char* matchName);
    ~PLStrokeBrush() override;

    void prepareForTime(const TimeUnit& time) override;
    bool valid() const override { return mStrokeWidth > 0.0f && mOpacity > 0.0f; }

    void setWidth(float width);
    void setLineCapStyle(PLLineCapStyle cap);
    void setLineJoinStyle(PLLineJoinStyle join);
    void setMiterLimit(float limit);

    float strokeWidth() const { return mStrokeWidth; }
    float miterLimit() const { return mMiterLimit; }
    PLLineCapStyle capStyle() const { return static_cast<PLLineCapStyle>(mCapStyle); }
    PLLineJoinStyle joinStyle() const { return static_cast<PLLineJoinStyle>(mJoinStyle); }

protected:
    // Copies of the streams; the fields take the evaluated values at the first prepareForTime.
    PLStrokeBrush(const PLStrokeBrush& other);

    std::shared_ptr<KeyframeStream> mWidthStream;
    std::shared_ptr<KeyframeStream> mCapStream;
    std::shared_ptr<KeyframeStream> mJoinStream;
    std::shared_ptr<KeyframeStream> mMiterLimitStream;
    int mCapStyle = kPLLineCapButt;
    int mJoinStyle = kPLLineJoinMiter;
    float mStrokeWidth = 0.0f;
    float mMiterLimit = 0.0f;
};

}  // namespace Tolvane::Core
