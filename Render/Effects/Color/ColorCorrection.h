// The basic correction of the colour studio ("ZE_Color_Correction", not in the registry: only
// the studio makes it): temperature (shifts red against blue at the pixel's lightness), exposure
// (2^(exposure / 50)), contrast (slant tan((contrast / 400 + 1) pi / 4) around mid-grey) and
// white balance against a picked white (each channel times min(1 / white, 3)), mixed with the
// input by strength (percent). Alpha passes through. A neutral record draws nothing.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class ColorCorrection : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_Color_Correction";

    struct Param {
        ColorT<float> color{1.0f, 1.0f, 1.0f, 1.0f};
        float temperature = 0.0f;
        float exposure = 0.0f;
        float contrast = 0.0f;
        // Percent.
        float strength = 100.0f;

        // Colours within 1e-6 per channel, the numbers exactly.
        bool operator==(const Param& other) const;
        bool operator!=(const Param& other) const { return !(*this == other); }
    };

    enum Parameter { kColor, kTemperature, kExposure, kContrast, kStrength };
    static const ParameterTable<ColorCorrection>& Parameters();

    explicit ColorCorrection(RenderLayer* layer);
    ColorCorrection(const ColorCorrection& other);

    void setParam(const Param& param);
    // The values of the current frame.
    Param param() const { return {mColor, mTemperature, mExposure, mContrast, mStrength}; }

    void prepareForFrame(const TimeUnit& time) override;
    // False, nothing drawn, for the neutral record.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    ColorT<float> mColor{1.0f, 1.0f, 1.0f, 1.0f};
    float mTemperature = 0.0f;
    float mExposure = 0.0f;
    float mContrast = 0.0f;
    float mStrength = 100.0f;
};

}  // namespace Tolvane::Core
