// Writes a movie file: H.264 video (libx264, yuv420p, average bit rate) and optionally AAC
// 44100 Hz stereo audio, in MP4 or M4V with the index at the front (faststart), each sample
// stamped with its presentation time. The file is written under a private name beside the
// output path and moved there only by a successful finish(): a failed or cancelled write, or a
// writer destroyed unfinished, leaves nothing at the output path.
//
// Threads: open() first; then appendVideoFrame and appendAudio may be called from two different
// threads (a display thread and an audio thread), and finish and cancel from any thread. Each call
// is synchronous: a frame is encoded and written before appendVideoFrame returns, so the writer is
// always ready for more data.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Render/Foundation/MediaTime.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

struct AVFormatContext;
struct AVPacket;

namespace Tolvane::Core {

class AudioTrackEncoder;
class VideoTrackEncoder;

class MovieWriter {
public:
    MovieWriter();
    ~MovieWriter();  // cancels an unfinished file
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Starts a file for outputPath. False, with a log line and status Failed, when the settings
    // are unusable or the file cannot be started. A file already at outputPath stays until a
    // successful finish() replaces it.
    bool open(const std::string& outputPath, const MovieWriterSettings& settings);

    // Appends one picture shown from pts on (times must increase). A frame of another size than
    // the track's is scaled. A refused time or malformed frame returns false and leaves the file
    // writing; encoder or disk failures make the writer Failed.
    bool appendVideoFrame(const PixelBuffer& frame, MediaTime pts);
    bool appendVideoFrame(const uint8_t* pixels, int stride,
                          MediaTime pts);  // settings' size and format
    // Appends frameCount interleaved float samples (the settings' input rate and channels)
    // starting at pts; an invalid pts continues after the previous block.
    bool appendAudio(const float* interleaved, int frameCount, MediaTime pts = MediaTime());

    // Completes the file and moves it to the output path. The last frame lasts until end when it
    // is later, else one nominal frame. False (status Failed, nothing at the output path) when
    // anything fails or no frame was written.
    bool finish(MediaTime end = MediaTime());
    // Abandons the file (status Cancelled).
    void cancel();

    MovieWriterStatus status() const { return mStatus.load(); }
    std::string errorMessage() const;
    const std::string& outputPath() const { return mOutputPath; }
    const MovieWriterSettings& settings() const { return mSettings; }

private:
    bool encodeVideo(const uint8_t* pixels, int stride, int width, int height, PixelFormat format,
                     MediaTime pts);
    bool writePacket(AVPacket* packet);
    // A track's failure with why writing its packets failed, where one did ("cannot write the
    // video track: Cannot allocate memory; this process may map only 1 MiB more of its 590 MiB
    // (ulimit -v)"): the track encoder only hears that the write failed.
    std::string withWriteFailure(const std::string& error);
    void setFailed(const std::string& message);
    void closeFile();

    MovieWriterSettings mSettings;
    std::string mOutputPath;
    StagedFile mStaged;
    AVFormatContext* mMuxer = nullptr;
    std::unique_ptr<VideoTrackEncoder> mVideo;
    std::unique_ptr<AudioTrackEncoder> mAudio;
    std::atomic<MovieWriterStatus> mStatus{MovieWriterStatus::Unknown};

    // Lock order: video, audio, muxer, error, staging.
    std::mutex mVideoMutex;
    std::mutex mAudioMutex;
    std::mutex mMuxMutex;
    int mWriteFailure = 0;  // FFmpeg's answer to the last packet write that failed; under mMuxMutex
    mutable std::mutex mErrorMutex;
    std::mutex mStagingMutex;
    std::string mError;
};

}  // namespace Tolvane::Core
