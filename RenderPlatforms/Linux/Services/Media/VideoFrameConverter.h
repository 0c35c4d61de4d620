// Turns decoded video frames (any FFmpeg pixel format) into BGRA or RGBA pixel buffers through
// libswscale, honouring the frame's colour matrix and range, and optionally turning them
// upright by quarter turns. The scaler context and the scratch picture are kept between frames.
#pragma once

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

struct AVFrame;
struct SwsContext;

namespace Tolvane::Core {

class VideoFrameConverter {
public:
    VideoFrameConverter() = default;
    ~VideoFrameConverter();
    VideoFrameConverter(const VideoFrameConverter&) = delete;
    VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

    void setOutput(PixelFormat format, int clockwiseQuarterTurns);

    // Converts the frame into out (reusing its memory when it fits). False on failure.
    bool convert(const AVFrame* frame, PixelBuffer& out);

private:
    bool prepare(const AVFrame* frame);

    SwsContext* mSws = nullptr;
    PixelFormat mFormat = PixelFormat::BGRA;
    int mQuarterTurns = 0;
    PixelBuffer mScratch;
    // What the scaler context was made for.
    int mSrcWidth = 0, mSrcHeight = 0, mSrcFormat = -1, mColorspace = -1, mRange = -1;
    PixelFormat mPreparedFormat = PixelFormat::BGRA;
};

}  // namespace Tolvane::Core
