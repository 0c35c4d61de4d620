/*
 * Applies the wanted framebuffer state to GL as late as possible. The setters, save and restore
 * change only mState; attachAndCheck compares it with the mAttached fields, makes the GL calls for
 * the differences and asks for the status. bind adds the log line and the failed frame, while
 * beginOverPaint takes an incomplete depth buffer as a refusal and goes on without it. Code that
 * binds another framebuffer in between has to call unbind, or the next bind of an own framebuffer
 * takes it to be still current.
 */
#include "Render/GPU/GLRenderDestination.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Render/GPU/Driver.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

GLRenderDestination::GLRenderDestination(int width, int height, GLuint framebuffer)
    : mFramebuffer(framebuffer), mIsExternal(true), mWidth(width), mHeight(height) {}

GLRenderDestination::GLRenderDestination(int width, int height) : mWidth(width), mHeight(height) {}

// A null texture leaves the size at 0 x 0. The size is read before the move empties the pointer,
// and a later setTexture does not change it.
GLRenderDestination::GLRenderDestination(std::shared_ptr<GLTexture> texture) {
    if (texture) {
        mWidth = texture->width;
        mHeight = texture->height;
    }
    mState.colorTexture = std::move(texture);
}

// A name of 0 means no bind ever created the framebuffer, so there is nothing to delete and no GL
// call is made.
GLRenderDestination::~GLRenderDestination() {
    if (!mIsExternal && mFramebuffer != 0) Driver::GL()->glDeleteFramebuffers(1, &mFramebuffer);
}

void GLRenderDestination::setTexture(std::shared_ptr<GLTexture> texture) {
    mState.colorTexture = std::move(texture);
}

void GLRenderDestination::save() { mSavedStates.push(mState); }

// Without a matching save the current state stays. Nothing reaches GL here: the restored
// attachments take effect at the next bind.
void GLRenderDestination::restore() {
    if (mSavedStates.empty()) return;
    mState = std::move(mSavedStates.top());
    mSavedStates.pop();
}

void GLRenderDestination::setAttachmentEnable(bool depth, bool stencil) {
    mState.depthEnabled = depth;
    mState.stencilEnabled = stencil;
}

// Levels are handed out in order until the limit. With limit 100 and level 3, a count of 5 returns
// 3 and moves the level to 8; a count of 98 would reach 101, so the buffer is cleared and 0 is
// returned.
int GLRenderDestination::beginOverPaint(int count, int limit) {
    if (!canOverPaint() || count < 0 || count > limit) return -1;
    // Set directly, because setDepthBufferEnable(true) would reset the level to -1 and force a
    // clear for every paint.
    mState.depthEnabled = true;
    if (!attachAndCheck(false)) {
        // A depth buffer the driver cannot draw with: never again. The paint has another way
        // of drawing the same picture (its own picture, composited), so the frame goes on.
        ZELogWarn("framebuffer incomplete:%d with its depth buffer: not painted over",
                  static_cast<int>(mFramebuffer));
        // Holds for the whole life of the destination: canOverPaint answers false from here on,
        // even after another depth buffer is set.
        mOverPaintUnusable = true;
        mState.depthEnabled = false;
        // Detaches the depth buffer again. If the framebuffer is incomplete even without it, this
        // bind does fail the frame.
        bind(false);
        return -1;
    }
    OpenGLSuite* gl = Driver::GL();
    if (mOverPaintLevel < 0 || mOverPaintDepth != mState.depth || mOverPaintLevel + count > limit) {
        // glClear obeys the scissor box and the depth mask, so either could leave old depths
        // behind. Both settings stay changed after the clear.
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDepthMask(GL_TRUE);
        gl->glClearDepthf(1.0f);
        gl->glClear(GL_DEPTH_BUFFER_BIT);
        mOverPaintLevel = 0;
        mOverPaintDepth = mState.depth;
    }
    const int first = mOverPaintLevel;
    mOverPaintLevel += count;
    return first;
}

// Records the attachment without switching it on. Any point other than GL_DEPTH_ATTACHMENT is
// taken as the stencil.
void GLRenderDestination::setAttachment(Attachment attachment, int32_t name, bool isTexture) {
    if (attachment == GL_DEPTH_ATTACHMENT) {
        mState.depth = name;
        mState.depthIsTexture = isTexture;
    } else {
        mState.stencil = name;
        mState.stencilIsTexture = isTexture;
    }
}

void GLRenderDestination::attach(GLenum point, int32_t name, bool isTexture) {
    OpenGLSuite* gl = Driver::GL();
    if (isTexture) {
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, static_cast<GLuint>(name),
                                   0);
    } else {
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER,
                                      static_cast<GLuint>(name));
    }
}

void GLRenderDestination::bind(bool clear) {
    if (attachAndCheck(clear)) return;
    ZELogError("framebuffer incomplete:%d", static_cast<int>(mFramebuffer));
    // Nothing is drawn through it: the frame fails, unless a picture refused as it was made
    // failed it already (and named why).
    if (PictureFailure::failed()) return;
    const Vec2i size = drawSize();
    const int largest = PictureFailure::LargestSide(PictureFailure::Kind::kTexture);
    char status[64];
    std::snprintf(status, sizeof status, "its framebuffer is incomplete, GL status 0x%04x",
                  static_cast<unsigned>(mStatus));
    // The size limit is named as the reason only where it is known and exceeded: 5000 x 100 with a
    // largest side of 4096 reports the limit, 1000 x 100 the GL status.
    PictureFailure::refused(size.x, size.y,
                            largest > 0 && std::max(size.x, size.y) > largest
                                ? PictureFailure::LargerThan(largest)
                                : std::string(status));
}

bool GLRenderDestination::attachAndCheck(bool clear) {
    OpenGLSuite* gl = Driver::GL();
    if (mIsExternal) {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        gl->glDisable(GL_DEPTH_TEST);
    } else {
        if (mFramebuffer == 0) gl->glGenFramebuffers(1, &mFramebuffer);
        if (!mIsBound) {
            gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
            mIsBound = true;
        }
        // Compared by object, not by GL name. Keeping the shared pointer in mAttachedTexture also
        // keeps the attached texture alive until another replaces it.
        if (mState.colorTexture != mAttachedTexture) {
            const GLuint name = mState.colorTexture ? mState.colorTexture->id : 0;
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name,
                                       0);
            mAttachedTexture = mState.colorTexture;
        }

        if (mState.depthEnabled && mState.depth >= 0) {
            if (mState.depth != mAttachedDepth ||
                mState.depthIsTexture != mAttachedDepthIsTexture) {
                attach(GL_DEPTH_ATTACHMENT, mState.depth, mState.depthIsTexture);
                mAttachedDepth = mState.depth;
                mAttachedDepthIsTexture = mState.depthIsTexture;
                // The depth test is switched together with the attachment, so a bind that finds
                // the same buffer attached leaves the test as it is.
                gl->glEnable(GL_DEPTH_TEST);
            }
        } else if (!mState.depthEnabled && mAttachedDepth >= 0) {
            // Attaching name 0 detaches; the attached kind picks the matching GL call.
            attach(GL_DEPTH_ATTACHMENT, 0, mAttachedDepthIsTexture);
            mAttachedDepth = -1;
            gl->glDisable(GL_DEPTH_TEST);
        }

        if (mState.stencilEnabled && mState.stencil >= 0) {
            if (mState.stencil != mAttachedStencil ||
                mState.stencilIsTexture != mAttachedStencilIsTexture) {
                attach(GL_STENCIL_ATTACHMENT, mState.stencil, mState.stencilIsTexture);
                mAttachedStencil = mState.stencil;
                mAttachedStencilIsTexture = mState.stencilIsTexture;
                gl->glEnable(GL_STENCIL_TEST);
            }
        } else if (!mState.stencilEnabled && mAttachedStencil >= 0) {
            attach(GL_STENCIL_ATTACHMENT, 0, mAttachedStencilIsTexture);
            mAttachedStencil = -1;
            gl->glDisable(GL_STENCIL_TEST);
        }
    }

    if (clear) {
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    mStatus = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    mComplete = mStatus == GL_FRAMEBUFFER_COMPLETE;
    // The viewport follows the wanted texture, so pointing the destination at a smaller picture
    // shrinks it without touching mWidth and mHeight.
    const Vec2i size = drawSize();
    gl->glViewport(0, 0, size.x, size.y);
    mIsBound = true;
    return mComplete;
}

}  // namespace Tolvane::Core
