/*
 * Supplies effects with intermediate pictures: it chooses a format, hands out a pooled texture
 * once its size is accepted, and points the current render destination at it while a callback
 * draws. Everything is reached through the owner, which leads to the settings, the texture manager
 * and the frame buffer manager. A null owner or manager gives a null texture, false, a zero size
 * or the byte format, so callers have to test the answer before drawing on.
 */
#include "Render/Effects/Common/EffectTarget.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

int EffectMaxTextureSide() {
    static std::atomic<int> cached{0};
    int side = cached.load(std::memory_order_relaxed);
    if (side == 0) {
        GLint reported = 0;
        Driver::GL()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &reported);
        // Without an answer (no current context) the engine's own bound stands.
        side =
            reported > 0 ? std::min<int>(reported, kMaxEffectTextureSide) : kMaxEffectTextureSide;
        // Only a real answer is cached; a call made without a current context leaves the 0, so a
        // later call asks the driver again.
        if (reported > 0) cached.store(side, std::memory_order_relaxed);
    }
    return side;
}

std::shared_ptr<GLTexture> EffectTempTexture(const RenderPassOwner* owner, int width, int height,
                                             ColorFormat format) {
    if (owner == nullptr) return nullptr;
    std::shared_ptr<GLGlobalSettings> settings = owner->glGlobalSettings();
    if (!settings || !settings->mTextureManager) return nullptr;
    const int limit = EffectMaxTextureSide();
    // Widened before multiplying, since the sides are not yet checked: 65536 x 65536 is 2^32 and
    // does not fit an int.
    const int64_t pixels = static_cast<int64_t>(width) * height;
    if (width <= 0 || height <= 0 || width > limit || height > limit ||
        pixels > WorkLimits::kPictureLimit.maxPixels) {
        ZELogError("Effect picture of %d x %d refused (sides 1 to %d, at most %lld pixels)", width,
                   height, limit, static_cast<long long>(WorkLimits::kPictureLimit.maxPixels));
        // One the driver could not make either: the effect cannot be drawn, and the frame fails.
        const int largest = PictureFailure::LargestSide(PictureFailure::Kind::kTexture);
        // A picture refused for its pixel count alone, with both sides within largest, is logged
        // but not reported as a failure here.
        if (largest > 0 && std::max(width, height) > largest)
            PictureFailure::refused(width, height, PictureFailure::LargerThan(largest));
        return nullptr;
    }
    return settings->mTextureManager->generateTexture(width, height, format);
}

ColorFormat EffectPreciseFormat(const RenderPassOwner* owner) {
    std::shared_ptr<GLGlobalSettings> settings = owner ? owner->glGlobalSettings() : nullptr;
    return settings && settings->halfFloatRenderable() ? ColorFormatRGBA16F : ColorFormatRGBA;
}

Vec2i EffectDestinationSize(const RenderPassOwner* owner) {
    if (owner == nullptr) return Vec2i(0, 0);
    std::shared_ptr<GLFrameBufferManager> destinations = owner->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    return destination ? destination->drawSize() : Vec2i(0, 0);
}

bool WithTempTarget(const RenderPassOwner* owner, const std::shared_ptr<GLTexture>& target,
                    const std::function<bool()>& draw) {
    if (owner == nullptr || !target) return false;
    std::shared_ptr<GLFrameBufferManager> destinations = owner->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    if (!destination) return false;
    destination->save();
    destination->setTexture(target);
    // The answer is held until restore has run, so the previous target comes back after a failed
    // draw too.
    const bool drawn = draw();
    destination->restore();
    return drawn;
}

}  // namespace Tolvane::Core
