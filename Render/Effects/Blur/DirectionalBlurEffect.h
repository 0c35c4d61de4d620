// "ADBE Motion Blur", the directional blur: smears the layer along Direction (degrees; 0
// vertical, 90 horizontal) over Blur Length layer pixels with jittered, distance-weighted
// samples (at most 16 each way). It grows the layer by the rounded length on every side when it
// prepares a frame, so the smear has room, within the side and area limits of every grown layer
// texture (LayerGrowth: a larger growth is cut, with one log line; above 4096 it warns). The
// picture keeps its place inside the grown texture and is only smeared. A length of 1 or less
// draws nothing. Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/PremultipliedInput.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class DirectionalBlurEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE Motion Blur";
    // A grown side above this many pixels is worth a warning (it is still drawn).
    static constexpr int kLargeSide = 4096;
    enum Parameter { kDirection, kBlurLength };
    static const ParameterTable<DirectionalBlurEffect>& Parameters();

    // The largest growth on every side that keeps a layer of that size (layer pixels) within
    // the grown-texture limits at the resolution ratio; 0 when none fits.
    static int MaxGrowth(const Vec2i& before, float resolutionRatio);

    // The fragment program, premultiplying the input's texels itself or reading a
    // premultiplied copy (PremultipliedInput).
    static std::string FragmentSource(bool premultiplyInShader);

    explicit DirectionalBlurEffect(RenderLayer* layer);
    DirectionalBlurEffect(const DirectionalBlurEffect& other);

    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mDirection = 0.0f;
    float mBlurLength = 0.0f;
    bool mCapLogged = false;
    EffectPass mPass;
    // The pass's program premultiplies in the program (it is made for the copy at first).
    bool mProgramInShader = false;
    PremultipliedInput mPremultiply;
};

}  // namespace Tolvane::Core
