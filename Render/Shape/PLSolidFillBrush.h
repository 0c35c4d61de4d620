// A fill painted with one solid colour (alpha always 1).
#pragma once

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Shape/PLFillBrush.h"

namespace Tolvane::Core {

// color() gives the value of the last setColor or prepareForTime, so prepare the brush for a time
// before reading it.
class PLSolidFillBrush : public PLFillBrush {
public:
    PLSolidFillBrush(float r, float g, float b);
    PLSolidFillBrush(const PLSolidFillBrush& other);
    ~PLSolidFillBrush() override;

    void prepareForTime(const TimeUnit& time) override;
    std::shared_ptr<PLBrush> copy() const override;

    void setColor(float r, float g, float b);
    const ColorT<float>& color() const { return mColor; }

private:
    // Created in the brush's own mStreamGroup by both constructors.
    std::shared_ptr<KeyframeStream> mColorStream;
    // Starts white and is overwritten by setColor or prepareForTime.
    ColorT<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace Tolvane::Core
