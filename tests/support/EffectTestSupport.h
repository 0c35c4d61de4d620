// Shared by the effect tests: pictures to feed an effect (given top row first, stored the right
// way up or upside down), one call that runs an effect on a test tree into a fresh target and
// reads the result back top row first, and a check that an effect placed in a small ZE2
// template changes the frame `tolvane frame` draws.
//
// Expected pixels come from the test's own CPU formula; compare with PixelNear (8-bit steps).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"
#include "support/LayerTestTree.h"

namespace Tolvane::Core {
class RenderEffect;
}

namespace TolvaneTest {

// A w x h picture whose pixel (x, y), y counted from the top, is pixel(x, y). Stored upside down
// (top row first, flag set) when asked, so that an effect honouring the flag sees the same
// picture either way. Sampled with the nearest texel unless linear is asked (the tree's own
// textures are linear; exact texels keep steep formulas from amplifying neighbour mixing).
// Clamped to the edge.
std::shared_ptr<Tolvane::Core::GLTexture> MakePicture(int width, int height,
                                                      const std::function<Rgba8(int, int)>& pixel,
                                                      bool upsideDown = false, bool linear = false);
// One colour everywhere.
std::shared_ptr<Tolvane::Core::GLTexture> MakePatch(int width, int height, Rgba8 colour,
                                                    bool upsideDown = false);

// A picture read back, top row first.
struct DrawnPicture {
    int width = 0;
    int height = 0;
    // What the effect's draw answered.
    bool drawn = false;
    std::vector<Rgba8> pixels;

    const Rgba8& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Begins a frame on the tree, pushes a fresh w x h target as the current destination, runs draw
// (a renderer's own draw call) and reads the target back top row first.
DrawnPicture RunDraw(GLTestTree& tree, int width, int height, const std::function<bool()>& draw);

// Begins a frame on the tree, pushes a fresh w x h target as the current destination, runs
// effect.draw(input, seconds) (prepareForFrame, then drawSelf) and reads the target back. The
// target starts transparent; an effect that answers false leaves it so.
DrawnPicture RunEffect(GLTestTree& tree, Tolvane::Core::RenderEffect& effect,
                       const std::shared_ptr<Tolvane::Core::GLTexture>& input, int width,
                       int height, double seconds = 0.0);

// The same on a tree of layers (for effects that read other layers of their composition).
DrawnPicture RunEffect(LayerTestTree& tree, Tolvane::Core::RenderEffect& effect,
                       const std::shared_ptr<Tolvane::Core::GLTexture>& input, int width,
                       int height, double seconds = 0.0);

// Checks that every pixel of out with alpha of at least 64 has the colour (within 3, alpha
// aside), as a blurred opaque shape over transparency must: no dark or bright fringe from the
// transparent pixels' colour. Answers how many of those pixels are soft (alpha below 250).
int CheckFringeFree(const DrawnPicture& out, const Rgba8& colour);

// The frame at seconds of the template in folder (ZE1, ZE2 or Bodymovin), drawn by a render
// context on the test's GL context and read back top row first; drawn is false (no pixels) when
// the template does not open or draw.
DrawnPicture DrawTemplateFrame(const std::string& folder, void* glContext, double seconds = 0.0);

// The streams of an effect placed in a ZE2 template: the JSON of the effect group's children
// ("gs"), such as R"([{"m":"ZE_Gamma-0001","g":0,"t":5,"v":2}])"; empty for the defaults.
// Renders frame 0 of a 64 x 64 template showing a 48 x 48 picture (four coloured quadrants, a
// grey ramp and a half-transparent band) with and without the effect through `tolvane frame`,
// and succeeds when both render (exit 0) and the frames differ. layerStyle instead names a
// layer style ("dropShadow/enabled") whose group takes the streams.
::testing::AssertionResult EffectChangesTemplateFrame(const std::string& matchName,
                                                      const std::string& streamsJson = "");
::testing::AssertionResult LayerStyleChangesTemplateFrame(const std::string& styleName,
                                                          const std::string& streamsJson = "");

}  // namespace TolvaneTest
