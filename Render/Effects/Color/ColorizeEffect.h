// "ZE_Hue_Saturation_New": hue, saturation and lightness, for the whole picture (master) and
// with separate amounts for six hue ranges (red, yellow, green, cyan, blue, magenta) whose limits
// and soft edges come from the HSL Channels value; or, with Colorize on, every pixel takes the
// colorize hue and saturation at its own lightness. Hues in degrees, saturation and lightness
// in percent. Alpha passes through.
//
// The colour studio drives a private instance through setParam.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Properties/ChannelRangeProperty.h"
#include "Render/Foundation/Properties/ParameterDescription.h"

namespace Tolvane::Core {

class KeyframeStream;

class ColorizeEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Hue_Saturation_New";
    // Groups in order: master, red, yellow, green, cyan, blue, magenta.
    static constexpr size_t kGroupCount = 7;
    using Amounts = std::array<float, kGroupCount>;

    struct Param {
        Amounts hue{};
        Amounts saturation{};
        Amounts lightness{};
        bool colorize = false;
        float colorizeHue = 0.0f;
        float colorizeSaturation = 0.0f;
        float colorizeLightness = 0.0f;
        ChannelRangeProperty::ArbData ranges;
    };

    // The number rows: hue, saturation and lightness of each group (keys 5 g + 4, + 5, + 6, group
    // by group), then Colorize (38), Colorize Hue, Colorize Saturation, Colorize Lightness.
    static const std::vector<ParameterDescription>& Parameters();
    // A turn as a fraction in (-0.5, 0.5].
    static float NormalizeHue(float turns);

    explicit ColorizeEffect(RenderLayer* layer);
    ColorizeEffect(const ColorizeEffect& other);

    void setParam(const Param& param);
    const Param& values() const { return mValues; }

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    std::shared_ptr<KeyframeStream> mRangeStream;
    Param mValues;
};

}  // namespace Tolvane::Core
