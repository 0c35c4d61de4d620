// A stroke painted with an animatable gradient; the gradient's parameters are also filed in
// the brush's own group so that template readers find them by match name.
#pragma once

#include "Render/Shape/PLGradientPattern.h"
#include "Render/Shape/PLStrokeBrush.h"

namespace Tolvane::Core {

class PLGradientStrokeBrush : public PLStrokeBrush, public PLGradientPattern {
public:
    PLGradientStrokeBrush();
    PLGradientStrokeBrush(const PLGradientStrokeBrush& other);
    ~PLGradientStrokeBrush() override;

    // Also true while the gradient's geometry changed.
    bool stateChanged() const override;
    void handleChanged() override;
    void prepareForTime(const TimeUnit& time) override;
    bool valid() const override { return PLGradientPattern::valid() && PLStrokeBrush::valid(); }
    std::shared_ptr<PLBrush> copy() const override;

private:
    void enterPatternStreams();
};

}  // namespace Tolvane::Core
