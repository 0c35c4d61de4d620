// "ZE_Levels": levels on the 0..255 scale. Red, green and blue go through the master curve and
// then their own; alpha through its own. Each curve: x = (255 v - input black) / (input white -
// input black) (without the division when the two are equal), clipped to 0..1 at the dark end
// (Clip Black) and the bright end (Clip White) of the output range, raised to 1 / gamma when
// above 0, then spread over output black..output white and clamped to 0..1. A gamma at or below
// 0 is limited to kMinLevelGamma (one warning).
//
// The colour studio drives a private instance through setParam.
#pragma once

#include <array>
#include <cstddef>

#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ParameterDescription.h"

namespace Tolvane::Core {

class LevelsEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Levels";
    // Curves in order: master (red, green and blue), red, green, blue, alpha.
    static constexpr size_t kCurveCount = 5;
    // Values of a curve in order: input black, input white, gamma, output black, output white.
    static constexpr size_t kCurveValues = 5;
    using Curve = std::array<float, kCurveValues>;

    struct Param {
        std::array<Curve, kCurveCount> curves{{{0, 255, 1, 0, 255},
                                               {0, 255, 1, 0, 255},
                                               {0, 255, 1, 0, 255},
                                               {0, 255, 1, 0, 255},
                                               {0, 255, 1, 0, 255}}};
        bool clipBlack = false;
        bool clipWhite = false;
    };

    // The 27 parameter rows: the five curves (keys 3 + 7 g ... 7 + 7 g), then the clip switches
    // (37, 38).
    static const std::vector<ParameterDescription>& Parameters();

    explicit LevelsEffect(RenderLayer* layer);
    LevelsEffect(const LevelsEffect& other) = default;

    // Replaces every stream's keyframes by the record's values.
    void setParam(const Param& param);
    const Param& values() const { return mValues; }

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    Param mValues;
    EffectWarning mLimited;
};

}  // namespace Tolvane::Core
