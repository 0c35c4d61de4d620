// What an export draws and hears: the template side of an export run. Every call comes from the
// export's render thread (the thread that owns the source's GL context), in this order: startAudio
// once, then renderFrame and pullAudio once per frame.
#pragma once

#include <cstdint>
#include <string>

#include "RenderPlatforms/Linux/Services/Export/FrameFinish.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class ExportFrameSource {
public:
    virtual ~ExportFrameSource() = default;

    // Puts the mixed audio's playhead at `seconds` of the template, to be read in blocks of
    // blockFrames samples per channel at 44100 Hz.
    virtual void startAudio(double seconds, int blockFrames) = 0;
    // Draws template frame `frame` into pixels (the export's size), reusing the buffer's memory:
    // upright and top row first once `finish`, which the encoder thread applies before writing
    // them, is done (a source that draws finished pictures leaves it pending false). False, with
    // a log line, when the frame cannot be drawn.
    virtual bool renderFrame(int64_t frame, PixelBuffer& pixels, FrameFinish& finish) = 0;
    // Why the last renderFrame failed, where the source knows ("one frame would draw more than
    // ..."); empty otherwise. The run puts it in its failure message.
    virtual std::string failure() const { return {}; }
    // The next block of mixed audio as interleaved stereo float samples: exactly `frames` samples
    // per channel, silence where the template has no sound (or its sound has ended).
    virtual void pullAudio(float* interleaved, int frames) = 0;
};

}  // namespace Tolvane::Core
