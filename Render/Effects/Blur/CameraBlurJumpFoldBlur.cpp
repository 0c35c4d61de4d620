/*
 * Turns a picture into row prefix sums held in blocks, which the lens blur's kernel then reads.
 * draw derives the step and block length, sizes two half-float textures, samples the input into
 * one and runs the scan passes back and forth between them. mWrite names the texture the next pass
 * fills, 1 - mWrite the last one finished, which is the result.
 */
#include "Render/Effects/Blur/CameraBlurJumpFoldBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/GLTextureUtil.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Blur_CameraBlurScanCopyFragment_glsl[];
extern const char Render_Effects_Blur_CameraBlurScanFragment_glsl[];

namespace Tolvane::Core {

CameraBlurJumpFoldBlur::CameraBlurJumpFoldBlur(RenderPassOwner* layer)
    : mLayer(layer),
      mCopy("ZE_Camera_Blur_Scan_Copy", Render_Effects_Blur_CameraBlurScanCopyFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl),
      mScan("ZE_Camera_Blur_Scan", Render_Effects_Blur_CameraBlurScanFragment_glsl,
            EffectPassNaming::kB, Render_Effects_Common_EffectVertexPlainB_glsl) {
    mCopy.registerProgram(layer);
    mScan.registerProgram(layer);
}

// Counting starts at 1, so even an empty run gets one level, and a step below 1 counts as 1, which
// keeps the division defined. Length 100 at step 3 gives 34 columns; 2^5 = 32 is too short, so 6
// levels.
int CameraBlurJumpFoldBlur::CalculateJFAIteration(int length, int step) {
    const float n = std::ceil(static_cast<float>(length) / static_cast<float>(std::max(step, 1)));
    int i = 1;
    while (i < kMaxLevels && static_cast<float>(1 << i) < n) ++i;
    return i;
}

int CameraBlurJumpFoldBlur::BlockSize(float radius) {
    // The comparison is false for NaN, which becomes 0. The cap comes before the cast to int, so
    // an infinite radius gives 64 and a block of 256.
    const float r = radius > 0.0f ? std::min(radius, static_cast<float>(kMaxRadius)) : 0.0f;
    const int least = 2 * static_cast<int>(std::ceil(r)) + 2;
    int size = 2;
    while (size < least) size *= 2;
    return size;
}

int CameraBlurJumpFoldBlur::ScanRows(int height, int step) {
    if (height <= 0) return 0;
    const int64_t s = std::clamp(step, 1, kMaxStep);
    const int64_t gridRows = (static_cast<int64_t>(height) + s - 1) / s;
    // The first row Y whose grid position (Y + 0.5) / s - 0.5 reaches the last grid row
    // (gridRows - 1): ceil((2 x gridRows x s - s - 1) / 2). Kernel rows past the picture then
    // clamp to the last grid row's values. Height 40 at step 3: 14 grid rows, the last reached
    // at row 40, so 41 rows.
    const int64_t lastRow = (2 * gridRows * s - s) / 2;
    // The last grid row can also be reached before the picture ends: height 12 at step 4 has 3
    // grid rows, the last reached at row 10, and the larger value keeps all 12 rows.
    return static_cast<int>(std::max<int64_t>(height, lastRow + 1));
}

bool CameraBlurJumpFoldBlur::draw(const std::shared_ptr<GLTexture>& input, const Vec2T<float>& size,
                                  float radius, int step) {
    if (!input) return false;
    mStep = step < 1 ? 1 : std::min(step, kMaxStep);
    // The blocks are measured in scan texels, so the pixel radius is divided by the step first: 50
    // pixels at step 3 is 16.7, which needs 2 x 17 + 2 = 36 texels and gets a block of 64.
    mBlockSize = BlockSize(radius / static_cast<float>(mStep));
    const int levels = CalculateJFAIteration(mBlockSize, 1);
    const Vec2i grid(static_cast<int>(std::ceil(size.x / static_cast<float>(mStep))),
                     static_cast<int>(std::ceil(size.y / static_cast<float>(mStep))));
    // At the largest texture side the extra rows are left out: kernel rows past the bottom then
    // clamp to the picture's last row, a little above the last grid row.
    const int height = static_cast<int>(std::ceil(size.y));
    const Vec2i scanSize(
        grid.x, std::min(ScanRows(height, mStep), std::max(height, EffectMaxTextureSide())));
    if (scanSize != mScanSize || !mTextures[0] || !mTextures[1]) {
        mTextures[0] = EffectTempTexture(mLayer, scanSize.x, scanSize.y, ColorFormatRGBA16F);
        mTextures[1] = EffectTempTexture(mLayer, scanSize.x, scanSize.y, ColorFormatRGBA16F);
        mScanSize = scanSize;
        // mScanSize already holds the new size, so it is the empty textures that make the next
        // draw try again.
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
        shader->setUniform1f("JDStep", static_cast<float>(mStep));
        shader->setUniform2f("inputSize", static_cast<float>(input->width),
                             static_cast<float>(input->height));
        // Input texels per grid cell, not always the step: 1000 texels over the 334 columns of
        // step 3 is about 2.994.
        shader->setUniform2f("inputScale",
                             static_cast<float>(input->width) / static_cast<float>(grid.x),
                             static_cast<float>(input->height) / static_cast<float>(grid.y));
        shader->setUniform1f("gridRows", static_cast<float>(grid.y));
        UnfilteredReads unfiltered;
        unfiltered.add(0, input->id);
        mCopy.draw();
        return true;
    });
    if (!copied) return false;
    mWrite = 1 - mWrite;
    // A block of 64 has 6 levels and takes seven passes, 0 to 6. Each reads the texture the
    // previous pass filled, since GL leaves reading the texture being drawn into undefined.
    for (int level = 0; level <= levels; ++level) {
        const bool scanned = WithTempTarget(mLayer, mTextures[mWrite], [&] {
            GLShader* shader = mScan.begin(mLayer, *mTextures[1 - mWrite], true, false, "t0");
            if (shader == nullptr) return false;
            shader->setUniform1f("level", static_cast<float>(level));
            shader->setUniform1f("maxLevel", static_cast<float>(levels));
            shader->setUniform1f("blockSize", static_cast<float>(mBlockSize));
            shader->setUniform2f("viewSize", static_cast<float>(mScanSize.x),
                                 static_cast<float>(mScanSize.y));
            UnfilteredReads unfiltered;
            unfiltered.add(0, mTextures[1 - mWrite]->id);
            mScan.draw();
            return true;
        });
        if (!scanned) return false;
        mWrite = 1 - mWrite;
    }
    return true;
}

}  // namespace Tolvane::Core
