// Layer styles of the style tests (registered by the test program only, in TestLayerStyles.cpp).
// Each draws the running picture over the whole target through a fragment stage of its own:
//
//   RedTestStyle   "testRed/enabled", order 2: colour -> pure red, alpha kept.
//   SwapTestStyle  "testSwap/enabled", order 8: red and blue swapped.
//   NoTestStyle    "testNone/enabled", order 5: draws nothing (answers false).
#pragma once

#include <memory>

#include "Render/GPU/GLShader.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"

namespace TolvaneTest {

class QuadTestStyle : public Tolvane::Core::RenderLayerStyle {
public:
    QuadTestStyle(Tolvane::Core::RenderAVLayer* layer, const char* name, unsigned order,
                  const char* fragment);
    QuadTestStyle(const QuadTestStyle& other);

    bool drawSelf(const std::shared_ptr<Tolvane::Core::GLTexture>& input,
                  const Tolvane::Core::TimeUnit& time) override;
    void unprepare() override;

    int drawn = 0;
    // Whether the layer and background pictures were set while the style drew.
    bool sawLayerTexture = false;
    bool sawBackground = false;

private:
    const char* mFragment;
    std::unique_ptr<Tolvane::Core::GLShader> mShader;
};

class RedTestStyle : public QuadTestStyle {
public:
    static constexpr const char* kName = "testRed/enabled";
    explicit RedTestStyle(Tolvane::Core::RenderAVLayer* layer);
    RedTestStyle(const RedTestStyle& other) = default;
};

class SwapTestStyle : public QuadTestStyle {
public:
    static constexpr const char* kName = "testSwap/enabled";
    explicit SwapTestStyle(Tolvane::Core::RenderAVLayer* layer);
    SwapTestStyle(const SwapTestStyle& other) = default;
};

class NoTestStyle : public Tolvane::Core::RenderLayerStyle {
public:
    static constexpr const char* kName = "testNone/enabled";
    explicit NoTestStyle(Tolvane::Core::RenderAVLayer* layer) : RenderLayerStyle(layer, kName, 5) {}
    NoTestStyle(const NoTestStyle& other) = default;
};

}  // namespace TolvaneTest
