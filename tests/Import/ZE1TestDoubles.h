// Stand-ins registered by this test program under names the ZE1 constructors look for, so that
// effect and layer-style records have classes to fill before the real ones exist:
//
//   ParameterTestEffect  "TL_Test_Parameters": draws nothing;
//                        parameters with display names "Gamma Value" (number), "Tint" (colour),
//                        "Centre" (2D point) and "Layer" (layer id), filed as "<match
//                        name>-0001" ... "-0003" and "-0012".
//   FillTestEffect       "TL_Test_Fill": paints its whole target opaque green, so a picture
//                        shows whether the layer ran it at its own size or the composition's.
//   ParameterTestStyle   "solidFill/enabled" (order 4) and "dropShadow/enabled" (order 1) with
//                        their parameter streams. The overlay paints the stream colour over the
//                        layer's opaque pixels, mixed by its opacity (percent); the shadow draws
//                        nothing.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/RenderEffect.h"

namespace TolvaneTest {

class ParameterTestEffect : public Tolvane::Core::RenderEffect {
public:
    ParameterTestEffect(Tolvane::Core::RenderLayer* layer, const std::string& matchName);
    ParameterTestEffect(const ParameterTestEffect& other) = default;

    // The stream of "<match name><suffix>".
    std::shared_ptr<Tolvane::Core::KeyframeStream> stream(const std::string& suffix) const;
};

class FillTestEffect : public Tolvane::Core::RenderEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_Fill";
    explicit FillTestEffect(Tolvane::Core::RenderLayer* layer);
    FillTestEffect(const FillTestEffect& other) : RenderEffect(other) {}

    bool drawSelf(const std::shared_ptr<Tolvane::Core::GLTexture>& input,
                  const Tolvane::Core::TimeUnit& time) override;
    void unprepare() override { mShader.reset(); }

private:
    std::unique_ptr<Tolvane::Core::GLShader> mShader;
};

class ParameterTestStyle : public Tolvane::Core::RenderLayerStyle {
public:
    ParameterTestStyle(Tolvane::Core::RenderAVLayer* layer, const std::string& name, uint32_t order,
                       const std::vector<std::pair<std::string, int>>& streams);
    ParameterTestStyle(const ParameterTestStyle& other) : RenderLayerStyle(other) {}

    std::shared_ptr<Tolvane::Core::KeyframeStream> stream(const std::string& key) const;

    bool drawSelf(const std::shared_ptr<Tolvane::Core::GLTexture>& input,
                  const Tolvane::Core::TimeUnit& time) override;
    void unprepare() override;

    // A new overlay on the layer, as the registry makes it.
    static Tolvane::Core::RenderLayerStyle* createOverlay(Tolvane::Core::RenderAVLayer* layer);
    // Registers both styles again: other tests of the program register their own classes under
    // the same names, so a test that casts to this class registers it first.
    static void registerStyles();

private:
    std::unique_ptr<Tolvane::Core::GLShader> mShader;
};

}  // namespace TolvaneTest
