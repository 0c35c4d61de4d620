// Shared set-up of the composition tests: a blank template of a given size, rate and length, a
// render manager on the test's EGL context, and read-back of the main composition's picture.
// Pixels are addressed in composition coordinates (x right, y down).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/GLTestContext.h"

namespace TolvaneTest {

class CompositionTest : public GLTest {
protected:
    void TearDown() override;

    // A tree of w x h at fps with a length in frames; the background is transparent unless
    // given.
    void makeTree(int width, int height, double fps, unsigned long frames,
                  Tolvane::Core::ColorT<float> background = {0, 0, 0, 0},
                  float resolutionRatio = 1.0f);
    // Draws the main composition at the time and reads its picture (bottom row first).
    std::vector<Rgba8> drawAt(double seconds);
    // Draws the current frame (RenderManager::draw) and reads the picture.
    std::vector<Rgba8> drawCurrent();
    std::vector<Rgba8> readOutput();
    // The pixel at composition (x, y), y counted from the top.
    Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) const;
    // A solid source of the colour and size, registered under a fresh id.
    Tolvane::Core::AVSource* solid(Tolvane::Core::ColorT<float> color, int width, int height);

    int mWidth = 0;
    int mHeight = 0;
    double mFps = 30.0;
    std::unique_ptr<Tolvane::Core::Config> mConfig;
    std::unique_ptr<Tolvane::Core::RenderManager> mManager;
};

// Writes a w x h PNG of one colour (R, G, B, A bytes) and returns its path.
std::string WriteSolidPng(const std::string& path, int width, int height, Rgba8 colour);
// Writes a PNG from rows given top row first.
std::string WritePng(const std::string& path, int width, int height,
                     const std::vector<Rgba8>& topFirst);

}  // namespace TolvaneTest
