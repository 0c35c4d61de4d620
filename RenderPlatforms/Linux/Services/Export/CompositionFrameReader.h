// Reads the frames a render context draws into memory without the tree's full-frame final pass.
// The context is made without an output of its own (no flip, no output texture or framebuffer);
// attach() takes over its background colour and leaves the tree a transparent one, so the tree
// ends each frame with its composited picture in a texture of its own. readFrame() copies that
// texture out with glReadPixels and lays the background under it row by row on the CPU while
// turning GL's bottom-up rows into top-first ones: one pass over memory instead of a GPU pass
// over every pixel plus the clear before it, with the same picture (see BackgroundUnderlay).
// The export reads with a FrameFinish and leaves that pass to its encoder thread.
//
// GL work (attach, readFrame, release) runs on the thread whose GL context is current, the
// context the render context draws with.
#pragma once

#include <string>
#include <vector>

#include "Render/GPU/GLHeaders.h"
#include "RenderPlatforms/Linux/Services/Export/BackgroundUnderlay.h"
#include "RenderPlatforms/Linux/Services/Export/FrameFinish.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class Config;
class RenderManager;

class CompositionFrameReader {
public:
    // The flip, output texture and output framebuffer to make the render context with.
    static constexpr bool kContextFlip = false;
    static constexpr unsigned int kContextTexture = 0;
    static constexpr int kContextFramebuffer = -1;

    CompositionFrameReader() = default;
    // Deletes the framebuffer when a GL context is current (else it goes with the context).
    ~CompositionFrameReader();
    CompositionFrameReader(const CompositionFrameReader&) = delete;
    CompositionFrameReader& operator=(const CompositionFrameReader&) = delete;

    // Whether a template of this configuration is drawn in width x height frames, the condition
    // for reading them with this class (else the frame target with its scaling final pass is
    // used). False for a null configuration.
    static bool drawsAtSize(Config* config, int width, int height);

    // Takes the context's background colour (the context keeps a transparent one from now on)
    // and makes the framebuffer that reads its pictures. False, with a log line, for a null
    // context, one made with an output of its own, or another size than width x height.
    bool attach(RenderManager* context, int width, int height);
    void release();

    bool valid() const { return mContext != nullptr; }

    // Reads the frame the context drew last into picture (RGBA, top row first, the attached
    // size), the background laid under it. A frame in which nothing was drawn is the background
    // alone. The framebuffer binding is restored. False, with a log line, when nothing is
    // attached, the buffer cannot be sized or GL reports an error.
    bool readFrame(PixelBuffer& picture);
    // The same read with the background and the turn of the rows left undone: picture holds the
    // frame as GL keeps it and finish says what remains (FrameFinish::apply does it).
    bool readFrame(PixelBuffer& picture, FrameFinish& finish);
    // Why the last read failed ("no memory for a 16384x4096 picture"), for the caller's own
    // message; empty after one that did not.
    const std::string& readFailure() const { return mReadFailure; }

private:
    RenderManager* mContext = nullptr;
    BackgroundUnderlay mUnderlay{ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)};
    GLuint mFramebuffer = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint8_t> mScratch;  // a row, for finishing a picture in place
    std::string mReadFailure;
};

}  // namespace Tolvane::Core
