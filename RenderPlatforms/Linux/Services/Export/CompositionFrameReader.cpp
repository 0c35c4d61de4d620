/*
 * Checks that a render context draws plain frames of the expected size, then copies each drawn
 * texture into CPU memory through one framebuffer kept between reads. A successful attach() must
 * come before readFrame(); release() or a failed attach() leaves nothing attached. The readFrame()
 * that takes a FrameFinish does the GL work and records what is left to do, and the shorter form
 * calls it and applies that at once.
 */
#include "RenderPlatforms/Linux/Services/Export/CompositionFrameReader.h"

#include <cstdio>
#include <string>

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/TextureReadback.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

CompositionFrameReader::~CompositionFrameReader() {
    if (mFramebuffer != 0 && GLContextGetCurrentContext() != nullptr) release();
}

void CompositionFrameReader::release() {
    if (mFramebuffer != 0) Driver::GL()->glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
    mContext = nullptr;
    mWidth = mHeight = 0;
    // Swapping with an empty temporary gives the row's memory back, which clear() would not do.
    std::vector<uint8_t>().swap(mScratch);
}

bool CompositionFrameReader::drawsAtSize(Config* config, int width, int height) {
    const RenderOptions* options = config != nullptr ? config->getSettings() : nullptr;
    return options != nullptr &&
           options->convertByResolutionRatio(config->mainCompWidth()) == width &&
           options->convertByResolutionRatio(config->mainCompHeight()) == height;
}

bool CompositionFrameReader::attach(RenderManager* context, int width, int height) {
    // The previous attachment goes first, so each refusal below leaves valid() false.
    release();
    if (context == nullptr) {
        ZELogError("Frame reader: no render context");
        return false;
    }
    const FullScreenRenderPass* pass = context->flipVerticalPass();
    // A context without a flip pass is accepted: it has no output of its own to check.
    if (pass != nullptr && (pass->useCustomOutputDestination() || pass->upsideDown())) {
        ZELogError("Frame reader: the render context draws into an output of its own");
        return false;
    }
    if (width <= 0 || height <= 0 || context->compWidth(true) != width ||
        context->compHeight(true) != height) {
        ZELogError("Frame reader: the context does not draw %dx%d frames", width, height);
        return false;
    }
    OpenGLSuite* gl = Driver::GL();
    gl->glGenFramebuffers(1, &mFramebuffer);
    if (mFramebuffer == 0) {
        ZELogError("Frame reader: no framebuffer");
        return false;
    }
    // The colour must be read before the call below replaces it, or the underlay would be
    // transparent too. release() does not put the old colour back.
    mUnderlay = BackgroundUnderlay(context->backgroundColor());
    // Without a background the tree ends the frame with its composited picture.
    context->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    // Set only once the framebuffer exists, because valid() and readFrame() take a non-null
    // context as the sign of a complete attachment.
    mContext = context;
    mWidth = width;
    mHeight = height;
    return true;
}

bool CompositionFrameReader::readFrame(PixelBuffer& picture) {
    FrameFinish finish;
    if (!readFrame(picture, finish)) return false;
    finish.apply(picture, mScratch);
    return true;
}

bool CompositionFrameReader::readFrame(PixelBuffer& picture, FrameFinish& finish) {
    // Reset before the first return, so a failed read or a background-only picture leaves no work
    // pending.
    finish.pending = false;
    mReadFailure.clear();
    if (mContext == nullptr) {
        ZELogError("Frame reader: nothing to read");
        mReadFailure = "nothing to read";
        return false;
    }
    if (!picture.allocate(mWidth, mHeight, PixelFormat::RGBA)) {
        ZELogError("Frame reader: no memory for a %dx%d picture", mWidth, mHeight);
        mReadFailure = "no memory for a " + std::to_string(mWidth) + "x" + std::to_string(mHeight) +
                       " picture";
        return false;
    }
    const std::shared_ptr<GLTexture> drawn = mContext->getOutputTexture();
    // The tree's 10 x 10 transparent texture (or none) when no layer drew.
    if (!drawn || drawn->id == 0 || drawn->width != mWidth || drawn->height != mHeight) {
        // Rows are filled in their final order and finish stays not pending, so this picture is
        // already complete.
        for (int y = 0; y < mHeight; ++y) mUnderlay.fillRow(picture.row(y), mWidth);
        return true;
    }
    // The last argument is the row length in pixels, not bytes: at 4 bytes a pixel, a stride of
    // 7744 is passed as 1936.
    const TextureReadbackResult read =
        ReadTexturePixels(mFramebuffer, drawn->id, mWidth, mHeight, picture.data(),
                          picture.stride() / PixelBuffer::kBytesPerPixel);
    if (!read.ok()) {
        ZELogError("Frame reader: reading %dx%d pixels failed (status 0x%x, GL error 0x%x)", mWidth,
                   mHeight, static_cast<unsigned>(read.status), static_cast<unsigned>(read.error));
        // Two 8-digit codes make the longest text 66 characters, so it fits.
        char why[96];
        std::snprintf(why, sizeof why, "reading the pixels failed (status 0x%x, GL error 0x%x)",
                      static_cast<unsigned>(read.status), static_cast<unsigned>(read.error));
        mReadFailure = why;
        return false;
    }
    // GL's first row is the picture's bottom one, unless the texture is stored top row first.
    finish.pending = true;
    finish.bottomFirst = !drawn->upsideDown;
    finish.underlay = mUnderlay;
    return true;
}

}  // namespace Tolvane::Core
