// The settings of one template export worked out before it runs: the even output size, the frame
// range, the video bit rate (kept in step with bits per pixel) and the audio block length.
//
// Range rule: start = (int)(fps x s) and end = (int)(fps x d + start), in float; a range is taken
// when start < end and start lies inside the template (a range starting at its end would hold
// no frame), and its end is cut to the template's end.
// A template of 30 fps and 300 frames given (2, 5) exports frames 60 to 209; (9, 5) exports 270
// to 299; (11, 1) and (0, 0) are refused and leave the previous range in place.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class ExportSetup {
public:
    static constexpr float kDefaultBpp = 0.25f;
    static constexpr int kAudioSampleRate = 44100;

    // The template's output size (odd values are rounded down to even), frame rate and length in
    // frames.
    ExportSetup(int outputWidth, int outputHeight, double frameRate, int64_t frames);

    int videoWidth() const { return mWidth; }
    int videoHeight() const { return mHeight; }
    double frameRate() const { return mFrameRate; }
    int64_t templateFrames() const { return mFrames; }

    // Stores bits per pixel and sets the bit rate to (int)(fps x width x height x bpp).
    void setBpp(float bpp);
    // Stores the bit rate and sets bpp to rate / (fps x width x height). A rate of 0 or less is
    // refused (false, with a log line).
    bool setBitRate(int bitRate);
    float bpp() const { return mBpp; }
    int bitRate() const { return mBitRate; }

    // Limits the export to a range in seconds; false, with a log line, for a refused range.
    bool setRange(float startSeconds, float durationSeconds);
    // The range as set: end 0 means the whole template.
    int startIndex() const { return mStartIndex; }
    int endIndex() const { return mEndIndex; }
    // The frames to export: [firstFrame, endFrame).
    int64_t firstFrame() const { return mStartIndex; }
    int64_t endFrame() const { return mEndIndex > 0 ? mEndIndex : mFrames; }
    int64_t frameCount() const { return endFrame() > firstFrame() ? endFrame() - firstFrame() : 0; }

    // Samples per channel of mixed audio written with each frame: (int)(44100 / fps).
    int audioBlockFrames() const;
    // Where in the template the audio starts: the range's first frame.
    double audioStartSeconds() const { return mFrameRate > 0 ? mStartIndex / mFrameRate : 0.0; }

    // True when there is something to export within the table of limits (WorkLimits): an even
    // size of at least 2 x 2 that a video frame may have, a usable rate and 1 to kMaxFrames
    // frames.
    bool usable() const;
    // Why the size, rate or length cannot be exported; empty when they can.
    std::string problem() const;

private:
    int mWidth = 0;
    int mHeight = 0;
    double mFrameRate = 0;
    int64_t mFrames = 0;
    float mBpp = kDefaultBpp;
    int mBitRate = 0;
    int mStartIndex = 0;
    int mEndIndex = 0;
};

}  // namespace Tolvane::Core
