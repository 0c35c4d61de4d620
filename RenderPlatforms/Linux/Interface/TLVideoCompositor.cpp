#include "tolvane/TLVideoCompositor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "Render/Common/RegularFile.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/ThreadStart.h"
#include "Render/Foundation/Unique.h"
#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Compositor/AudioMixer.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositionExporter.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifVideoWriter.h"
#include "RenderPlatforms/Linux/Services/Compositor/ImageContentType.h"
#include "RenderPlatforms/Linux/Services/Compositor/MusicSegmentPlanner.h"
#include "RenderPlatforms/Linux/Services/Compositor/ReencodeWriter.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLPlayerView.h"

using namespace Tolvane::Core;

namespace {

MediaTime toMedia(const TLMediaTime& t) {
    return t.timescale > 0 ? MediaTime(t.value, t.timescale) : MediaTime(0, 1);
}
MediaTimeRange toMedia(const TLTimeRange& r) {
    return MediaTimeRange(toMedia(r.start), toMedia(r.duration));
}
TLMediaTime toPublic(const MediaTime& t) { return TLMediaTime{t.value, t.timescale}; }

// The range of a watermark added without one: output times start at 0 whatever part of the input
// is used, and the output's length is the one set at the time of the call.
TLTimeRange wholeOutput(const CompositorSettings& s) {
    return TLTimeRange{TLMediaTime{0, 1}, toPublic(s.timeRange.duration)};
}

// A volume must be a number of at most kMaxVolume: a gain past the float range would turn
// silence into NaN samples that the encoder refuses. Logs the refusal.
bool usableVolume(float volume, const char* what) {
    if (std::isfinite(volume) && volume <= TLVideoCompositor::kMaxVolume) return true;
    TLCommon::printLog(std::string("TLVideoCompositor: refused the ") + what + " " +
                           std::to_string(volume) + " (a volume is a number of at most " +
                           std::to_string(int(TLVideoCompositor::kMaxVolume)) + ")",
                       4);
    return false;
}

// Every music added must be heard: one whose sound cannot be decoded fails the finish, with the
// reason in why. Each file is opened once, however many segments it has.
bool musicReadable(const std::vector<MusicSegment>& musics, std::string& why) {
    std::set<std::string> opened;
    for (const MusicSegment& segment : musics) {
        if (!opened.insert(segment.path).second || AudioMixer::canMix(segment.path)) continue;
        why = "cannot read the music " + segment.path;
        TLCommon::printLog("Export video error: " + why, 5);
        return false;
    }
    return true;
}

// A fresh temporary file name in the process's private folder; any file there is removed first.
std::string freshTemporaryVideo() {
    const std::string path = TempDirectory::filePath(Unique::GenerateID() + ".mp4");
    if (!path.empty() && unlink(path.c_str()) != 0 && errno != ENOENT) {
        TLCommon::printLog(std::string("remove file at temp path error : ") + std::strerror(errno),
                           2);
    }
    return path;
}

void removeFile(const std::string& path) {
    if (!path.empty()) unlink(path.c_str());
}

}  // namespace

TLMediaTime TLMediaTime::seconds(double s, int32_t timescale) {
    const MediaTime t = MediaTime::fromSeconds(s, timescale);
    return TLMediaTime{t.value, t.timescale};
}

TLTimeRange TLTimeRange::seconds(double start, double duration, int32_t timescale) {
    return TLTimeRange{TLMediaTime::seconds(start, timescale),
                       TLMediaTime::seconds(duration, timescale)};
}

struct TLVideoCompositor::State {
    CompositorSettings settings;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable done;
    bool running = false;
    std::atomic<bool> cancel{false};
    FinishHandler handler;
    ProgressHandler progress;
    std::string error;  // why the last finish failed; under mutex
};

TLVideoCompositor::TLVideoCompositor() : mState(std::make_shared<State>()) {}

TLVideoCompositor::~TLVideoCompositor() {
    if (!mState->worker.joinable()) return;
    if (mState->worker.get_id() == std::this_thread::get_id()) {
        mState->worker.detach();  // destroyed from its own finish handler
    } else {
        mState->worker.join();
    }
}

std::unique_ptr<TLVideoCompositor> TLVideoCompositor::create(const std::string& input,
                                                             const std::string& output) {
    struct stat in {
    }, out{};
    if (::stat(input.c_str(), &in) == 0 && ::stat(output.c_str(), &out) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
        TLCommon::printLog("TLVideoCompositor: the output " + output + " is the input itself", 5);
        return nullptr;
    }
    std::unique_ptr<TLVideoCompositor> compositor(new TLVideoCompositor());
    CompositorSettings& s = compositor->mState->settings;
    // A file already at the output stays until a finished export replaces it: the writers
    // stage the new file beside it and move it into place only when it is complete.
    s.output = output;
    if (CompositorInput::openVideo(s, input)) return compositor;
    TLCommon::printLog("file has no video track", 3);
    if (CompositorInput::openGif(s, input)) return compositor;
    return nullptr;
}

bool TLVideoCompositor::isReadableImage(const std::string& path) {
    const int fd = RegularFile::openForReading(path, "watermark");
    if (fd < 0) return false;
    ::close(fd);
    // Decoded whole, as finish() decodes it: a header alone says nothing of a file cut short or
    // of a size beyond the limits of decoded pictures.
    int width = 0, height = 0;
    ColorFormat format{};
    bool flipped = false;
    unsigned char* pixels =
        ImageLoader::instance()->load(path, width, height, format, flipped, false);
    std::free(pixels);
    if (pixels != nullptr && width > 0 && height > 0) return true;
    TLCommon::printLog("TLVideoCompositor: " + path + " is not a readable image", 4);
    return false;
}

bool TLVideoCompositor::isReadableSound(const std::string& path) {
    const int fd = RegularFile::openForReading(path, "music");
    if (fd < 0) return false;
    ::close(fd);
    return AudioMixer::canMix(path);
}

std::string TLVideoCompositor::contentTypeWithImageData(const uint8_t* data, size_t length) {
    return ImageContentType::of(data, length);
}

bool TLVideoCompositor::isGifWithImageData(const uint8_t* data, size_t length) {
    return ImageContentType::isGif(data, length);
}

std::string TLVideoCompositor::getPreset(int preset) {
    return ExportPresets::name(ExportPresets::fromValue(preset));
}

void TLVideoCompositor::setOutputFrameRate(int fps) {
    if (fps > 0 && fps < mState->settings.frameRate) mState->settings.frameRate = fps;
}

void TLVideoCompositor::setOutputSize(TLSize size) {
    mState->settings.renderWidth = size.width;
    mState->settings.renderHeight = size.height;
}

void TLVideoCompositor::setOutputTransform(const TLAffineTransform& t) {
    mState->settings.renderTransform = AffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

void TLVideoCompositor::setOutputMetaString(const std::string& description) {
    mState->settings.metaString = description;
}

void TLVideoCompositor::setOutputVolume(float volume) { mState->settings.outputVolume = volume; }

void TLVideoCompositor::setOutputRange(const TLTimeRange& range) {
    MediaTimeRange r = toMedia(range);
    const MediaTime current = mState->settings.timeRange.duration;
    if (r.end() > current) r.duration = subtractMediaTimes(current, r.start);
    mState->settings.timeRange = r;
}

void TLVideoCompositor::setSourceVolume(float volume) {
    if (!usableVolume(volume, "source volume")) return;
    for (float& v : mState->settings.inputVolumes) v = volume;
}

void TLVideoCompositor::addWatermark(const std::string& imagePath) {
    addWatermark(imagePath, wholeOutput(mState->settings));
}

void TLVideoCompositor::addWatermark(const std::string& imagePath, const TLTimeRange& range) {
    mState->settings.watermarks.addFile(imagePath, toMedia(range));
}

void TLVideoCompositor::addViewWatermark(std::shared_ptr<TLPlayerView> view) {
    addViewWatermark(std::move(view), wholeOutput(mState->settings));
}

void TLVideoCompositor::addViewWatermark(std::shared_ptr<TLPlayerView> view,
                                         const TLTimeRange& range) {
    if (!view) {
        TLCommon::printLog("TLVideoCompositor: no view to lay as a watermark", 4);
        return;
    }
    // The picture is copied by finish(), on its caller's thread.
    mState->settings.watermarks.addView(
        [view](WatermarkPicture& picture) {
            TLImage frame;
            if (!view->copyLastFrame(frame)) return false;
            picture.rgba = std::move(frame.rgba);
            picture.width = frame.width;
            picture.height = frame.height;
            return true;
        },
        toMedia(range));
}

void TLVideoCompositor::addMusic(const std::string& path) {
    MusicSegmentPlanner(mState->settings.musics)
        .addMusic(path, MediaTime(0, 1), mState->settings.timeRange, 1.0f);
}

void TLVideoCompositor::addMusic(const std::string& path, TLMediaTime startTime,
                                 const TLTimeRange& musicRange, float volume) {
    if (!usableVolume(volume, "music volume")) return;
    MusicSegmentPlanner(mState->settings.musics)
        .addMusic(path, toMedia(startTime), toMedia(musicRange), volume);
}

void TLVideoCompositor::addRepeatMusic(const std::string& path, float volume) {
    if (!usableVolume(volume, "music volume")) return;
    MusicSegmentPlanner(mState->settings.musics)
        .addRepeatMusic(path, volume, mState->settings.timeRange.duration);
}

void TLVideoCompositor::addRepeatMusic(const std::string& path, const TLTimeRange& musicRange,
                                       float volume) {
    if (!usableVolume(volume, "music volume")) return;
    MusicSegmentPlanner(mState->settings.musics)
        .addRepeatMusic(path, toMedia(musicRange), volume, mState->settings.timeRange.duration);
}

void TLVideoCompositor::addMusic(const std::string& path, const TLTimeRange& videoRange,
                                 const TLTimeRange& musicRange, float volume, bool isLoop) {
    if (!usableVolume(volume, "music volume")) return;
    MusicSegmentPlanner(mState->settings.musics)
        .addMusic(path, toMedia(videoRange), toMedia(musicRange), volume, isLoop,
                  mState->settings.timeRange.duration);
}

void TLVideoCompositor::addRepeatMusic(const std::string& path, const TLTimeRange& videoRange,
                                       const TLTimeRange& musicRange, float volume) {
    if (toMedia(musicRange).duration <= MusicSegmentPlanner::minimumLength()) return;
    addMusic(path, videoRange, musicRange, volume, true);
}

void TLVideoCompositor::setNeedRetryWhenSomeError(bool retry) { mState->settings.retry = retry; }

void TLVideoCompositor::setProgressHandler(ProgressHandler handler) {
    mState->progress = std::move(handler);
}

void TLVideoCompositor::finish(int preset, FinishHandler handler) {
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        if (mState->running) {
            TLCommon::printLog("TLVideoCompositor: finish is already running", 4);
            if (handler) handler(false);
            return;
        }
        mState->running = true;
    }
    if (mState->worker.joinable()) mState->worker.join();
    // A view watermark shows the view as it is now: its picture is copied here, on the caller's
    // thread, and both export passes lay that copy whatever the view shows meanwhile.
    mState->settings.watermarks.takeViewPictures();
    mState->handler = std::move(handler);
    mState->cancel = false;
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->error.clear();
    }
    std::shared_ptr<State> state = mState;
    std::string why;
    if (StartThread(
            mState->worker, "compositor", [state, preset] { runFinish(state, preset); }, &why))
        return;
    // Nothing is written without the thread: the handler hears so, as of a failed export.
    std::function<void(bool)> told = std::move(mState->handler);
    {
        std::lock_guard<std::mutex> lock(mState->mutex);
        mState->error = ResourceShortage::threadRefusal(why);
        mState->running = false;
        mState->done.notify_all();
    }
    if (told) told(false);
}

void TLVideoCompositor::cancel() { mState->cancel = true; }

std::string TLVideoCompositor::error() const {
    std::lock_guard<std::mutex> lock(mState->mutex);
    return mState->error;
}

void TLVideoCompositor::waitUntilFinished() {
    std::unique_lock<std::mutex> lock(mState->mutex);
    mState->done.wait(lock, [this] { return !mState->running; });
}

void TLVideoCompositor::runFinish(const std::shared_ptr<State>& state, int preset) {
    CompositorSettings& s = state->settings;
    std::string converted;  // the GIF as a video, removed once the export and any retry are over
    bool written = false;
    std::string why;  // why the export failed
    bool ready = musicReadable(s.musics, why);
    // A GIF becomes a video at its screen size first: that size must fit a video.
    const std::string gifTooLarge =
        ready && s.isGif ? WorkLimits::sizeProblem(PictureKind::kVideo, int64_t(s.gifWidth),
                                                   int64_t(s.gifHeight))
                         : std::string();
    if (!gifTooLarge.empty()) {
        why = "the GIF's " + gifTooLarge;
        TLCommon::printLog("Export video error: " + why, 5);
        ready = false;
    } else if (ready && s.isGif) {
        converted = freshTemporaryVideo();
        std::string converting;
        ready = !converted.empty() &&
                GifVideoWriter::write(s.input, converted, &state->cancel, &converting) &&
                CompositorInput::openVideo(s, converted);
        if (!ready) {
            why = "cannot turn the GIF " + s.input + " into a video" +
                  (converting.empty() ? "" : ": " + converting);
        }
        // The rate at which every frame of the GIF shows, not the converted file's average.
        if (ready && s.gifFrameRate > 0) s.frameRate = s.gifFrameRate;
    }
    if (ready) {
        const ExportStatus status =
            CompositionExporter::run(s, preset, &state->cancel, state->progress, &why);
        if (status == ExportStatus::FailedRetryable && s.retry && !state->cancel) {
            written = retryExport(*state, preset, why);
        } else {
            written = status == ExportStatus::Completed;
        }
    }
    removeFile(converted);
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->error = written || state->cancel ? std::string() : why;
    }
    if (state->handler) state->handler(written);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->running = false;
    state->done.notify_all();
}

bool TLVideoCompositor::retryExport(State& state, int preset, std::string& why) {
    CompositorSettings& s = state.settings;
    s.retry = false;  // at most once
    const std::string reencoded = freshTemporaryVideo();
    if (reencoded.empty() || !ReencodeWriter::write(s, reencoded, &state.cancel)) {
        why += "; re-encoding " + s.input + " failed too";
        removeFile(reencoded);
        return false;
    }
    // The second pass exports the re-encoded picture, which already has the output's range,
    // size and transform, with the first pass's watermarks, music, description and, as one more
    // segment, the input's own sound (the re-encoded video has none).
    CompositorSettings second;
    second.output = s.output;
    bool ok = CompositorInput::openVideo(second, reencoded);
    if (ok) {
        second.timeRange.duration = s.timeRange.duration;
        second.frameRate = s.frameRate;
        second.watermarks = s.watermarks;
        second.musics = s.musics;
        second.metaString = s.metaString;
        for (size_t k = 0; k < s.inputVolumes.size(); ++k) {
            if (s.inputVolumes[k] <= 0) continue;
            second.musics.push_back(MusicSegment{s.input, s.timeRange, MediaTime(0, 1),
                                                 s.inputVolumes[k], static_cast<int>(k)});
        }
        ok = CompositionExporter::run(second, preset, &state.cancel, state.progress, &why) ==
             ExportStatus::Completed;
    }
    removeFile(reencoded);
    return ok;
}

bool TLVideoCompositor::isGif() const { return mState->settings.isGif; }
bool TLVideoCompositor::retry() const { return mState->settings.retry; }
int TLVideoCompositor::frameRate() const { return mState->settings.frameRate; }
TLSize TLVideoCompositor::renderSize() const {
    return TLSize{mState->settings.renderWidth, mState->settings.renderHeight};
}
TLSize TLVideoCompositor::gifSize() const {
    return TLSize{mState->settings.gifWidth, mState->settings.gifHeight};
}
TLTimeRange TLVideoCompositor::timeRange() const {
    return TLTimeRange{toPublic(mState->settings.timeRange.start),
                       toPublic(mState->settings.timeRange.duration)};
}
TLAffineTransform TLVideoCompositor::renderTransform() const {
    const AffineTransform& t = mState->settings.renderTransform;
    return TLAffineTransform{t.a, t.b, t.c, t.d, t.tx, t.ty};
}
const std::string& TLVideoCompositor::input() const { return mState->settings.input; }
const std::string& TLVideoCompositor::output() const { return mState->settings.output; }
std::vector<float> TLVideoCompositor::volumes() const {
    std::vector<float> all = mState->settings.inputVolumes;
    for (const MusicSegment& m : mState->settings.musics) all.push_back(m.volume);
    return all;
}
size_t TLVideoCompositor::musicCount() const { return mState->settings.musics.size(); }
size_t TLVideoCompositor::watermarkCount() const { return mState->settings.watermarks.size(); }
