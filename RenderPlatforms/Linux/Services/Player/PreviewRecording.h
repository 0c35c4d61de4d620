// One recording of a live preview: the pictures the player shows and the sound it plays, written
// through a MovieWriter (H.264 + AAC). The movie's clock is the sound actually played: a block of
// N samples advances it by N / rate, and a picture is stamped with the clock when it is shown.
// The first picture is stamped 0; after it, a picture is written only when sound has been played
// since the last one written, so a paused preview (or two shows without sound between them) adds
// nothing and the movie has no gap. A recording made without sound (clockFromFrames) stamps the
// pictures by their count at the frame rate instead.
//
// The file appears at its path only when finish() succeeds (the writer stages it beside the
// path); a failed or cancelled recording leaves nothing there.
//
// Threads: begin, finish and cancel from the owner; appendPicture from the display thread,
// appendSound from the audio thread, both at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

struct PreviewRecordingSettings {
    int width = 0;  // even
    int height = 0;
    double frameRate = 30;
    int sampleRate = 44100;  // of the sound blocks given
    int channels = 2;
    bool clockFromFrames = false;
};

class PreviewRecording {
public:
    enum class Append { Written, Skipped, Failed };

    PreviewRecording() = default;
    ~PreviewRecording();  // cancels an unfinished recording
    PreviewRecording(const PreviewRecording&) = delete;
    PreviewRecording& operator=(const PreviewRecording&) = delete;

    // Starts writing the movie for path. False, with errorMessage(), when it cannot start.
    bool begin(const std::string& path, const PreviewRecordingSettings& settings);
    bool active() const { return mActive.load(); }

    Append appendPicture(const PixelBuffer& picture);
    Append appendSound(const float* interleaved, int frames);

    // Completes the file at its path; false (nothing there) on failure.
    bool finish();
    void cancel();

    int64_t picturesWritten() const { return mPictures.load(); }
    // Seconds of sound appended so far.
    double soundSeconds() const;
    // The movie's length so far on its clock: the sound's seconds, or the pictures' when the
    // clock is the frame count.
    double duration() const;
    const std::string& path() const { return mPath; }
    std::string errorMessage() const;

private:
    void fail(const std::string& message);

    PreviewRecordingSettings mSettings;
    std::string mPath;
    std::unique_ptr<MovieWriter> mWriter;
    std::atomic<bool> mActive{false};
    std::atomic<int64_t> mSoundSamples{0};
    std::atomic<int64_t> mPictures{0};
    int64_t mLastStamp = -1;  // display thread: the clock of the last picture written
    mutable std::mutex mErrorMutex;
    std::string mError;
};

}  // namespace Tolvane::Core
