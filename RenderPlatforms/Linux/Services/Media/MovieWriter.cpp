/*
 * Runs a movie through open, appends and finish, with the status deciding which calls are
 * accepted. Appended pictures and sound go to their track encoder, which hands finished packets
 * back through a callback to writePacket, where both tracks meet at the one muxer. Each track has
 * its own lock, so picture and sound can be encoded at the same time, while finish and cancel take
 * both and thus wait for a running append. Failures during these steps go through setFailed, which
 * drops the staged file.
 */
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"

#include <cctype>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "Render/Common/WorkLimits.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/AudioTrackEncoder.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/VideoTrackEncoder.h"

namespace Tolvane::Core {

// Looks at the text after the last dot, ignoring case: "clip.MOV" gives MOV. A dot before the last
// slash belongs to a directory, so "/a.b/movie" has no extension and gets MP4, as unknown
// extensions do.
MovieContainer MovieWriterSettings::containerForPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return MovieContainer::MP4;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, which a plain char can hold in a non-ASCII name.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "mov") return MovieContainer::MOV;
    if (extension == "m4v") return MovieContainer::M4V;
    if (extension == "m4a") return MovieContainer::M4A;
    return MovieContainer::MP4;
}

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter() { cancel(); }

// Returns a copy, since another thread may set the message once the lock is released.
std::string MovieWriter::errorMessage() const {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    return mError;
}

// Keeps the first message, as later failures tend to follow from it, and logs just on the change
// to Failed. Takes the error and staging locks itself, one after the other, so a caller must hold
// neither: the mutexes are not recursive.
void MovieWriter::setFailed(const std::string& message) {
    {
        std::lock_guard<std::mutex> lock(mErrorMutex);
        if (mError.empty()) mError = message;
    }
    if (mStatus.exchange(MovieWriterStatus::Failed) != MovieWriterStatus::Failed)
        ZELogError("MovieWriter: %s (%s)", message.c_str(), mOutputPath.c_str());
    // A failed file is of no use: remove it at once (the open handle keeps working until the
    // writer is finished, cancelled or destroyed).
    std::lock_guard<std::mutex> lock(mStagingMutex);
    mStaged.discard();
}

// Closes the encoders before freeing the muxer they were opened on. Repeated calls are harmless to
// the muxer because mMuxer is nulled; the encoder objects themselves stay until reset.
void MovieWriter::closeFile() {
    if (mVideo) mVideo->close();
    if (mAudio) mAudio->close();
    if (mMuxer) {
        if (mMuxer->pb) ffmpeg().avio_closep(&mMuxer->pb);
        ffmpeg().avformat_free_context(mMuxer);
        mMuxer = nullptr;
    }
}

// Ends any earlier movie first, so one writer can be used again. Appends are refused until the
// last step sets Writing, after the header is written.
bool MovieWriter::open(const std::string& outputPath, const MovieWriterSettings& settings) {
    cancel();
    {
        std::lock_guard<std::mutex> lock(mErrorMutex);
        mError.clear();
    }
    // Leaving Failed here lets setFailed log a failure of the new movie.
    mStatus = MovieWriterStatus::Unknown;
    mSettings = settings;
    mOutputPath = outputPath;
    // A frame larger than the table's video row is refused before the encoder allocates its
    // frames.
    if (settings.video &&
        !WorkLimits::sizeFits(PictureKind::kVideo, settings.width, settings.height)) {
        setFailed(WorkLimits::sizeProblem(PictureKind::kVideo, settings.width, settings.height));
        return false;
    }
    // Masking the low bit rounds a size down to even, as yuv420p needs: 3 counts as 2 and passes,
    // 1 counts as 0 and is refused. The negated frame rate test also refuses NaN, which fails
    // every comparison.
    const bool badPicture =
        (settings.width & ~1) < 2 || (settings.height & ~1) < 2 ||
        !(settings.frameRate > 0 && settings.frameRate <= WorkLimits::kMaxFrameRate) ||
        settings.videoBitRate < 0 || settings.keyFrameInterval < 0;
    // Without video the picture settings are ignored, but then there must be audio.
    if (settings.video ? badPicture : !settings.audio) {
        setFailed("unusable movie settings");
        return false;
    }
    if (!FFmpegLibrary::load()) {
        setFailed(FFmpegLibrary::failure());
        return false;
    }
    std::unique_lock<std::mutex> stagingLock(mStagingMutex);
    const bool staged = mStaged.begin(outputPath);
    const std::string stagingPath = mStaged.stagingPath();
    // Released before the check because setFailed takes the same mutex.
    stagingLock.unlock();
    if (!staged) {
        setFailed("cannot create the output file");
        return false;
    }
    const std::string url = MediaInput::fileUrl(stagingPath);
    const char* format = "mp4";
    if (settings.container == MovieContainer::M4V || settings.container == MovieContainer::M4A)
        format = "ipod";
    else if (settings.container == MovieContainer::MOV)
        format = "mov";
    int r = ffmpeg().avformat_alloc_output_context2(&mMuxer, nullptr, format, url.c_str());
    if (r < 0 || !mMuxer) {
        setFailed("cannot set up the " + std::string(format) + " muxer");
        closeFile();
        return false;
    }
    // The faststart pass reads the file back through the muxer's own I/O: keep it on local files.
    mMuxer->protocol_whitelist = ffmpeg().av_strdup("file");

    // Both tracks are set up before the header, which fixes the file's set of streams. The first
    // failure skips the remaining steps and reaches the single cleanup below.
    std::string error;
    bool ok = true;
    if (settings.video) {
        mVideo = std::make_unique<VideoTrackEncoder>();
        ok = mVideo->open(settings, mMuxer, error);
    } else {
        mVideo.reset();
    }
    if (ok && settings.audio) {
        mAudio = std::make_unique<AudioTrackEncoder>();
        ok = mAudio->open(settings, mMuxer, error);
    } else {
        mAudio.reset();
    }
    if (ok && !settings.description.empty())
        ffmpeg().av_dict_set(&mMuxer->metadata, "description", settings.description.c_str(), 0);
    if (ok) {
        AVDictionary* ioOptions = nullptr;
        ffmpeg().av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
        r = ffmpeg().avio_open2(&mMuxer->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
        ffmpeg().av_dict_free(&ioOptions);
        if (r < 0) {
            error = "cannot open the output file: " + MediaInput::errorText(r);
            ok = false;
        }
    }
    if (ok) {
        AVDictionary* muxOptions = nullptr;
        ffmpeg().av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        r = ffmpeg().avformat_write_header(mMuxer, &muxOptions);
        ffmpeg().av_dict_free(&muxOptions);
        if (r < 0) {
            error = "cannot start the movie: " + MediaInput::errorText(r);
            ok = false;
        }
    }
    if (!ok) {
        setFailed(error);
        closeFile();
        return false;
    }
    mStatus = MovieWriterStatus::Writing;
    return true;
}

// Called back by the encoders while their track's lock is held. The muxer is shared by both
// tracks, hence its own lock. The encoder hears just true or false, so the error code is kept for
// withWriteFailure.
bool MovieWriter::writePacket(AVPacket* packet) {
    std::lock_guard<std::mutex> lock(mMuxMutex);
    if (!mMuxer) return false;
    const int r = ffmpeg().av_interleaved_write_frame(mMuxer, packet);
    if (r < 0) {
        mWriteFailure = r;
        ZELogError("MovieWriter: writing %s failed: %s", mOutputPath.c_str(),
                   MediaInput::errorText(r).c_str());
        return false;
    }
    return true;
}

// Takes the muxer lock, so it must not be called with that lock held. Zero means no packet write
// failed, and the error is returned unchanged.
std::string MovieWriter::withWriteFailure(const std::string& error) {
    int failure = 0;
    {
        std::lock_guard<std::mutex> lock(mMuxMutex);
        failure = mWriteFailure;
    }
    if (failure == 0) return error;
    return error + ": " + ResourceShortage::codecFailure(failure, 0);
}

bool MovieWriter::appendVideoFrame(const PixelBuffer& frame, MediaTime pts) {
    if (frame.empty()) {
        ZELogError("MovieWriter: empty frame refused");
        return false;
    }
    return encodeVideo(frame.data(), frame.stride(), frame.width(), frame.height(), frame.format(),
                       pts);
}

bool MovieWriter::appendVideoFrame(const uint8_t* pixels, int stride, MediaTime pts) {
    return encodeVideo(pixels, stride, mSettings.width, mSettings.height, mSettings.inputFormat,
                       pts);
}

// Tells two failures apart: a refused frame is logged and the movie goes on, while any other error
// ends it through setFailed.
bool MovieWriter::encodeVideo(const uint8_t* pixels, int stride, int width, int height,
                              PixelFormat format, MediaTime pts) {
    std::lock_guard<std::mutex> lock(mVideoMutex);
    if (mStatus != MovieWriterStatus::Writing || !mVideo) return false;
    std::string error;
    bool refused = false;
    const bool ok = mVideo->encode(
        pixels, stride, width, height, format, pts, [this](AVPacket* p) { return writePacket(p); },
        error, refused);
    if (!ok) {
        if (refused)
            ZELogError("MovieWriter: %s at %.6f s", error.c_str(), pts.seconds());
        else
            setFailed(withWriteFailure(error));
    }
    return ok;
}

// Has no refused case as video does: whatever append reports as failed ends the movie.
bool MovieWriter::appendAudio(const float* interleaved, int frameCount, MediaTime pts) {
    std::lock_guard<std::mutex> lock(mAudioMutex);
    if (mStatus != MovieWriterStatus::Writing || !mAudio) return false;
    std::string error;
    const bool ok = mAudio->append(
        interleaved, frameCount, pts, [this](AVPacket* p) { return writePacket(p); }, error);
    if (!ok) setFailed(withWriteFailure(error));
    return ok;
}

// Holding both track locks keeps appends out while the encoders drain. Calling it again after
// success returns true; after a failure or cancel it returns false.
bool MovieWriter::finish(MediaTime end) {
    std::scoped_lock lock(mVideoMutex, mAudioMutex);
    if (mStatus != MovieWriterStatus::Writing) {
        closeFile();
        return mStatus == MovieWriterStatus::Completed;
    }
    const auto sink = [this](AVPacket* p) { return writePacket(p); };
    std::string error;
    bool ok = true;
    if (mVideo && mVideo->framesEncoded() == 0) {
        error = "no video frame was written";
        ok = false;
    }
    // Video drains before audio, and both before the trailer, since draining still writes packets.
    // The first failure skips the rest and keeps its own error text.
    ok = ok && (!mVideo || mVideo->finish(end, sink, error));
    ok = ok && (!mAudio || mAudio->finish(sink, error));
    if (!ok) error = withWriteFailure(error);
    if (ok) {
        std::lock_guard<std::mutex> muxLock(mMuxMutex);
        int r = ffmpeg().av_write_trailer(mMuxer);
        // A failed disk write may show up in the trailer's result, in the error kept by pb, or
        // when closing flushes the last bytes. All three are checked and the earliest failure is
        // reported.
        if (r >= 0 && mMuxer->pb) r = mMuxer->pb->error;
        const int closed = ffmpeg().avio_closep(&mMuxer->pb);
        if (r >= 0) r = closed;
        if (r < 0) {
            error = "cannot complete the movie: " + ResourceShortage::codecFailure(r, 0);
            ok = false;
        }
    }
    // The encoders and muxer are shut down before the file is moved, whether or not the steps
    // above succeeded.
    closeFile();
    if (ok) {
        std::lock_guard<std::mutex> stagingLock(mStagingMutex);
        if (!mStaged.commit()) {
            error = "cannot move the movie into place";
            ok = false;
        }
    }
    if (!ok) {
        // Reached after the staging lock's scope has ended, as setFailed locks it again.
        setFailed(error);
        return false;
    }
    mStatus = MovieWriterStatus::Completed;
    return true;
}

// Waits for running appends, then tears down. An append that was waiting for its lock finds the
// status no longer Writing and returns false. Completed and Failed are kept, so the destructor and
// open can call this in any state.
void MovieWriter::cancel() {
    std::scoped_lock lock(mVideoMutex, mAudioMutex);
    closeFile();
    {
        std::lock_guard<std::mutex> stagingLock(mStagingMutex);
        mStaged.discard();
    }
    mVideo.reset();
    mAudio.reset();
    if (mStatus == MovieWriterStatus::Writing) mStatus = MovieWriterStatus::Cancelled;
}

}  // namespace Tolvane::Core
