/*
 * Works out how many passes a jump flood needs and at what size, and runs the passes over a pair
 * of textures. A user calls begin(), writes its seeds with pass(), then calls flood(); each
 * successful pass swaps the two textures, so readTexture() is the latest result and writeTexture()
 * is free.
 */
#include "Render/Effects/DistanceField/JumpFlood.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/RenderPassOwner.h"

namespace Tolvane::Core {

namespace JumpFlood {

int CalculateJFAIteration(int distance, int downsample, int minimum) {
    const float t =
        std::ceil(static_cast<float>(distance) / static_cast<float>(std::max(downsample, 1)));
    // For distance 100 at downsample 3, t is 34; 2^5 = 32 falls short, so n is 6. A distance of 0
    // still gives 1, and very long distances stop at kMaxFloodLevel.
    int n = 1;
    while (n < kMaxFloodLevel && std::exp2(static_cast<float>(n)) < t) ++n;
    return std::clamp(std::max(n, minimum), 1, kMaxFloodLevel);
}

std::vector<int> FloodSteps(int iterations) {
    std::vector<int> steps;
    for (int level = 0; level <= iterations; ++level) steps.push_back(1 << (iterations - level));
    return steps;
}

int ClampDownsample(int downsample) { return std::clamp(downsample, 1, kMaxDownsample); }

// Rounds up so that a partly covered last cell is kept: 1001 / 4 gives 251. A null owner skips the
// resolution ratio and yields the unscaled size.
Vec2i FloodSize(const RenderPassOwner* owner, float width, float height, int downsample) {
    const float d = static_cast<float>(ClampDownsample(downsample));
    const int w = SaturatingCast<int>(std::ceil(width / d));
    const int h = SaturatingCast<int>(std::ceil(height / d));
    if (owner == nullptr) return Vec2i(w, h);
    return Vec2i(owner->convertByResolutionRatio(w), owner->convertByResolutionRatio(h));
}

bool Available(const RenderPassOwner* owner) {
    std::shared_ptr<GLGlobalSettings> settings = owner ? owner->glGlobalSettings() : nullptr;
    return settings && settings->halfFloatRenderable();
}

}  // namespace JumpFlood

void JumpFloodPair::setFilter(int filter) {
    OpenGLSuite* gl = Driver::GL();
    for (const std::shared_ptr<GLTexture>& texture : mTextures) {
        if (!texture) continue;
        gl->glBindTexture(GL_TEXTURE_2D, texture->id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void JumpFloodPair::release() {
    // Pooled textures go back with the pool's linear filtering.
    setFilter(GL_LINEAR);
    // Only after the filter is restored, since setFilter() skips empty members.
    mTextures[0].reset();
    mTextures[1].reset();
    mSize = Vec2i();
    mIndex = 0;
}

bool JumpFloodPair::begin(const Vec2i& size) {
    mIndex = 0;
    // The old pair is given back before a new one is requested. After a failure release() has
    // zeroed mSize, so the next call tries again.
    if (size != mSize || !mTextures[0] || !mTextures[1]) {
        release();
        mTextures[0] = EffectTempTexture(mLayer, size.x, size.y, ColorFormatRGBA16F);
        mTextures[1] = EffectTempTexture(mLayer, size.x, size.y, ColorFormatRGBA16F);
        if (!mTextures[0] || !mTextures[1]) {
            release();
            return false;
        }
        mSize = size;
    }
    setFilter(GL_NEAREST);
    return true;
}

void JumpFloodPair::setLinear() { setFilter(GL_LINEAR); }

// The source must not be writeTexture(): GL leaves reading from the texture being drawn into
// undefined.
bool JumpFloodPair::pass(EffectPass& program, const GLTexture& source,
                         const std::function<void(GLShader&)>& setUniforms, const char* sampler) {
    const bool drawn = WithTempTarget(mLayer, writeTexture(), [&] {
        GLShader* shader = program.begin(mLayer, source, true, false, sampler);
        if (shader == nullptr) return false;
        setUniforms(*shader);
        program.draw();
        return true;
    });
    // A failed pass leaves the index alone, so readTexture() still names the last good result.
    if (drawn) mIndex = 1 - mIndex;
    return drawn;
}

// Expects the seeds in readTexture(). With iterations 3 it runs four passes, levels 0 to 3.
bool JumpFloodPair::flood(EffectPass& program, int iterations) {
    const float w = static_cast<float>(mSize.x);
    const float h = static_cast<float>(mSize.y);
    bool drawn = true;
    for (int level = 0; drawn && level <= iterations; ++level) {
        drawn = pass(program, *readTexture(), [&](GLShader& shader) {
            shader.setUniform1f("level", static_cast<float>(level));
            shader.setUniform1f("maxLevel", static_cast<float>(iterations));
            shader.setUniform2f("viewSize", w, h);
        });
    }
    // Runs after a failed pass too, so the pair does not stay on nearest filtering.
    setLinear();
    return drawn;
}

}  // namespace Tolvane::Core
