// TLVideoCompositor: finishes an existing video (or animated GIF) without the template engine.
// It trims the input to a time range, fits it to an output size through a transform (a rotated
// clip comes out upright by default), lays full-frame image watermarks (image files, or the
// picture a TLPlayerView shows) over the whole output or a range of it (each fading in and out
// over one frame), mixes music segments (once, repeated, or
// placed into a range) beside every sound track of the input at set volumes, and writes an MP4
// (H.264 + AAC 44100 Hz stereo, the sound mixed into one track). A GIF input is first turned into a
// temporary video.
//
// Use: create() on an input and an output path; set options and add watermarks and music in any
// order; then finish() once. finish() returns at once; the export runs on a thread of the
// compositor, which calls the finish handler there (not on the main queue) with true exactly
// when the output file was written. Every watermark and music added is used: an image file that
// cannot be decoded (within TLLimits' pictures) or a music whose sound cannot be decoded fails the
// finish (false, with a log line) before anything is written. A failed or cancelled export
// leaves no half-written file at the output path and keeps a file that was already there; a
// finished one replaces it. With setNeedRetryWhenSomeError(true), an export that fails in a way
// frame-by-frame re-encoding may get round is repeated once by re-encoding the input and
// exporting that.
//
// Times are output times (0 is the start of the output) except the output range itself. All
// temporary files live in the process's private temporary folder and are removed afterwards.
// Configure from one thread; the destructor waits for a running finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TLPlayerView;

// A media time: value / timescale seconds (timescale 0: no time).
struct TLMediaTime {
    int64_t value = 0;
    int32_t timescale = 0;
    static TLMediaTime seconds(double s, int32_t timescale = 600000);
    double toSeconds() const { return timescale > 0 ? double(value) / timescale : 0.0; }
};

struct TLTimeRange {
    TLMediaTime start;
    TLMediaTime duration;
    static TLTimeRange seconds(double start, double duration, int32_t timescale = 600000);
};

struct TLSize {
    double width = 0;
    double height = 0;
};

// Maps (x, y) to (a x + c y + tx, b x + d y + ty); origin top left, y down.
struct TLAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

class TLVideoCompositor {
public:
    using FinishHandler = std::function<void(bool written)>;
    using ProgressHandler = std::function<void(double fraction)>;

    // The largest volume (the source's and music's; 1 is a file's own level). A volume above it,
    // or one that is not a number or infinite, is refused with a log line: the setter keeps the
    // value it had, a music form adds nothing.
    static constexpr float kMaxVolume = 100.0f;

    // Opens input (a video, else a GIF) for output; a file at output is left alone. Null, with log
    // lines, when the input has neither a video track nor is a readable GIF, or when output names
    // the input itself (or a link to it), which a finished export would replace.
    static std::unique_ptr<TLVideoCompositor> create(const std::string& input,
                                                     const std::string& output);
    ~TLVideoCompositor();
    TLVideoCompositor(const TLVideoCompositor&) = delete;
    TLVideoCompositor& operator=(const TLVideoCompositor&) = delete;

    // Content sniffing of image data: "gif", "tiff", "webp", "png", "jpeg" or empty.
    static std::string contentTypeWithImageData(const uint8_t* data, size_t length);
    static bool isGifWithImageData(const uint8_t* data, size_t length);
    // The preset name of finish()'s number: 0 "LowQuality", 1 "MediumQuality", 2
    // "HighestQuality", 3 "Passthrough", any other "MediumQuality".
    static std::string getPreset(int preset);

    // Output settings, used at finish.
    void setOutputFrameRate(int fps);  // only lowers the rate: 0 < fps < current
    void setOutputSize(TLSize size);
    void setOutputTransform(const TLAffineTransform& transform);
    void setOutputMetaString(const std::string& description);
    void setOutputVolume(float volume);  // kept; does not change the output
    // Clipped so that start + duration stays within the current duration.
    void setOutputRange(const TLTimeRange& range);
    // Volume of each of the input's sound tracks; 0 or less leaves them out. Up to kMaxVolume.
    void setSourceVolume(float volume);

    // Whether a file can be laid as a watermark (a regular file the image decoder decodes whole
    // within the limits of decoded pictures) and whether one can be mixed as music (a regular
    // media file whose first sound track opens for decoding); false, with a log line, otherwise.
    // finish() fails on a watermark or music it cannot read; an application checks one first to
    // know before it finishes.
    static bool isReadableImage(const std::string& path);
    static bool isReadableSound(const std::string& path);

    // Full-frame image watermarks (PNG, JPEG, WebP...), stretched over the frame, over a range
    // of output times (0 is the output's first frame). Without a range: from 0 for the output's
    // length as set at the time of the call.
    void addWatermark(const std::string& imagePath);
    void addWatermark(const std::string& imagePath, const TLTimeRange& range);
    // A view as a watermark, drawn like an image: the picture it last presented when finish() is
    // called (so its state then: finish() copies it on the calling thread, and a picture
    // presented after finish() returns does not show), upright and stretched over the frame. The
    // view is kept until the compositor goes. A view that has presented nothing by then gives a
    // watermark without content, which adds nothing to the picture; a null view is not added (a
    // log line).
    void addViewWatermark(std::shared_ptr<TLPlayerView> view);
    void addViewWatermark(std::shared_ptr<TLPlayerView> view, const TLTimeRange& range);

    // Music; every sound track of a music file is played. A piece of 0.1 s or less is ignored.
    // Volumes are at most kMaxVolume.
    void addMusic(const std::string& path);  // the current range of the file, at 0, volume 1
    void addMusic(const std::string& path, TLMediaTime startTime, const TLTimeRange& musicRange,
                  float volume);
    void addRepeatMusic(const std::string& path, float volume);
    void addRepeatMusic(const std::string& path, const TLTimeRange& musicRange, float volume);
    void addMusic(const std::string& path, const TLTimeRange& videoRange,
                  const TLTimeRange& musicRange, float volume, bool isLoop);
    void addRepeatMusic(const std::string& path, const TLTimeRange& videoRange,
                        const TLTimeRange& musicRange, float volume);

    void setNeedRetryWhenSomeError(bool retry);
    // Called on the export thread with progress in [0, 1]; set before finish().
    void setProgressHandler(ProgressHandler handler);
    // Starts the export; see the class comment. A second call while one runs reports false.
    void finish(int preset, FinishHandler handler);
    // Stops a running finish: the handler gets false and nothing is left at the output path.
    void cancel();
    // Blocks until a started finish has called its handler.
    void waitUntilFinished();
    // Why the last finish failed ("cannot open the H.264 encoder: ..."), once its handler was
    // called with false; empty after one that wrote the file or was cancelled.
    std::string error() const;

    // Inspection.
    bool isGif() const;
    bool retry() const;
    int frameRate() const;
    TLSize renderSize() const;
    TLSize gifSize() const;
    TLTimeRange timeRange() const;
    TLAffineTransform renderTransform() const;
    const std::string& input() const;
    const std::string& output() const;
    // One volume per input sound track, then one per music segment.
    std::vector<float> volumes() const;
    size_t musicCount() const;
    size_t watermarkCount() const;

    struct State;

private:
    TLVideoCompositor();
    // Run on the export thread; they hold the state, so the handler may destroy the compositor.
    static void runFinish(const std::shared_ptr<State>& state, int preset);
    static bool retryExport(State& state, int preset, std::string& why);

    std::shared_ptr<State> mState;
};
