// The timing of an animated GIF as the video compositor plays it: the logical screen size and
// each image's delay as the file states it (not raised to a minimum the way browsers and the GIF
// frame source show very short delays). An image without a graphic control extension repeats the
// delay read last; a first image without one lasts kDefaultDelay.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

class GifTimeline {
public:
    // The delay of a first image that states none, in seconds (a common player default).
    static constexpr float kDefaultDelay = 0.1f;

    // Scans the file's blocks without decoding pictures. False for a file that is not a GIF or
    // holds no image; a file cut short keeps the images found before the cut.
    bool read(const std::string& path);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int frameCount() const { return static_cast<int>(mDelays.size()); }
    // Delay of image k in seconds, as a 32-bit float.
    float delay(int k) const { return k >= 0 && k < frameCount() ? mDelays[k] : 0.0f; }
    // The sum of all delays, added up in 32-bit floats.
    float totalDuration() const;
    // Frames per second of a video of the GIF in which every frame starts on a frame of its own
    // and shows at least once: 100 over the greatest common divisor of the delays in hundredths
    // of a second (rounded up; 0.1, 0.2 and 0.3 s give 10), at most kMaxFrameRate.
    int frameRate() const;

    // The fastest rate frameRate gives: shorter frames than this may fall between two.
    static constexpr int kMaxFrameRate = 30;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<float> mDelays;
};

}  // namespace Tolvane::Core
