#include "Render/Effects/Blur/CameraBlurJumpFoldBlur.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Blur_CameraBlurScanCopyFragment_glsl[];
extern const char Render_Effects_Blur_CameraBlurScanFragment_glsl[];

namespace Tolvane::Core {

CameraBlurJumpFoldBlur::CameraBlurJumpFoldBlur(RenderPassOwner* layer)
    : mLayer(layer),
      mCopy("ZE_Camera_Blur_Scan_Copy", Render_Effects_Blur_CameraBlurScanCopyFragment_glsl,
            EffectPassNaming::kB),
      mScan("ZE_Camera_Blur_Scan", Render_Effects_Blur_CameraBlurScanFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    mCopy.registerProgram(layer);
    mScan.registerProgram(layer);
}

int CameraBlurJumpFoldBlur::CalculateJFAIteration(int length, int step) {
    const float n = std::ceil(static_cast<float>(length) / static_cast<float>(std::max(step, 1)));
    int i = 1;
    while (i < kMaxLevels && static_cast<float>(1 << i) < n) ++i;
    return i;
}

int CameraBlurJumpFoldBlur::BlockSize(float radius) {
    const float r = radius > 0.0f ? std::min(radius, static_cast<float>(kMaxRadius)) : 0.0f;
    const int least = 2 * static_cast<int>(std::ceil(r)) + 2;
    int size = 2;
    while (size < least) size *= 2;
    return size;
}

bool CameraBlurJumpFoldBlur::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size,
                                  float radius, int step) {
    if (!input) return false;
    mStep = step < 1 ? 1 : std::min(step, kMaxStep);
    mBlockSize = BlockSize(radius / static_cast<float>(mStep));
    const int levels = CalculateJFAIteration(mBlockSize, 1);
    const Vec2i scanSize(static_cast<int>(std::ceil(size.x / static_cast<float>(mStep))),
                         static_cast<int>(std::ceil(size.y / static_cast<float>(mStep))));
    if (scanSize != mScanSize || !mTextures[0] || !mTextures[1]) {
        mTextures[0] = EffectTempTexture(mLayer, scanSize.x, scanSize.y, ColorFormatRGBA16F);
        mTextures[1] = EffectTempTexture(mLayer, scanSize.x, scanSize.y, ColorFormatRGBA16F);
        mScanSize = scanSize;
        if (!mTextures[0] || !mTextures[1]) {
            mTextures[0].reset();
            mTextures[1].reset();
            return false;
        }
    }
    const bool copied = WithTempTarget(mLayer, mTextures[mWrite], [&] {
        GLShader* shader = mCopy.begin(mLayer, *input, true, false, "t0");
        if (shader == nullptr) return false;
        shader->setUniform1f("blockSize", static_cast<float>(mBlockSize));
        shader->setUniform2f("viewSize", static_cast<float>(mScanSize.x),
                             static_cast<float>(mScanSize.y));
        mCopy.draw();
        return true;
    });
    if (!copied) return false;
    mWrite = 1 - mWrite;
    for (int level = 0; level <= levels; ++level) {
        const bool scanned = WithTempTarget(mLayer, mTextures[mWrite], [&] {
            GLShader* shader = mScan.begin(mLayer, *mTextures[1 - mWrite], true, false, "t0");
            if (shader == nullptr) return false;
            shader->setUniform1f("level", static_cast<float>(level));
            shader->setUniform1f("maxLevel", static_cast<float>(levels));
            shader->setUniform1f("blockSize", static_cast<float>(mBlockSize));
            shader->setUniform2f("viewSize", static_cast<float>(mScanSize.x),
                                 static_cast<float>(mScanSize.y));
            mScan.draw();
            return true;
        });
        if (!scanned) return false;
        mWrite = 1 - mWrite;
    }
    return true;
}

}  // namespace Tolvane::Core
