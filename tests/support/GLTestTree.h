// A stand-in for the root of a render tree in GPU tests: a layer of a given size that owns the
// tree's GLGlobalSettings and render settings and answers glGlobalSettings() and renderSettings()
// with them, as the render manager does.
#pragma once

#include <memory>

#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace TolvaneTest {

class GLTestTree : public Tolvane::Core::RenderLayer {
public:
    // Builds the tree's GPU state and default render settings and prepares it for a frame
    // (resources created, blending and depth testing off).
    GLTestTree(int width, int height);
    ~GLTestTree() override;

    bool hasContent() const override { return true; }
    std::shared_ptr<Tolvane::Core::GLGlobalSettings> glGlobalSettings() const override {
        return mSettings;
    }
    std::shared_ptr<Tolvane::Core::RenderSettings> renderSettings() const override {
        return mRenderSettings;
    }

    // updateBeforeDraw with time 0.
    void beginFrame();

    std::shared_ptr<Tolvane::Core::GLGlobalSettings> mSettings;
    std::shared_ptr<Tolvane::Core::RenderSettings> mRenderSettings;
};

}  // namespace TolvaneTest
