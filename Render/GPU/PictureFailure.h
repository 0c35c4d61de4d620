// The pictures the GL driver would not make for the frame being drawn on this thread. Where the
// tree makes a picture to draw into (a texture of the pool, a renderbuffer, the coverage canvas,
// a solid's or an emoji's texture) its storage is checked as it is made (PictureAllocation): the
// driver refuses one past its largest side (GL_INVALID_VALUE) or for want of memory
// (GL_OUT_OF_MEMORY), and a framebuffer drawn through that the driver finds incomplete draws
// nothing either (GLRenderDestination checks that as it binds). Nothing else is asked of the
// driver: the checks stand where pictures are made, which is rare (the pool hands its textures
// out again), and where a destination is bound, which asked already.
//
// A refused picture fails the frame: the first refusal names the picture's size, what was being
// drawn (DrawingScope) and why, and the render manager refuses the frame with it (nothing is
// handed on as if whole). Counted from startFrame, which the render manager calls before each
// frame it draws, up to endFrame; outside a frame a refusal is logged and nothing fails. Each
// drawing thread holds its own record. A caller with a way of drawing the same picture without the
// one refused (the over-paint depth buffer, GLRenderDestination::beginOverPaint) does not record
// it.
#pragma once

#include <string>

#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class PictureFailure {
public:
    PictureFailure() = delete;

    enum class Kind { kTexture, kRenderbuffer };

    // A new frame: nothing refused.
    static void startFrame();
    static void endFrame();
    // The driver would not make a picture of width x height for what is drawn now
    // (DrawingScope::current()), for the reason why ("no memory"): logged, and in a frame the
    // first refusal fails it.
    static void refused(int width, int height, const std::string& why);
    // Whether a picture of the frame being drawn was refused since startFrame (outside a frame,
    // never).
    static bool failed();
    // Why the frame failed: "the GL driver could not make a 16384x4096 picture for the
    // precomposition "X" (no memory: ulimit -v)"; empty when it has not.
    static const std::string& failure();

    // Why the driver refuses the storage of a picture of that kind and size: past its largest
    // side (GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE) LargerThan that side, else "no
    // memory", with what bounds the process's memory where the platform names it ("no memory:
    // ulimit -v").
    static std::string Why(Kind kind, int width, int height);
    // "larger than the 16384 the GL driver can make".
    static std::string LargerThan(int side);
    // The largest side the driver makes a picture of that kind with (0 when it does not say).
    static int LargestSide(Kind kind);
};

// Checks the storage of one picture as it is made: constructed right before the GL call that
// allocates it, taken() right after. Drawing thread, with the tree's context current.
class PictureAllocation {
public:
    // Clears the errors earlier calls left, so that none of them is blamed on the allocation.
    PictureAllocation(PictureFailure::Kind kind, int width, int height);

    PictureAllocation(const PictureAllocation&) = delete;
    PictureAllocation& operator=(const PictureAllocation&) = delete;

    // True when the driver gave the storage; false, the refusal recorded with why
    // (PictureFailure::refused), when it answered the allocation with an error, or the caller
    // found the picture without its size (sized false: Mesa answers renderbuffer storage it has
    // no memory for with no error, and a renderbuffer of no size).
    bool taken(bool sized = true) const;

private:
    PictureFailure::Kind mKind;
    int mWidth;
    int mHeight;
};

}  // namespace Tolvane::Core
