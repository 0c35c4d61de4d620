// The common parts of every jump-flooding distance field of the engine (the neon, bevel, 3D neon
// and layer styler fields, and any later one such as the 3D extrusion's):
//
//   - the pass-count rule: the flood must reach `distance` layer pixels at a downsample factor,
//     so t = ceil(distance / downsample) and n is the smallest n >= 1 with 2^n >= t, at most
//     kMaxFloodLevel; the flood then runs levels 0..n (n + 1 passes) with steps 2^n down to 1.
//     Some fields raise n to a minimum of their own (CalculateJFAIteration's minimum);
//   - the downsample factor, kept in 1..kMaxDownsample;
//   - JumpFloodPair: the two half-float textures the passes ping-pong between, made again only
//     when the flood size changes, switched to nearest filtering while coordinates are flooded
//     and back to linear before the output is read.
//
// Coordinates stored by the floods are window coordinates of pixel centres (column + 0.5,
// row + 0.5 from the bottom row), so a real coordinate never has a 0 component and (0, 0) can
// mark "no seed". Storing them needs textures that keep values above 1: half-float textures the
// GL can draw into (GLGlobalSettings::halfFloatRenderable); without them there is no field and
// the users pass their layer with a log line.
//
// Drawing thread of the tree only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

namespace JumpFlood {

// The largest flood level: steps reach at most 2^11 = 2048 flood pixels.
constexpr int kMaxFloodLevel = 11;
// The largest downsample factor of a flood.
constexpr int kMaxDownsample = 4;

// n for a reach in layer pixels at a downsample factor (values below 1 taken as 1), raised to
// minimum when below it.
int CalculateJFAIteration(int distance, int downsample, int minimum = 1);
// The steps of the flood passes for n: 2^n, 2^(n-1), ..., 1.
std::vector<int> FloodSteps(int iterations);
int ClampDownsample(int downsample);
// ceil(size / downsample) per axis, then scaled by the owner's resolution ratio.
Vec2i FloodSize(const RenderPassOwner* owner, float width, float height, int downsample);
// Whether the owner's tree can draw into the half-float textures a flood needs.
bool Available(const RenderPassOwner* owner);

}  // namespace JumpFlood

class JumpFloodPair {
public:
    explicit JumpFloodPair(RenderPassOwner* layer) : mLayer(layer) {}
    ~JumpFloodPair() { release(); }
    JumpFloodPair(const JumpFloodPair&) = delete;
    JumpFloodPair& operator=(const JumpFloodPair&) = delete;

    // Makes the pair at size (kept when the size did not change), index 0, both members nearest
    // filtered. False, with a log line from the texture pool, when a texture cannot be had.
    bool begin(const Vec2i& size);
    // Draws one pass into writeTexture() (cleared first), reading `source` on unit 0 under the
    // sampler name (`flip` from its orientation); uniforms and further textures are set by
    // setUniforms. Then the index moves on. False when the program does not build.
    bool pass(EffectPass& program, const GLTexture& source,
              const std::function<void(GLShader&)>& setUniforms, const char* sampler = "t0");
    // The flood passes of levels 0..iterations with `program` (uniforms "level", "maxLevel" and
    // "viewSize", the pair's size), each reading the last result; then both members back to
    // linear filtering for the output pass. False when a pass fails (the rest are skipped).
    bool flood(EffectPass& program, int iterations);
    // Both members back to linear filtering (for the output pass and the smoothing).
    void setLinear();
    // Gives the textures back.
    void release();

    const std::shared_ptr<GLTexture>& readTexture() const { return mTextures[1 - mIndex]; }
    const std::shared_ptr<GLTexture>& writeTexture() const { return mTextures[mIndex]; }
    const Vec2i& size() const { return mSize; }
    RenderPassOwner* layer() const { return mLayer; }

private:
    void setFilter(int filter);

    RenderPassOwner* mLayer;
    Vec2i mSize;
    std::shared_ptr<GLTexture> mTextures[2];
    int mIndex = 0;
};

}  // namespace Tolvane::Core
