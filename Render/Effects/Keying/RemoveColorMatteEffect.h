// "ADBE Remove Color Matting", After Effects' Remove Color Matting: un-premultiplies a layer whose
// colours were matted against Background Color, rgb = (rgb - (1 - a) background) / a, so that
// semi-transparent edges lose the fringe of that colour; transparent pixels and alpha stay as
// they are. Clipping is kept for templates but plays no part.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class RemoveColorMatteEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ADBE Remove Color Matting";
    enum Parameter { kBackground, kClipping };
    static const ParameterTable<RemoveColorMatteEffect>& Parameters();

    explicit RemoveColorMatteEffect(RenderLayer* layer);
    RemoveColorMatteEffect(const RemoveColorMatteEffect& other) = default;

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    ColorT<float> mBackground{0.0f, 0.0f, 0.0f, 1.0f};
    bool mClipping = true;
};

}  // namespace Tolvane::Core
