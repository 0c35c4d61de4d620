// The frame source of a video file: decodes the first video track into B, G, R, A frames in
// presentation order, keeps the current frame, and positions itself on any source time (reading
// forward for short jumps ahead, seeking for the rest). Pictures come out as stored; the
// display rotation is reported in the metadata for the media source to turn them upright.
//
// Made with a GL context for drawing (updateTextureWithCurrentFrameData makes and owns the
// texture), or with none for pixel copies only (the decode cache, metadata probes). It can cut
// the person out of every frame it hands out (setMattingEnable), writing the mask into alpha.
//
// All platform work is in the installed VideoFrameDecoder; without one the provider is invalid.
// One thread at a time; a provider that made textures is destroyed on its GL thread.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/BaseVideoSourceProvider.h"

namespace Tolvane::Core {

class VideoFrameDecoder;

class VideoSourceProvider : public BaseVideoSourceProvider {
public:
    // Opens the file and fills the metadata; glContext may be null when only copies are wanted.
    VideoSourceProvider(const std::string& path, void* glContext);
    ~VideoSourceProvider() override;
    VideoSourceProvider(const VideoSourceProvider&) = delete;
    VideoSourceProvider& operator=(const VideoSourceProvider&) = delete;

    void setMattingEnable(bool enabled);
    // Threads of the decoder, set before the first read (0, the default, lets it choose from the
    // machine's cores). One thread starts soonest: no threads to start, no frames queued ahead.
    void setDecoderThreads(int threads);
    // Cuts the person out of one B, G, R, A frame of the metadata size in place (stride 0:
    // packed rows); the orientation given to the segmentation follows the rotation.
    void matting(unsigned char* pixels, int stride);
    // Orientation code of the segmentation for a clockwise rotation: 1 upright, 6 a quarter
    // turn, 3 a half turn, 8 three quarters.
    static int mattingOrientation(double rotation);

    bool isValid() const override;
    std::string getFilePath() const override;
    bool readNextFrame(RenderManager* manager) override;
    // Clamps the time into the file's length and makes the frame shown then current.
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    bool ownTexture() const override { return true; }
    uint8_t* getCurrentFrameData() override;
    // The current frame's time on the track's own timescale.
    TimeUnit getCurrentTimeStamp() const override;
    ColorFormat outputColorFormat() const override;

private:
    void mattingWithSize(unsigned char* pixels, int width, int height, int stride) const;

    std::string mPath;
    bool mMattingEnabled = false;
    std::unique_ptr<VideoFrameDecoder> d;  // null when no decoder is installed
};

}  // namespace Tolvane::Core
