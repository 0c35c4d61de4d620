// Where drawing goes: a framebuffer with a colour texture and optional depth and stencil
// attachments. The wanted attachment state (setTexture, setAttachment, the switches) is applied
// lazily at bind, and only where it differs from what is attached, so switching the colour
// texture of the current destination costs one attachment call. The usual pattern: save, point
// the destination at a fresh texture, bind (clearing when asked), draw, restore.
//
// An external destination wraps a framebuffer the caller owns (a view's or an output's): it is
// never deleted and never gets attachments. Used on the drawing thread of its tree only.
#pragma once

#include <cstdint>
#include <memory>
#include <stack>

#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class GLRenderDestination {
public:
    // The attachment state that save and restore keep.
    struct BufferSate {
        std::shared_ptr<GLTexture> colorTexture;
        int32_t depth = -1;  // GL name; -1 none
        bool depthIsTexture = false;
        int32_t stencil = -1;
        bool stencilIsTexture = false;
        bool depthEnabled = false;
        bool stencilEnabled = false;
    };

    // The attachment point: GL_DEPTH_ATTACHMENT or GL_STENCIL_ATTACHMENT.
    using Attachment = GLenum;

    // An external destination on the caller's framebuffer.
    GLRenderDestination(int width, int height, GLuint framebuffer);
    // An own framebuffer, created at the first bind.
    GLRenderDestination(int width, int height);
    // An own framebuffer wanting the texture; the size is the texture's.
    explicit GLRenderDestination(std::shared_ptr<GLTexture> texture);
    ~GLRenderDestination();

    GLRenderDestination(const GLRenderDestination&) = delete;
    GLRenderDestination& operator=(const GLRenderDestination&) = delete;

    // Binds the framebuffer with the wanted attachments (clearing the colour when asked) and
    // sets the viewport. A framebuffer the driver finds incomplete draws nothing: logged, and the
    // frame being drawn fails (PictureFailure) unless a picture refused as it was made failed it.
    void bind(bool clear);
    void unbind() { mIsBound = false; }

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    GLuint framebuffer() const { return mFramebuffer; }
    bool isExternal() const { return mIsExternal; }
    bool isBound() const { return mIsBound; }

    // The texture attached now (empty before the first bind).
    std::shared_ptr<GLTexture> texture() const { return mAttachedTexture; }
    // The texture the next bind attaches.
    const std::shared_ptr<GLTexture>& wantedTexture() const { return mState.colorTexture; }
    void setTexture(std::shared_ptr<GLTexture> texture);
    // The size drawing covers at the next bind (its viewport): the wanted texture's, else the
    // destination's own.
    Vec2i drawSize() const {
        if (mState.colorTexture)
            return Vec2i(mState.colorTexture->width, mState.colorTexture->height);
        return Vec2i(mWidth, mHeight);
    }

    void save();
    void restore();

    // Switching the depth buffer on hands it to the caller: the levels of beginOverPaint start
    // over.
    void setDepthBufferEnable(bool enable) {
        mState.depthEnabled = enable;
        if (enable) mOverPaintLevel = -1;
    }
    bool depthBufferEnabled() const { return mState.depthEnabled; }
    void setStencilBufferEnable(bool enable) { mState.stencilEnabled = enable; }
    void setAttachmentEnable(bool depth, bool stencil);
    void setAttachment(Attachment attachment, int32_t name, bool isTexture);

    // For paints blended straight into the picture, each pixel at most once per paint by the
    // depth test (PLPainter::drawOver): binds the destination with its depth buffer switched on
    // and returns the first of count depth levels below every level handed out before, out of
    // limit levels. The depth buffer is cleared first when the levels run out or when anything
    // else switched it on since (its depths would stand in the way). -1, with nothing bound,
    // without a depth buffer (an external destination, none set), and -1 with the destination
    // bound without it where the framebuffer is incomplete with it: that buffer is not offered
    // again, and the frame does not fail for it (each caller draws the same picture another
    // way). The buffer stays switched on for the next paint; setDepthBufferEnable(false)
    // switches it off at the next bind.
    int beginOverPaint(int count, int limit);
    // A depth buffer to paint over with, and the texture to paint has the destination's size
    // (the buffer's).
    bool canOverPaint() const {
        return !mIsExternal && !mOverPaintUnusable && mState.depth >= 0 &&
               (!mState.colorTexture ||
                (mState.colorTexture->width == mWidth && mState.colorTexture->height == mHeight));
    }

private:
    void attach(GLenum point, int32_t name, bool isTexture);
    // bind's work: whether the framebuffer is complete, with nothing logged or recorded.
    bool attachAndCheck(bool clear);

    GLuint mFramebuffer = 0;
    bool mIsExternal = false;
    std::shared_ptr<GLTexture> mAttachedTexture;
    int32_t mAttachedDepth = -1;
    bool mAttachedDepthIsTexture = false;
    int32_t mAttachedStencil = -1;
    bool mAttachedStencilIsTexture = false;
    std::stack<BufferSate> mSavedStates;
    BufferSate mState;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mIsBound = false;
    // The last bind found the framebuffer complete, and the status it found.
    bool mComplete = true;
    GLenum mStatus = GL_FRAMEBUFFER_COMPLETE;
    // The next level beginOverPaint hands out, for the depth buffer mOverPaintDepth; -1 when
    // the buffer must be cleared first.
    int mOverPaintLevel = -1;
    int32_t mOverPaintDepth = -1;
    // The depth buffer left the framebuffer incomplete.
    bool mOverPaintUnusable = false;

    friend class GLFrameBufferManager;
};

}  // namespace Tolvane::Core
