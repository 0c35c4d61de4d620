/*
 * Builds the ray sums that the god rays read. draw puts the bright pass into one of two equally
 * sized textures, then runs the ray program level by level, each time reading one texture and
 * writing the other. mWrite names the texture to be written next, so after a successful draw
 * readTexture gives the one written last. The textures are kept between calls and replaced when
 * the box changes size.
 */
#include "Render/Effects/Light/GodRayJFRender.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Blur/CameraBlurJumpFoldBlur.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/GPU/Driver.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Light_GodRayThresholdFragment_glsl[];
extern const char Render_Effects_Light_GodRayRayFragment_glsl[];

namespace Tolvane::Core {

namespace {

// The ray sums are read texel by texel; pooled textures go back linear.
void setFilter(const std::shared_ptr<GLTexture>& texture, GLint filter) {
    // releaseTextures also runs over empty slots, before the first allocation or after a failed
    // one.
    if (!texture) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glBindTexture(GL_TEXTURE_2D, texture->id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

GodRayJFRender::GodRayJFRender(RenderPassOwner* layer)
    : mLayer(layer),
      mThreshold("GodRayFirstShader", Render_Effects_Light_GodRayThresholdFragment_glsl,
                 EffectPassNaming::kB),
      mRay("GodRayJfShader", Render_Effects_Light_GodRayRayFragment_glsl, EffectPassNaming::kB,
           Render_Effects_Common_EffectVertexPlainB_glsl) {
    mThreshold.registerProgram(layer);
    mRay.registerProgram(layer);
}

GodRayJFRender::~GodRayJFRender() { releaseTextures(); }

// The filter has to be restored while the reference is still held, since reset gives it up. This
// makes GL calls, so the destructor needs a current context as well.
void GodRayJFRender::releaseTextures() {
    for (std::shared_ptr<GLTexture>& texture : mTextures) {
        setFilter(texture, GL_LINEAR);
        texture.reset();
    }
    mWrite = 0;
}

int GodRayJFRender::CalculateJFAIteration(int length, int step) {
    return CameraBlurJumpFoldBlur::CalculateJFAIteration(length, step);
}

bool GodRayJFRender::draw(const std::shared_ptr<GLTexture>& input, Vec2T<float> workingSize,
                          Vec2T<float> raySize, Vec2T<float> offset, Vec2T<float> centre,
                          float length, Vec2T<float> threshold, int step) {
    if (!input) return false;
    // Keeps the divisions below away from a step of 0, whatever the caller passes.
    step = step < 1 ? 1 : std::min(step, kMaxStep);
    const Vec2T<float> sourceSize(workingSize.x / static_cast<float>(step),
                                  workingSize.y / static_cast<float>(step));
    // A box 959.5 texels wide gets a 960 texel texture, so the last partial texel is not cut off.
    // The saturating cast matters because converting a float beyond the range of int is undefined.
    const Vec2i size(SaturatingCast<int>(std::ceil(raySize.x)),
                     SaturatingCast<int>(std::ceil(raySize.y)));
    const int levels = CalculateJFAIteration(SaturatingCast<int>(length), step);
    mWrite = 0;
    if (size != mRaySize || !mTextures[0] || !mTextures[1]) {
        releaseTextures();
        // Stored before the allocation is known to work. After a failure the slots are empty, so
        // the next call tries again even at the same size.
        mRaySize = size;
        mTextures[0] = EffectTempTexture(mLayer, size.x, size.y, ColorFormatRGBA16F);
        mTextures[1] = EffectTempTexture(mLayer, size.x, size.y, ColorFormatRGBA16F);
        if (!mTextures[0] || !mTextures[1]) {
            releaseTextures();
            return false;
        }
    }
    setFilter(mTextures[0], GL_NEAREST);
    setFilter(mTextures[1], GL_NEAREST);
    const Vec2T<float> view(static_cast<float>(size.x), static_cast<float>(size.y));
    const bool bright = WithTempTarget(mLayer, mTextures[0], [&] {
        GLShader* shader = mThreshold.begin(mLayer, *input, true, false, "sourceTexture");
        if (shader == nullptr) return false;
        shader->setUniform2f("srcSize", sourceSize.x, sourceSize.y);
        shader->setUniform2f("offset", offset.x, offset.y);
        shader->setUniform1f("threshold", threshold.x);
        shader->setUniform2f("viewSize", view.x, view.y);
        shader->setUniform1f("thresholdSmooth", threshold.y);
        mThreshold.draw();
        return true;
    });
    if (!bright) return false;
    // The bright pass is in texture 0, so the first sum reads 0 and writes 1. With levels = 2 the
    // passes write 1, 0, 1; mWrite ends at 0 and readTexture returns texture 1.
    mWrite = 1;
    // The bound is inclusive, giving levels + 1 passes. As each pass adds the texel 2^level
    // further on, a texel covers 2, 4, then 8 texels after levels 0, 1 and 2.
    for (int level = 0; level <= levels; ++level) {
        const bool summed = WithTempTarget(mLayer, mTextures[mWrite], [&] {
            // Source and target must differ, because sampling the texture being drawn into is
            // undefined in OpenGL.
            GLShader* shader = mRay.begin(mLayer, *mTextures[1 - mWrite], true, false, "t0");
            if (shader == nullptr) return false;
            shader->setUniform1f("level", static_cast<float>(level));
            shader->setUniform1f("maxLevel", static_cast<float>(levels));
            shader->setUniform2f("viewSize", view.x, view.y);
            shader->setUniform2f("center", centre.x, centre.y);
            mRay.draw();
            return true;
        });
        // Leaves mWrite in mid-sequence, so readTexture is meaningful only after draw has returned
        // true.
        if (!summed) return false;
        mWrite = 1 - mWrite;
    }
    return true;
}

}  // namespace Tolvane::Core
