// "frameFX/enabled", the stroke layer style (order 9, drawn last): an outline of the layer's
// shape, Size composition pixels wide, outside (Position 1), inside (2) or centred on (3) its
// edge, in one colour with an opacity, blended with what lies below the layer by a blend mode
// (0..28; others blend as Normal). Other positions draw no stroke. An outside stroke also
// rewrites the shape's own pixels (the layer over the stroke colour). Needs the layer's picture
// (RenderLayerStyle::layerTexture): without it nothing is drawn. One program per blend mode and
// tree. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"

namespace Tolvane::Core {

class StrokeLayerStyle : public RenderLayerStyle {
public:
    static constexpr const char* kName = "frameFX/enabled";
    static constexpr uint32_t kOrder = 9;
    enum Parameter { kBlendMode, kColor, kSize, kOpacity, kPosition };
    static const ParameterTable<StrokeLayerStyle>& Parameters();

    explicit StrokeLayerStyle(RenderAVLayer* layer);
    StrokeLayerStyle(const StrokeLayerStyle& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    int32_t mBlendMode = 0;
    ColorT<float> mColor = ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f);
    float mSize = 3.0f;
    float mOpacity = 1.0f;
    int32_t mPosition = 1;
    int32_t mProgramMode = -1;
    bool mModeLogged = false;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
