// "solidFill/enabled", the colour-overlay layer style (order 2, the first of the three): lays
// one colour over every visible pixel of the running picture by a blend mode (0..28; others
// blend as Normal) and an opacity, keeping each pixel's alpha; transparent pixels stay
// transparent. The colour's own alpha takes no part. One program per blend mode and tree, made
// when a mode is first drawn. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"

namespace Tolvane::Core {

class ColorOverlayLayerStyle : public RenderLayerStyle {
public:
    static constexpr const char* kName = "solidFill/enabled";
    static constexpr uint32_t kOrder = 2;
    enum Parameter { kBlendMode, kColor, kOpacity };
    static const ParameterTable<ColorOverlayLayerStyle>& Parameters();

    explicit ColorOverlayLayerStyle(RenderAVLayer* layer);
    ColorOverlayLayerStyle(const ColorOverlayLayerStyle& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    int32_t mBlendMode = 0;
    ColorT<float> mColor = ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f);
    float mOpacity = 1.0f;
    // The mode the pass's program was made for; -1 before the first draw.
    int32_t mProgramMode = -1;
    bool mModeLogged = false;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
