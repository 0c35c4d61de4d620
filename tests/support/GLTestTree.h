// A stand-in for the root of a render tree in GPU tests: a layer of a given size that owns the
// tree's GLGlobalSettings and answers glGlobalSettings() with it, as the render manager does.
#pragma once

#include <memory>

#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Tree/RenderLayer.h"

namespace TolvaneTest {

class GLTestTree : public Tolvane::Core::RenderLayer {
public:
    // Builds the tree's GPU state from a default configuration and prepares it for a frame
    // (resources created, blending and depth testing off).
    GLTestTree(int width, int height);
    ~GLTestTree() override;

    bool hasContent() const override { return true; }
    std::shared_ptr<Tolvane::Core::GLGlobalSettings> glGlobalSettings() const override {
        return mSettings;
    }

    // updateBeforeDraw with time 0.
    void beginFrame();

    std::shared_ptr<Tolvane::Core::GLGlobalSettings> mSettings;
};

}  // namespace TolvaneTest
