// "CC Image Wipe": the layer's pixels vanish in the order of a grey value read from another
// layer of the composition (the gradient layer): every pixel whose gradient value is at or below
// the completion becomes transparent, with an optional soft border, an inverted gradient and a
// blur of the gradient first (the engine's Gaussian blur, driven by the effect itself at half the
// Blur value). Only alpha changes. Without a gradient layer the gradient is transparent black.
//
// Property (the channel, 1-based) outside 1..8 is clamped with one log line. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GaussianBlurEffect;

class AdobeCCImageWipeEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "CC Image Wipe";
    enum Parameter { kCompletion, kBorderSoftness, kBlur, kLayer, kProperty, kInverseGradient };
    static const ParameterTable<AdobeCCImageWipeEffect>& Parameters();

    explicit AdobeCCImageWipeEffect(RenderLayer* layer);
    // Copies the streams; the blur is made anew when a frame needs it.
    AdobeCCImageWipeEffect(const AdobeCCImageWipeEffect& other);
    ~AdobeCCImageWipeEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

private:
    std::shared_ptr<GLTexture> blurred(const std::shared_ptr<GLTexture>& gradient,
                                       const TimeUnit& time);

    float mCompletion = 0.0f;
    float mBorderSoftness = 0.0f;
    float mBlur = 0.0f;
    std::string mLayer;
    int32_t mProperty = 3;
    bool mInverse = false;
    std::unique_ptr<GaussianBlurEffect> mBlurEffect;
    EffectPass mPass;
    EffectWarning mPropertyWarning;
};

}  // namespace Tolvane::Core
