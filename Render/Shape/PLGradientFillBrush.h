// A fill painted with an animatable gradient; the gradient's parameters are also filed in
// the brush's own group so that template readers find them by match name.
#pragma once

#include "Render/Shape/PLFillBrush.h"
#include "Render/Shape/PLGradientPattern.h"

namespace Tolvane::Core {

class PLGradientFillBrush : public PLFillBrush, public PLGradientPattern {
public:
    PLGradientFillBrush();
    PLGradientFillBrush(const PLGradientFillBrush& other);
    ~PLGradientFillBrush() override;

    // Also true while the gradient's geometry changed.
    bool stateChanged() const override;
    void handleChanged() override;
    void prepareForTime(const TimeUnit& time) override;
    bool valid() const override { return PLGradientPattern::valid() && PLFillBrush::valid(); }
    std::shared_ptr<PLBrush> copy() const override;

private:
    void enterPatternStreams();
};

}  // namespace Tolvane::Core
