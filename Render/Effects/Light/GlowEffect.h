// "ZE_Glow": the bright parts of the layer (luma above 1 - Threshold) blurred at up to five
// scales (GaussianBlurPyramid, base blur 2), summed with per-level weights from Intensity and
// Size (MergeRender) and laid over the layer by one of five blend functions (BlendRender:
// "Blend Mode" 1 Multiply, 2 Add, 3 Lighten, 4 Screen, 5 Overlay, any other value Add). A change
// of Blend Mode takes effect on the frame it happens. The pyramid is kept while the working size
// stays. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Effects/Common/GaussianBlurPyramid.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/BlendRender.h"
#include "Render/GPU/MergeRender.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GlowEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Glow";
    // The pyramid's bounds: at most kMaxHalvings halvings and kLevels levels.
    static constexpr int kMaxHalvings = 10;
    static constexpr int kLevels = 5;
    static constexpr int kBaseBlur = 2;
    enum Parameter { kThreshold, kSize, kIntensity, kBlendMode };
    static const ParameterTable<GlowEffect>& Parameters();

    explicit GlowEffect(RenderLayer* layer);
    // Copies the streams; the renderers are made anew.
    GlowEffect(const GlowEffect& other);
    ~GlowEffect() override;

    // Two weights (scale, offset) per level for levelCount levels; empty below 1.
    static void ComputeWeights(std::vector<float>& weights, int levelCount, float intensity,
                               float size);
    GaussianBlurPyramid* getPyramid(int width, int height);
    // The glow's blend choice (Blend Mode - 1).
    GlowBlendMode glowBlendMode() const { return static_cast<GlowBlendMode>(mBlendMode - 1); }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    float mThreshold = 0.8f;
    float mSize = 0.5f;
    float mIntensity = 0.5f;
    // The template's 1-based choice.
    int32_t mBlendMode = 2;
    std::unique_ptr<BlendRender> mBlendRender;
    std::unique_ptr<MergeRender> mMergeRender;
    std::unique_ptr<GaussianBlurPyramid> mPyramid;
    std::vector<float> mWeights;
};

}  // namespace Tolvane::Core
