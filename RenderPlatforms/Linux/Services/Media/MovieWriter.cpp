#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/AudioTrackEncoder.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/VideoTrackEncoder.h"

namespace Tolvane::Core {

namespace {
constexpr int kMaxDimension = 16384;
constexpr double kMaxFrameRate = 1000;
}  // namespace

MovieWriter::MovieWriter() = default;

MovieWriter::~MovieWriter()
{
    cancel();
}

std::string MovieWriter::errorMessage() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return error_;
}

void MovieWriter::setFailed(const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        if (error_.empty())
            error_ = message;
    }
    if (status_.exchange(MovieWriterStatus::Failed) != MovieWriterStatus::Failed)
        ZELogError("MovieWriter: %s (%s)", message.c_str(), outputPath_.c_str());
    // A failed file is of no use: remove it at once (the open handle keeps working until the
    // writer is finished, cancelled or destroyed).
    std::lock_guard<std::mutex> lock(stagingMutex_);
    staged_.discard();
}

void MovieWriter::closeFile()
{
    if (video_)
        video_->close();
    if (audio_)
        audio_->close();
    if (muxer_) {
        if (muxer_->pb)
            avio_closep(&muxer_->pb);
        avformat_free_context(muxer_);
        muxer_ = nullptr;
    }
}

bool MovieWriter::open(const std::string& outputPath, const MovieWriterSettings& settings)
{
    cancel();
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        error_.clear();
    }
    status_ = MovieWriterStatus::Unknown;
    settings_ = settings;
    outputPath_ = outputPath;
    if ((settings.width & ~1) < 2 || (settings.height & ~1) < 2 || settings.width > kMaxDimension ||
        settings.height > kMaxDimension || !(settings.frameRate > 0 && settings.frameRate <= kMaxFrameRate) ||
        settings.videoBitRate < 0 || settings.keyFrameInterval < 0) {
        setFailed("unusable movie settings");
        return false;
    }
    MediaInput::routeFFmpegLog();
    std::unique_lock<std::mutex> stagingLock(stagingMutex_);
    const bool staged = staged_.begin(outputPath);
    const std::string stagingPath = staged_.stagingPath();
    stagingLock.unlock();
    if (!staged) {
        setFailed("cannot create the output file");
        return false;
    }
    const std::string url = MediaInput::fileUrl(stagingPath);
    const char* format = settings.container == MovieContainer::M4V ? "ipod" : "mp4";
    int r = avformat_alloc_output_context2(&muxer_, nullptr, format, url.c_str());
    if (r < 0 || !muxer_) {
        setFailed("cannot set up the " + std::string(format) + " muxer");
        closeFile();
        return false;
    }
    // The faststart pass reads the file back through the muxer's own I/O: keep it on local files.
    muxer_->protocol_whitelist = av_strdup("file");

    std::string error;
    video_ = std::make_unique<VideoTrackEncoder>();
    bool ok = video_->open(settings, muxer_, error);
    if (ok && settings.audio) {
        audio_ = std::make_unique<AudioTrackEncoder>();
        ok = audio_->open(settings, muxer_, error);
    } else {
        audio_.reset();
    }
    if (ok && !settings.description.empty())
        av_dict_set(&muxer_->metadata, "description", settings.description.c_str(), 0);
    if (ok) {
        AVDictionary* ioOptions = nullptr;
        av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
        r = avio_open2(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
        av_dict_free(&ioOptions);
        if (r < 0) {
            error = "cannot open the output file: " + MediaInput::errorText(r);
            ok = false;
        }
    }
    if (ok) {
        AVDictionary* muxOptions = nullptr;
        av_dict_set(&muxOptions, "movflags", "+faststart", 0);
        r = avformat_write_header(muxer_, &muxOptions);
        av_dict_free(&muxOptions);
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
    status_ = MovieWriterStatus::Writing;
    return true;
}

bool MovieWriter::writePacket(AVPacket* packet)
{
    std::lock_guard<std::mutex> lock(muxMutex_);
    if (!muxer_)
        return false;
    const int r = av_interleaved_write_frame(muxer_, packet);
    if (r < 0) {
        ZELogError("MovieWriter: writing %s failed: %s", outputPath_.c_str(), MediaInput::errorText(r).c_str());
        return false;
    }
    return true;
}

bool MovieWriter::appendVideoFrame(const PixelBuffer& frame, MediaTime pts)
{
    if (frame.empty()) {
        ZELogError("MovieWriter: empty frame refused");
        return false;
    }
    return encodeVideo(frame.data(), frame.stride(), frame.width(), frame.height(), frame.format(), pts);
}

bool MovieWriter::appendVideoFrame(const uint8_t* pixels, int stride, MediaTime pts)
{
    return encodeVideo(pixels, stride, settings_.width, settings_.height, settings_.inputFormat, pts);
}

bool MovieWriter::encodeVideo(const uint8_t* pixels, int stride, int width, int height, PixelFormat format,
                              MediaTime pts)
{
    std::lock_guard<std::mutex> lock(videoMutex_);
    if (status_ != MovieWriterStatus::Writing || !video_)
        return false;
    std::string error;
    bool refused = false;
    const bool ok = video_->encode(pixels, stride, width, height, format, pts,
                                   [this](AVPacket* p) { return writePacket(p); }, error, refused);
    if (!ok) {
        if (refused)
            ZELogError("MovieWriter: %s at %.6f s", error.c_str(), pts.seconds());
        else
            setFailed(error);
    }
    return ok;
}

bool MovieWriter::appendAudio(const float* interleaved, int frameCount, MediaTime pts)
{
    std::lock_guard<std::mutex> lock(audioMutex_);
    if (status_ != MovieWriterStatus::Writing || !audio_)
        return false;
    std::string error;
    const bool ok = audio_->append(interleaved, frameCount, pts, [this](AVPacket* p) { return writePacket(p); }, error);
    if (!ok)
        setFailed(error);
    return ok;
}

bool MovieWriter::finish(MediaTime end)
{
    std::scoped_lock lock(videoMutex_, audioMutex_);
    if (status_ != MovieWriterStatus::Writing) {
        closeFile();
        return status_ == MovieWriterStatus::Completed;
    }
    const auto sink = [this](AVPacket* p) { return writePacket(p); };
    std::string error;
    bool ok = true;
    if (video_->framesEncoded() == 0) {
        error = "no video frame was written";
        ok = false;
    }
    ok = ok && video_->finish(end, sink, error);
    ok = ok && (!audio_ || audio_->finish(sink, error));
    if (ok) {
        std::lock_guard<std::mutex> muxLock(muxMutex_);
        int r = av_write_trailer(muxer_);
        if (r >= 0 && muxer_->pb)
            r = muxer_->pb->error;
        const int closed = avio_closep(&muxer_->pb);
        if (r >= 0)
            r = closed;
        if (r < 0) {
            error = "cannot complete the movie: " + MediaInput::errorText(r);
            ok = false;
        }
    }
    closeFile();
    if (ok) {
        std::lock_guard<std::mutex> stagingLock(stagingMutex_);
        if (!staged_.commit()) {
            error = "cannot move the movie into place";
            ok = false;
        }
    }
    if (!ok) {
        setFailed(error);
        return false;
    }
    status_ = MovieWriterStatus::Completed;
    return true;
}

void MovieWriter::cancel()
{
    std::scoped_lock lock(videoMutex_, audioMutex_);
    closeFile();
    {
        std::lock_guard<std::mutex> stagingLock(stagingMutex_);
        staged_.discard();
    }
    video_.reset();
    audio_.reset();
    if (status_ == MovieWriterStatus::Writing)
        status_ = MovieWriterStatus::Cancelled;
}

}  // namespace Tolvane::Core
