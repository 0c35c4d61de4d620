// The platform's video decoder behind VideoSourceProvider: the file's description, frames in
// presentation order as B, G, R, A pictures, positioning on any time, and the GL texture the
// current frame is shown through. The engine owns this interface; the platform's video service
// implements it and installs its factory when the library loads.
//
// One thread at a time; texture work on the thread whose GL context is current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/MediaTime.h"
#include "Render/Sources/VideoSourceMetadata.h"

namespace Tolvane::Core {

class GLTexture;

class VideoFrameDecoder {
public:
    virtual ~VideoFrameDecoder() = default;

    // Probes the file and fills the metadata; a file without a video track makes this invalid.
    virtual void describe(VideoSourceMetadata& metadata) = 0;
    virtual bool valid() const = 0;
    // Threads of the decoder opened on the first read (0 lets it choose from the machine's
    // cores); later calls change nothing. Threads never change the pictures, only how soon the
    // first frame comes and how fast later ones follow.
    virtual void setDecoderThreads(int threads) = 0;

    // The frame after the current one (the first frame at the start).
    virtual bool readNextFrame() = 0;
    // Makes the frame shown at the time current; true when the current frame changed.
    virtual bool readFrameAt(double seconds) = 0;
    virtual bool hasCurrentFrame() const = 0;
    // Time of the current frame on the track's own timescale; 0 at rate 1 before any frame.
    virtual MediaTime currentTime() const = 0;

    // The current picture, B, G, R, A with rows stride bytes apart, for edits in place (matting);
    // null before the first frame.
    virtual uint8_t* currentPixels(int& width, int& height, int& stride) = 0;
    // Textures are made only for a decoder given a GL context.
    virtual bool canMakeTextures() const = 0;
    // The current frame in the decoder's texture, described into the caller's texture value.
    virtual bool updateTexture(std::shared_ptr<GLTexture>& texture) = 0;
    // A packed malloc'd copy of the current frame; null before the first frame.
    virtual uint8_t* copyCurrentFrame() const = 0;
};

// Opens nothing yet: the decoder reads the file on first use. glContext may be null when only
// copies are wanted.
using VideoFrameDecoderFactory = std::unique_ptr<VideoFrameDecoder> (*)(const std::string& path,
                                                                        void* glContext);

// Installs the process-wide factory (null uninstalls it); returns the one installed before.
VideoFrameDecoderFactory setVideoFrameDecoderFactory(VideoFrameDecoderFactory factory);
// A decoder from the installed factory; null, with a log line, when none is installed.
std::unique_ptr<VideoFrameDecoder> makeVideoFrameDecoder(const std::string& path, void* glContext);

}  // namespace Tolvane::Core
