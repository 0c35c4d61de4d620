// TLReverseVideo: writes a video file that plays a clip backwards, at 60 frames per second: output
// frame k, at k/60 s, shows the clip's picture of the mirrored time (the output lasts as long as
// the clip); its sound comes out by decoded blocks in reverse order.
//
// The work runs in two passes on a thread of the object's own. The first re-encodes the clip
// forwards, turned upright and sampled every 1/60 s, into an intermediate file in the process's
// private temporary folder in which every frame is a key frame (with the clip's video track
// metadata), while the sound is decoded into memory on a second thread. The second reads the
// intermediate file backwards in windows of 20 frames and writes the output; the intermediate
// file is removed afterwards.
//
// One export per object at a time; starting another cancels the running one first. Progress
// (0..0.8 in the first pass, 0.8..1 in the second, 1 at the end) and the completion run on the
// process's main queue (MainQueue), except when the export cannot start: then the completion
// runs at once on the calling thread. The completion takes no arguments: status() and error()
// tell success, failure and cancellation apart. The output appears only when it is complete
// (it is written under a private name beside the output path and moved there): a failed or
// cancelled export writes nothing there and leaves any older file at the output path as it was.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tolvane/ZEError.h"

class TLReverseVideo {
public:
    using CompletionHandler = std::function<void()>;
    using ProgressHandler = std::function<void(float progress)>;
    // The file written and whether it holds the sound.
    using AudioHandler = std::function<void(const std::string& path, bool ok)>;

    // status() values, numbered like the status of the platform's export sessions.
    static constexpr int kStatusUnknown = 0;
    static constexpr int kStatusExporting = 2;
    static constexpr int kStatusCompleted = 3;
    static constexpr int kStatusFailed = 4;
    static constexpr int kStatusCancelled = 5;

    // Reported when the input had no readable duration (the media libraries that cannot be
    // loaded are reported as such).
    static constexpr const char* kOutputNotSetMessage = "Output URL not set";

    // A tool for one job; null when either path is empty. Reads the input's description (a
    // missing, unreadable or empty input leaves the output unset, which the export reports). The
    // export fails when the output path names the input itself, when something other than a
    // regular file is there, or when the input's frames are larger than a video may have
    // (TLLimits::kVideo).
    static std::unique_ptr<TLReverseVideo> create(const std::string& inputPath,
                                                  const std::string& outputPath);
    ~TLReverseVideo();  // cancels a running export and waits for its thread
    TLReverseVideo(const TLReverseVideo&) = delete;
    TLReverseVideo& operator=(const TLReverseVideo&) = delete;

    // Starts the export and returns. Nothing happens without a completion; progress may be
    // empty.
    void exportAsynchronously(CompletionHandler completion, ProgressHandler progress);
    // Stops a running export; its completion still runs once, with status kStatusCancelled.
    // Nothing when no export was started.
    void cancelExport();

    // Writes the input's first sound track, on its own, into a new file "audio_track<id>.mp4" of
    // the process's private temporary folder (AAC in Apple's M4A form) on a thread of the
    // tool's own, then calls the handler on the main queue with the file's path and true; with
    // false (and no file left at that path) when the input has no readable sound or the file cannot
    // be written. A call while an earlier one runs waits for it first. Nothing happens without
    // a handler.
    void accessAudioFromVideo(AudioHandler handler);

    // kStatusUnknown before the export, then kStatusExporting, and at the end kStatusCompleted
    // (the output file is complete), kStatusFailed or kStatusCancelled.
    int status() const;
    // The reason of a failure (code 1100, text under "error message"); empty otherwise.
    std::optional<ZEError> error() const;

    const std::string& inputPath() const { return mInputPath; }
    const std::string& outputPath() const { return mOutputPath; }
    // The input's length in seconds, on which progress is reckoned (1 when it had none).
    double duration() const { return mDuration; }

private:
    TLReverseVideo(std::string inputPath, std::string outputPath);
    void describeInput();
    // Sets up and starts the export's thread; false (with the error set) when it cannot start.
    bool startExport(const CompletionHandler& completion, ProgressHandler progress);
    void startFailure(const std::string& message);
    void runExport(const std::string& intermediatePath, const CompletionHandler& completion,
                   const std::shared_ptr<ProgressHandler>& progress);
    void reportProgress(const std::shared_ptr<ProgressHandler>& progress, double value) const;
    void setError(const std::string& message);

    const std::string mInputPath;
    const std::string mOutputPath;
    double mDuration = 1;
    bool mOutputSet = false;
    std::string mInputProblem;    // why the input could not be looked at, not the file's doing
    bool mOutputIsInput = false;  // both paths name one file, which is then left alone
    bool mHasVideo = false;
    int mVideoWidth = 0;  // the first video track's stored size
    int mVideoHeight = 0;
    bool mHasAudio = false;

    std::mutex mJobMutex;  // guards mWorker and mAudioWorker
    std::thread mWorker;
    std::thread mAudioWorker;
    std::atomic<bool> mCancelled{false};
    std::atomic<int> mStatus{kStatusUnknown};
    mutable std::mutex mErrorMutex;
    std::optional<ZEError> mError;
};
