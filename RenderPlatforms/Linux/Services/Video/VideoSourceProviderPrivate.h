// The platform's VideoFrameDecoder, behind VideoSourceProvider: the file's description from the
// FFmpeg probe, a VideoReader opened on the first read and kept for random access, the current
// frame as a BGRA picture, and the GL texture the frame is shown through. Installed for the
// engine when the library loads.
//
// Positioning is the reader's: a time the current frame already covers changes nothing; short
// jumps ahead decode forward without converting the frames skipped; backward and long jumps seek
// to the key frame before the target. Past the last frame the last frame stays current.
//
// One thread at a time; texture work on the thread whose GL context is current.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/VideoFrameDecoder.h"
#include "Render/Sources/VideoSourceMetadata.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Video/PixelBufferTexture.h"

namespace Tolvane::Core {

class GLTexture;
class MediaInput;
class VideoReader;

class VideoSourceProviderPrivate : public VideoFrameDecoder {
public:
    VideoSourceProviderPrivate(const std::string& path, void* glContext);
    ~VideoSourceProviderPrivate() override;
    VideoSourceProviderPrivate(const VideoSourceProviderPrivate&) = delete;
    VideoSourceProviderPrivate& operator=(const VideoSourceProviderPrivate&) = delete;

    // Probes the file and fills the metadata; a file without a video track makes this invalid.
    // The probed demuxer is kept and handed to the reader on the first read, so the file is
    // opened and probed once.
    void describe(VideoSourceMetadata& metadata) override;

    bool valid() const override { return mValid; }
    void setDecoderThreads(int threads) override { mDecoderThreads = threads; }
    const std::string& path() const { return mPath; }

    // The frame after the current one (the first frame at the start).
    bool readNextFrame() override;
    // Makes the frame shown at the time current; true when the current frame changed.
    bool readFrameAt(double seconds) override;
    bool hasCurrentFrame() const override { return mHasCurrent; }
    // Time of the current frame on the track's own timescale; 0 at rate 1 before any frame.
    MediaTime currentTime() const override;

    // The decoded picture of the current frame (null before the first frame); matting writes
    // into it in place.
    uint8_t* currentPixels(int& width, int& height, int& stride) override;
    // Textures are made only for a provider given a GL context.
    bool canMakeTextures() const override { return mGLContext != nullptr; }
    // The current frame in the provider's texture, described into the caller's texture value.
    bool updateTexture(std::shared_ptr<GLTexture>& texture) override;
    // A packed malloc'd copy of the current frame; null before the first frame.
    uint8_t* copyCurrentFrame() const override;

private:
    bool ensureReader();
    void readFailed();

    bool mValid = true;
    int mDecoderThreads = 0;
    std::string mPath;
    void* mGLContext = nullptr;
    std::unique_ptr<MediaInput> mProbed;  // opened by describe, until the reader takes it
    std::unique_ptr<VideoReader> mReader;
    SampleBuffer mCurrent;
    bool mHasCurrent = false;
    PixelBufferTexture mTexture;
};

}  // namespace Tolvane::Core
