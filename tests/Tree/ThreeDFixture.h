// Shared set-up of the 3D, adjustment, style, query and matte tests: a blank template of a given
// size, rate and length with a transparent background, a render manager on the test's EGL
// context, solid sources and read-back of the main composition's picture. Pixels are addressed
// in composition coordinates (x right, y down).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"

namespace TolvaneTest {

class TreeTest : public GLTest {
protected:
    void TearDown() override;

    void makeTree(int width, int height, double fps = 30.0, unsigned long frames = 30);
    // Draws the main composition at the time and reads its picture (bottom row first).
    std::vector<Rgba8> drawAt(double seconds);
    // The pixel at composition (x, y), y counted from the top.
    Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) const;
    // A solid source of the colour and size, registered under a fresh id.
    Tolvane::Core::AVSource* solid(Tolvane::Core::ColorT<float> color, int width, int height);
    // A solid layer of the colour and size on top of the main composition, centred.
    Tolvane::Core::RenderAVLayer* addSolid(Tolvane::Core::ColorT<float> color, int width,
                                           int height);

    int mWidth = 0;
    int mHeight = 0;
    double mFps = 30.0;
    std::unique_ptr<Tolvane::Core::Config> mConfig;
    std::unique_ptr<Tolvane::Core::RenderManager> mManager;
};

}  // namespace TolvaneTest
