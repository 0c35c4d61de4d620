// The platform half of VideoSourceProvider: the file's description from the FFmpeg probe, a
// VideoReader opened on the first read and kept for random access, the current frame as a BGRA
// picture, and the GL texture the frame is shown through.
//
// Positioning is the reader's: a time the current frame already covers changes nothing; short
// jumps ahead decode forward without converting the frames skipped; backward and long jumps seek
// to the key frame before the target. Past the last frame the last frame stays current.
//
// One thread at a time; texture work on the thread whose GL context is current.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/VideoSourceMetadata.h"
#include "RenderPlatforms/Linux/Media/MediaTime.h"
#include "RenderPlatforms/Linux/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/PixelBufferTexture.h"

namespace Tolvane {
namespace Core {

class GLTexture;
class VideoReader;

class VideoSourceProviderPrivate {
public:
    VideoSourceProviderPrivate(const std::string& path, void* glContext);
    ~VideoSourceProviderPrivate();
    VideoSourceProviderPrivate(const VideoSourceProviderPrivate&) = delete;
    VideoSourceProviderPrivate& operator=(const VideoSourceProviderPrivate&) = delete;

    // Probes the file and fills the metadata; a file without a video track makes this invalid.
    void describe(VideoSourceMetadata& metadata);

    bool valid() const { return mValid; }
    const std::string& path() const { return mPath; }
    bool mattingEnabled() const { return mMattingEnabled; }
    void setMattingEnabled(bool enabled) { mMattingEnabled = enabled; }

    // The frame after the current one (the first frame at the start).
    bool readNextFrame();
    // Makes the frame shown at the time current; true when the current frame changed.
    bool readFrameAt(double seconds);
    bool hasCurrentFrame() const { return mHasCurrent; }
    // Time of the current frame on the track's own timescale; 0 at rate 1 before any frame.
    MediaTime currentTime() const;

    // The decoded picture of the current frame (empty before the first frame); matting writes
    // into it in place.
    PixelBuffer& currentPicture() { return mCurrent.pixels; }
    // Textures are made only for a provider given a GL context.
    bool canMakeTextures() const { return mGLContext != nullptr; }
    // The current frame in the provider's texture, described into the caller's texture value.
    bool updateTexture(std::shared_ptr<GLTexture>& texture);
    // A packed malloc'd copy of the current frame; null before the first frame.
    uint8_t* copyCurrentFrame() const;

private:
    bool ensureReader();
    void readFailed();

    bool mValid = true;
    bool mMattingEnabled = false;
    std::string mPath;
    void* mGLContext = nullptr;
    std::unique_ptr<VideoReader> mReader;
    SampleBuffer mCurrent;
    bool mHasCurrent = false;
    PixelBufferTexture mTexture;
};

}  // namespace Core
}  // namespace Tolvane
