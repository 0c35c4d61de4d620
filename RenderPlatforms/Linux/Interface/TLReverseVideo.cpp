#include "tolvane/TLReverseVideo.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/ThreadStart.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/MediaInfo.h"
#include "RenderPlatforms/Linux/Services/Media/MediaProbe.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseFirstPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseSecondPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"
#include "RenderPlatforms/Linux/Services/Reverse/SoundTrackExtractor.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLCommon.h"

using namespace Tolvane::Core;

namespace {
// Shares of the progress of the two passes.
constexpr double kFirstPassShare = 0.8;
constexpr double kSecondPassShare = 0.2;
// Interface log level of the tool's notes (debug).
constexpr int kNoteLevel = 2;
}  // namespace

std::unique_ptr<TLReverseVideo> TLReverseVideo::create(const std::string& inputPath,
                                                       const std::string& outputPath) {
    if (inputPath.empty() || outputPath.empty()) return nullptr;
    std::unique_ptr<TLReverseVideo> tool(new TLReverseVideo(inputPath, outputPath));
    tool->describeInput();
    return tool;
}

TLReverseVideo::TLReverseVideo(std::string inputPath, std::string outputPath)
    : mInputPath(std::move(inputPath)), mOutputPath(std::move(outputPath)) {}

TLReverseVideo::~TLReverseVideo() {
    std::lock_guard<std::mutex> lock(mJobMutex);
    mCancelled = true;
    if (mWorker.joinable()) mWorker.join();
    if (mAudioWorker.joinable()) mAudioWorker.join();
}

void TLReverseVideo::accessAudioFromVideo(AudioHandler handler) {
    if (!handler) return;
    std::lock_guard<std::mutex> lock(mJobMutex);
    if (mAudioWorker.joinable()) mAudioWorker.join();
    const std::string path = TempDirectory::createUniqueFile("audio_track", ".mp4");
    const std::string input = mInputPath;
    const bool started = StartThread(mAudioWorker, "reverse sound", [input, path, handler] {
        pthread_setname_np(pthread_self(), "tl.reverse.aud");
        std::string error = path.empty() ? "cannot make a file in the temporary folder" : "";
        const bool ok = !path.empty() && SoundTrackExtractor::write(input, path, error);
        if (!ok) {
            ZELogError("Reverse: the sound of %s was not written: %s", input.c_str(),
                       error.c_str());
            if (!path.empty()) unlink(path.c_str());
        }
        MainQueue::shared().async([handler, path, ok] { handler(path, ok); });
    });
    // Without its thread the sound is not written: the handler hears so as it would.
    if (!started) {
        if (!path.empty()) unlink(path.c_str());
        MainQueue::shared().async([handler] { handler(std::string(), false); });
    }
}

void TLReverseVideo::describeInput() {
    MediaInfo info;
    MediaProbe probe;
    const bool readable = probe.probe(mInputPath, info);
    const double duration = readable ? info.duration : 0;
    if (!(duration > 0)) {
        // No output is set: the export then ends at once with kOutputNotSetMessage, or with why
        // the input could not be looked at when that was not the file's doing.
        mDuration = 1;
        mInputProblem = probe.failure();
        TLCommon::printLog("video duration error", kNoteLevel);
        return;
    }
    mDuration = duration;
    mHasVideo = info.hasVideo;
    mHasAudio = info.hasAudio;
    mOutputSet = true;
    mVideoWidth = info.width;
    mVideoHeight = info.height;
    // The finished file replaces the output; it must never replace the input itself. A file
    // already at the output stays until then: the movie writer stages the new one beside it.
    struct stat in {
    }, out{};
    mOutputIsInput = stat(mInputPath.c_str(), &in) == 0 && stat(mOutputPath.c_str(), &out) == 0 &&
                     in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

int TLReverseVideo::status() const { return mStatus.load(); }

std::optional<ZEError> TLReverseVideo::error() const {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    return mError;
}

void TLReverseVideo::setError(const std::string& message) {
    std::lock_guard<std::mutex> lock(mErrorMutex);
    mError = ZEError::withMessage(ZEError::kCodeWriting, message);
}

void TLReverseVideo::startFailure(const std::string& message) {
    ZELogError("Reverse: %s", message.c_str());
    setError(message);
    mStatus = kStatusFailed;
}

void TLReverseVideo::cancelExport() {
    std::lock_guard<std::mutex> lock(mJobMutex);
    if (mWorker.joinable()) mCancelled = true;
}

void TLReverseVideo::exportAsynchronously(CompletionHandler completion, ProgressHandler progress) {
    if (!completion) return;
    // The completion of an export that cannot start runs after the lock is released, so that
    // it may call back into the tool.
    if (!startExport(completion, std::move(progress))) completion();
}

bool TLReverseVideo::startExport(const CompletionHandler& completion, ProgressHandler progress) {
    std::lock_guard<std::mutex> lock(mJobMutex);
    if (mWorker.joinable()) {
        // One export per object: the running one is cancelled (its completion still runs).
        mCancelled = true;
        mWorker.join();
    }
    mCancelled = false;
    {
        std::lock_guard<std::mutex> errorLock(mErrorMutex);
        mError.reset();
    }
    if (!mOutputSet) {
        startFailure(mInputProblem.empty() ? std::string(kOutputNotSetMessage) : mInputProblem);
        return false;
    }
    if (mOutputIsInput) {
        startFailure("the output " + mOutputPath + " is the input itself");
        return false;
    }
    if (!mHasVideo) {
        startFailure("no video track in " + mInputPath);
        return false;
    }
    // The frames are written at the input's size, which must fit a video.
    const std::string tooLarge =
        WorkLimits::sizeProblem(PictureKind::kVideo, mVideoWidth, mVideoHeight);
    if (!tooLarge.empty()) {
        startFailure(mInputPath + ": " + tooLarge);
        return false;
    }
    {
        StagedFile probe;  // the output's folder must take a file
        if (!probe.begin(mOutputPath)) {
            startFailure("cannot write " + mOutputPath);
            return false;
        }
    }
    const std::string intermediate = TempDirectory::createUniqueFile("temp_video", ".mp4");
    if (intermediate.empty()) {
        startFailure("cannot make the intermediate file in the temporary folder");
        return false;
    }
    auto progressHandler =
        progress ? std::make_shared<ProgressHandler>(std::move(progress)) : nullptr;
    mStatus = kStatusExporting;
    std::string why;
    if (!StartThread(
            mWorker, "reverse export",
            [this, intermediate, completion, progressHandler] {
                runExport(intermediate, completion, progressHandler);
            },
            &why)) {
        unlink(intermediate.c_str());
        startFailure(ResourceShortage::threadRefusal(why));
        return false;
    }
    return true;
}

void TLReverseVideo::reportProgress(const std::shared_ptr<ProgressHandler>& progress,
                                    double value) const {
    if (!progress) return;
    const float clamped = static_cast<float>(std::clamp(value, 0.0, 1.0));
    MainQueue::shared().async([progress, clamped] { (*progress)(clamped); });
}

void TLReverseVideo::runExport(const std::string& intermediatePath,
                               const CompletionHandler& completion,
                               const std::shared_ptr<ProgressHandler>& progress) {
    pthread_setname_np(pthread_self(), "VideoEncoderIn");

    // The sound is decoded while the first pass runs and handed over once its thread has ended.
    ReversedSound sound;
    std::atomic<bool> stopSound{false};
    std::thread soundThread;
    bool soundRead = false;
    // Without a thread of its own the sound is read here, after the first pass (a failure to
    // read it leaves the output without sound, as below).
    bool soundLater = false;
    if (mHasAudio) {
        soundLater = !StartThread(soundThread, "reverse sound", [&] {
            pthread_setname_np(pthread_self(), "tl.reverse.snd");
            soundRead = sound.read(mInputPath, stopSound, mDuration);
        });
    }

    ReverseIntermediate clip;
    ReverseFirstPass first(mCancelled);
    ReversePassOutcome outcome = first.run(
        mInputPath, intermediatePath,
        [&](double seconds) { reportProgress(progress, kFirstPassShare * seconds / mDuration); },
        clip);
    std::string failure = first.error();
    if (outcome != ReversePassOutcome::Done) stopSound = true;
    if (soundThread.joinable()) soundThread.join();
    if (soundLater && outcome == ReversePassOutcome::Done)
        soundRead = sound.read(mInputPath, stopSound, mDuration);
    if (mHasAudio && !soundRead && outcome == ReversePassOutcome::Done) {
        ZELogWarn("Reverse: %s; the output has no sound", sound.error().c_str());
        sound.clear();
    }

    if (outcome == ReversePassOutcome::Done) {
        ReverseSecondPass second(mCancelled);
        outcome = second.run(clip, sound, mOutputPath, [&](double seconds) {
            reportProgress(progress, kFirstPassShare + kSecondPassShare * seconds / mDuration);
        });
        failure = second.error();
    }
    unlink(intermediatePath.c_str());

    switch (outcome) {
        case ReversePassOutcome::Done:
            reportProgress(progress, 1.0);
            mStatus = kStatusCompleted;
            break;
        // The movie writer removed its staging file: an older file at the output is kept.
        case ReversePassOutcome::Failed:
            setError(failure);
            mStatus = kStatusFailed;
            break;
        case ReversePassOutcome::Cancelled:
            mStatus = kStatusCancelled;
            break;
    }
    MainQueue::shared().async(completion);
}
