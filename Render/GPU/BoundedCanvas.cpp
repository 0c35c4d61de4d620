#include "Render/GPU/BoundedCanvas.h"

#include "Render/Foundation/Math/AffineT.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/AreaBlendPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/GLTextureUtil.h"

namespace Tolvane::Core {

namespace {

void clearBox(const PixelBox& box) {
    if (box.empty()) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glScissor(box.x, box.y, box.width, box.height);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

// Switches the destination's depth attachment off while a copy or a blend runs (those never
// take part in a 3D batch's depth test) and back as the caller had it.
class DepthOff {
public:
    explicit DepthOff(GLRenderDestination& destination)
        : mDestination(destination), mWas(destination.depthBufferEnabled()) {
        mDestination.setDepthBufferEnable(false);
    }
    ~DepthOff() { mDestination.setDepthBufferEnable(mWas); }
    DepthOff(const DepthOff&) = delete;
    DepthOff& operator=(const DepthOff&) = delete;

private:
    GLRenderDestination& mDestination;
    bool mWas;
};

}  // namespace

bool BoundedCanvas::bind(GLGlobalSettings& settings, int width, int height) {
    std::shared_ptr<GLRenderDestination> destination =
        settings.mFrameBufferManager ? settings.mFrameBufferManager->currentDestination() : nullptr;
    if (!destination || !settings.mTextureManager) return false;
    if (!mTexture) {
        if (width <= 0 || height <= 0) return false;
        mTexture = settings.mTextureManager->generateTexture(width, height);
        mUsed = PixelBox{};
        mDrawn = PixelBox{};
        if (!mTexture) return false;
    }
    destination->setTexture(mTexture);
    settings.mFrameBufferManager->useCurrentDestination(false);
    return true;
}

bool BoundedCanvas::clearsWhole(const PixelBox& box) const {
    return ClearsWholeTarget(box, mTexture->width, mTexture->height);
}

void BoundedCanvas::clearOutsideUsed(const PixelBox& box) {
    const PixelBox whole = PixelBox::Whole(mTexture->width, mTexture->height);
    // A fresh picture clears a margin beyond the first box, so that a paint reaching a little
    // past it (a stroke over a fill) finds its pixels in use instead of clearing four strips.
    const PixelBox first =
        mUsed.empty() ? PixelBox{box.x - kClearMargin, box.y - kClearMargin,
                                 box.width + 2 * kClearMargin, box.height + 2 * kClearMargin}
                      : box;
    PixelBox grown = mUsed.united(box.empty() ? box : first).intersected(whole);
    if (mUsed.contains(grown)) return;
    if (mUsed.empty() && clearsWhole(grown)) grown = whole;
    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (mUsed.empty()) {
        clearBox(grown);
    } else {
        // The grown box less the old one.
        for (const PixelBox& strip : grown.around(mUsed)) clearBox(strip);
    }
    gl->glDisable(GL_SCISSOR_TEST);
    mUsed = grown;
}

bool BoundedCanvas::beginDraw(GLGlobalSettings& settings, int width, int height,
                              const PixelBox& box, bool wipe) {
    if (!bind(settings, width, height)) return false;
    mDrawing = box.intersected(PixelBox::Whole(mTexture->width, mTexture->height));
    OpenGLSuite* gl = Driver::GL();
    // On a fresh picture the first clear covers the box: a wipe has nothing more to clear.
    const bool fresh = mUsed.empty();
    clearOutsideUsed(mDrawing);
    gl->glEnable(GL_SCISSOR_TEST);
    if (wipe && !fresh) {
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // With nothing drawn to keep, the whole picture may be wiped where that costs less.
        if (mDrawn.empty() && clearsWhole(mDrawing)) {
            mUsed = PixelBox::Whole(mTexture->width, mTexture->height);
            clearBox(mUsed);
        } else {
            clearBox(mDrawing);
        }
    }
    gl->glScissor(mDrawing.x, mDrawing.y, mDrawing.width, mDrawing.height);
    return true;
}

void BoundedCanvas::endDraw(bool drew) {
    Driver::GL()->glDisable(GL_SCISSOR_TEST);
    if (drew) mDrawn = mDrawn.united(mDrawing);
    mDrawing = PixelBox{};
}

void BoundedCanvas::fillUnused(GLGlobalSettings& settings) {
    if (!mTexture || !bind(settings, mTexture->width, mTexture->height)) return;
    clearOutsideUsed(PixelBox::Whole(mTexture->width, mTexture->height));
}

void BoundedCanvas::forgetDrawn() { mDrawn = PixelBox{}; }

void BoundedCanvas::release() {
    mTexture.reset();
    mUsed = PixelBox{};
    mDrawn = PixelBox{};
    mDrawing = PixelBox{};
}

void BoundedCanvas::adopt(BoundedCanvas& other) {
    mTexture = std::move(other.mTexture);
    mUsed = other.mUsed;
    mDrawn = other.mDrawn;
    other.release();
}

bool BoundedCanvas::copyFrom(GLGlobalSettings& settings, const BoundedCanvas& other) {
    if (!other.drewSomething()) return true;
    std::shared_ptr<GLRenderDestination> destination =
        settings.mFrameBufferManager ? settings.mFrameBufferManager->currentDestination() : nullptr;
    if (!destination) return false;
    DepthOff depth(*destination);
    const int w = other.mTexture->width, h = other.mTexture->height;
    if (!bind(settings, w, h)) return false;
    const PixelBox box = other.mDrawn.intersected(PixelBox::Whole(w, h));
    clearOutsideUsed(box);
    // Other's picture drawn into this texture at the same place.
    if (!settings.copyBox(*other.mTexture, *mTexture, box)) return false;
    mDrawn = mDrawn.united(box);
    return true;
}

std::shared_ptr<GLTexture> BoundedCanvas::setAside(GLGlobalSettings& settings,
                                                   const PixelBox& box) {
    // Called with the canvas bound and the box in use: its pixels of the box, copied to the
    // same place in a picture of its size; the canvas stays bound.
    return settings.copyOfBox(*mTexture, box);
}

bool BoundedCanvas::blendWith(GLGlobalSettings& settings, const BoundedCanvas& other,
                              bool otherAbove, AEBlendPass& pass, const TimeUnit& time) {
    if (!other.drewSomething()) return true;
    std::shared_ptr<GLRenderDestination> destination =
        settings.mFrameBufferManager ? settings.mFrameBufferManager->currentDestination() : nullptr;
    if (!destination || !settings.mTextureManager) return false;
    DepthOff depth(*destination);
    const int w = other.mTexture->width, h = other.mTexture->height;
    if (!bind(settings, w, h)) return false;
    const PixelBox box = other.mDrawn.intersected(PixelBox::Whole(w, h));
    clearOutsideUsed(box);
    std::shared_ptr<GLTexture> aside = setAside(settings, box);
    if (!aside) return false;

    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(box.x, box.y, box.width, box.height);
    pass.setViewSize(w, h);
    pass.setSourceTextureSize(w, h);
    pass.setTransForm(AffineT<float>());
    pass.setAlpha(1.0f);
    pass.setPreviousTexture(otherAbove ? aside : other.mTexture);
    // The quad covers the whole picture, so every pixel of the box is written.
    pass.setClearFirst(false);
    pass.draw(otherAbove ? other.mTexture : aside, time);
    pass.setClearFirst(true);
    pass.setPreviousTexture(nullptr);
    gl->glDisable(GL_SCISSOR_TEST);
    mDrawn = mDrawn.united(box);
    return true;
}

bool BoundedCanvas::blendWithin(GLGlobalSettings& settings, const BoundedCanvas& other,
                                bool otherAbove, BlendMode mode, AreaBlendPass& pass,
                                const Mat4T<float>& mvp,
                                const std::function<void()>& drawGeometry) {
    if (!other.drewSomething()) return true;
    std::shared_ptr<GLRenderDestination> destination =
        settings.mFrameBufferManager ? settings.mFrameBufferManager->currentDestination() : nullptr;
    if (!destination || !settings.mTextureManager) return false;
    DepthOff depth(*destination);
    const int w = other.mTexture->width, h = other.mTexture->height;
    if (!bind(settings, w, h)) return false;
    const PixelBox box = other.mDrawn.intersected(PixelBox::Whole(w, h));
    clearOutsideUsed(box);
    std::shared_ptr<GLTexture> aside = setAside(settings, box);
    if (!aside) return false;
    OpenGLSuite* gl = Driver::GL();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(box.x, box.y, box.width, box.height);
    if (otherAbove) {
        pass.draw(*other.mTexture, *aside, mode, mvp, drawGeometry);
    } else {
        pass.draw(*aside, *other.mTexture, mode, mvp, drawGeometry);
    }
    gl->glDisable(GL_SCISSOR_TEST);
    mDrawn = mDrawn.united(box);
    return true;
}

}  // namespace Tolvane::Core
