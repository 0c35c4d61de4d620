#include "RenderPlatforms/Linux/Services/Export/ExportRun.h"

#include <unistd.h>

#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/AllocationFailure.h"
#include "Render/Foundation/ThreadStart.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderThread.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"

namespace Tolvane::Core {

namespace {

constexpr int kAudioRate = 44100;
// What a failure says when its own text cannot be built: that is for want of memory. Made when
// the library is loaded, so that handing one on allocates nothing.
const std::string kDrawFailed = "cannot draw a frame: out of memory";
const std::string kWriteFailed = "cannot write a frame: out of memory";

}  // namespace

template <typename Compose>
void ExportRun::tellFailureWith(const std::string& fixed, Compose&& compose) {
    std::string message;
    bool composed = false;
    try {
        message = compose();
        composed = true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    tellFailure(composed ? message : fixed);
}

template <typename Compose>
void ExportRun::failWith(const std::string& fixed, Compose&& compose) {
    if (!end(State::Failed)) return;
    if (mQueue) mQueue->stop();
    tellFailureWith(fixed, std::forward<Compose>(compose));
}

ExportRun::~ExportRun() {
    cancel();
    wait();
}

bool ExportRun::start(RenderThread& renderThread, ExportFrameSource& source, const ExportJob& job,
                      ExportListener listener) {
    if (running()) {
        ZELogError("TLTemplateRender: an export is already running");
        return false;
    }
    if (job.width < 2 || job.height < 2 || !(job.frameRate > 0) || job.endFrame <= job.firstFrame ||
        job.firstFrame < 0 || job.audioBlockFrames < 0 ||
        job.endFrame - job.firstFrame > WorkLimits::kMaxFrames) {
        ZELogError("TLTemplateRender: nothing to export (%dx%d, %.3f fps, frames %lld to %lld)",
                   job.width, job.height, job.frameRate, static_cast<long long>(job.firstFrame),
                   static_cast<long long>(job.endFrame));
        return false;
    }
    wait();  // a previous run's threads are done with everything before it is replaced
    mJob = job;
    mListener = std::move(listener);
    mSource = &source;
    mQueue = std::make_unique<ExportFrameQueue>(kQueueSlots);
    mWriter.reset();
    mOutputPath = job.outputPath;
    mTemporaryOutput.clear();
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mState = State::Running;
    }
    {
        std::lock_guard<std::mutex> lock(mRenderDoneMutex);
        mRenderDone = false;
    }
    // The render loop is queued before the encoder starts: an encoder that fails at once has
    // its listener queue work behind it (the release of the frame source) on the same thread,
    // which must not run before the loop that reads the source.
    renderThread.async([this] { renderLoop(); }, false);
    std::string why;
    if (!StartThread(
            mEncoder, "encoder", [this] { encodeLoop(); }, &why)) {
        // The run fails at once: the frame loop queued above finds it ended and lets go.
        fail(ResourceShortage::threadRefusal(why));
    }
    return true;
}

bool ExportRun::cancel() {
    if (!end(State::Cancelled)) return false;
    ZELogInfo("TLTemplateRender: export cancelled");
    if (mQueue) mQueue->stop();
    return true;
}

void ExportRun::wait() {
    {
        std::unique_lock<std::mutex> lock(mRenderDoneMutex);
        mRenderDoneChanged.wait(lock, [this] { return mRenderDone; });
    }
    if (mEncoder.joinable()) mEncoder.join();
}

ExportRun::State ExportRun::state() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mState;
}

bool ExportRun::end(State state) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (mState != State::Running) return false;
    mState = state;
    return true;
}

void ExportRun::fail(const std::string& message) {
    if (!end(State::Failed)) return;
    if (mQueue) mQueue->stop();
    tellFailure(message);
}

void ExportRun::tellFailure(const std::string& message) {
    try {
        ZELogError("TLTemplateRender: %s", message.c_str());
        if (mListener.failed) mListener.failed(message);
    } catch (const std::bad_alloc&) {
        // Nothing more can be said; the run has ended as failed all the same, and state() and
        // a caller that finds no report after wait() tell so.
    }
}

void ExportRun::renderLoop() {
    // However the loop ends (its last frame, a cancel, a failure, an exception), the encoder and
    // wait() are let go: closing the queue and marking the loop done allocate nothing, so they
    // happen even when memory has run out.
    struct LoopEnd {
        ExportRun& run;
        ~LoopEnd() {
            run.mQueue->close();
            std::lock_guard<std::mutex> lock(run.mRenderDoneMutex);
            run.mRenderDone = true;
            run.mRenderDoneChanged.notify_all();
        }
    } loopEnd{*this};
    int64_t frame = mJob.firstFrame;
    std::string why;
    // A frame that runs out of memory or throws ends the export like one that fails to draw.
    if (!RunCatchingFailure([this, &frame] { drawFrames(frame); }, why)) {
        failWith(kDrawFailed, [&frame, &why] {
            return "cannot draw frame " + std::to_string(frame) + ": " + why;
        });
    }
}

void ExportRun::drawFrames(int64_t& frame) {
    const int block = mJob.audioBlockFrames;
    mSource->startAudio(mJob.audioStartSeconds, block);
    for (; frame < mJob.endFrame && running(); ++frame) {
        ExportFrame* slot = mQueue->acquire();
        if (slot == nullptr) break;
        slot->frame = frame;
        slot->finish.pending = false;
        if (!mSource->renderFrame(frame, slot->pixels, slot->finish)) {
            failWith(kDrawFailed, [this, frame] {
                const std::string why = mSource->failure();
                return "cannot draw frame " + std::to_string(frame) +
                       (why.empty() ? "" : ": " + why);
            });
            break;
        }
        slot->audioFrames = 0;
        if (block > 0) {
            slot->audio.resize(static_cast<size_t>(block) * 2);  // sized once per slot
            mSource->pullAudio(slot->audio.data(), block);
            slot->audioFrames = block;
        }
        mQueue->publish();
    }
}

void ExportRun::encodeLoop() {
    int64_t written = 0;
    std::string why;
    bool complete = false;
    // An encoder that runs out of memory or throws fails the export; the queue it stops lets the
    // render loop go at its next frame.
    if (!RunCatchingFailure([this, &written, &complete] { complete = encodeFrames(written); },
                            why)) {
        failWith(kWriteFailed, [this, &written, &why] {
            return "cannot write frame " + std::to_string(mJob.firstFrame + written) + ": " + why;
        });
    }
    if (!complete) {
        if (mWriter) mWriter->cancel();
        mStaged.discard();
        if (!mTemporaryOutput.empty()) unlink(mTemporaryOutput.c_str());
    }
    mWriter.reset();
}

bool ExportRun::encodeFrames(int64_t& written) {
    const int64_t total = mJob.endFrame - mJob.firstFrame;
    std::string destination = mJob.outputPath;
    if (destination.empty()) {
        mTemporaryOutput = TempDirectory::createUniqueFile("export-", ".mp4");
        destination = mTemporaryOutput;
        mOutputPath = destination;
    }
    MovieWriterSettings settings;
    // A .mov name gets a QuickTime file, .m4v an M4V; anything else MP4.
    settings.container = MovieWriterSettings::containerForPath(destination);
    settings.width = mJob.width;
    settings.height = mJob.height;
    settings.frameRate = mJob.frameRate;
    settings.videoBitRate = mJob.videoBitRate;
    settings.audio = true;
    mWriter = std::make_unique<MovieWriter>();
    if (destination.empty() || !mStaged.begin(destination)) {
        fail("cannot write " +
             (destination.empty() ? std::string("a temporary file") : destination));
        return false;
    }
    if (!mWriter->open(mStaged.stagingPath(), settings)) {
        fail("cannot start the movie writer: " + mWriter->errorMessage());
        return false;
    }

    // Frame n of the file is shown from n / fps; audio follows sample by sample from 0.
    const int32_t timescale = static_cast<int32_t>(std::llround(mJob.frameRate * 1000.0));
    int64_t samples = 0;
    std::vector<uint8_t> scratchRow;
    for (;;) {
        ExportFrame* frame = mQueue->take();
        if (frame == nullptr) break;
        frame->finish.apply(frame->pixels, scratchRow);
        const MediaTime pts(written * 1000, timescale);
        if (written == mFailWriterAt || !mWriter->appendVideoFrame(frame->pixels, pts)) {
            fail("Error appending pixel mBuffer at frame " + std::to_string(frame->frame) + ": " +
                 mWriter->errorMessage());
            return false;
        }
        if (frame->audioFrames > 0 && !mWriter->appendAudio(frame->audio.data(), frame->audioFrames,
                                                            MediaTime(samples, kAudioRate))) {
            fail("Error appending SampleBuffer at frame " + std::to_string(frame->frame) + ": " +
                 mWriter->errorMessage());
            return false;
        }
        samples += frame->audioFrames;
        mQueue->release();
        ++written;
        if (mListener.progress && running()) {
            mListener.progress(static_cast<double>(written) / static_cast<double>(total));
        }
    }
    return written == total && finishFile(total);
}

bool ExportRun::finishFile(int64_t frames) {
    if (!running()) return false;
    const int32_t timescale = static_cast<int32_t>(std::llround(mJob.frameRate * 1000.0));
    if (mFailWriterAt == frames || !mWriter->finish(MediaTime(frames * 1000, timescale))) {
        fail("the movie writer failed to finish: " + mWriter->errorMessage());
        return false;
    }
    // The move and the end state are one step under the state lock, so a cancel either comes
    // before it (nothing is moved) or finds the run finished.
    std::unique_lock<std::mutex> lock(mStateMutex);
    if (mState != State::Running) return false;
    if (!mStaged.commit()) {
        mState = State::Failed;
        lock.unlock();
        tellFailureWith(kWriteFailed, [this] {
            return "cannot move the finished file to " + mStaged.destination();
        });
        return false;
    }
    mState = State::Finished;
    lock.unlock();
    ZELogInfo("TLTemplateRender: wrote %s", mOutputPath.c_str());
    if (mListener.finished) mListener.finished(mOutputPath);
    return true;
}

}  // namespace Tolvane::Core
