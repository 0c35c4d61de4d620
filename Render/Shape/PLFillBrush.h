// The base of the fill brushes: the fill rule. A fill paints whenever its opacity is positive.
#pragma once

#include "Render/Shape/PLBrush.h"

namespace Tolvane::Core {

class PLFillBrush : public PLBrush {
public:
    // The fill rule starts at even-odd; no default is written to its stream.
    PLFillBrush(PLPatternType patternType, const char* matchName);
    ~PLFillBrush() override;

    void prepareForTime(const TimeUnit& time) override;
    bool valid() const override { return mOpacity > 0.0f; }

    void setFillRule(PLFillRule rule);
    PLFillRule fillRule() const { return static_cast<PLFillRule>(mFillRule); }
    bool nonZero() const { return mFillRule == kPLFillRuleNonZero; }

protected:
    PLFillBrush(const PLFillBrush& other);

    std::shared_ptr<KeyframeStream> mFillRuleStream;
    int mFillRule = kPLFillRuleEvenOdd;
};

}  // namespace Tolvane::Core
