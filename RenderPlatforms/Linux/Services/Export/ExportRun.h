// One export of a template to a movie file: the frame loop runs on the caller's render thread
// (the thread that owns the GL context), which draws each frame of the range and pulls its block
// of mixed audio into a small bounded queue; an encoder thread takes them in order and appends
// picture and sound to a MovieWriter (H.264 + AAC 44100 Hz stereo). The file starts at time 0
// with the range's first frame, and its audio starts at the range's start.
//
// The file appears only when it is complete: it is written under a private name beside the
// output and moved there after the writer finished, unless the export was cancelled first. A
// failed or cancelled export writes and replaces nothing; an older file at the output stays.
// Without an output path the file goes to a new unique name in the process's private temporary
// folder, so two exports never share a file.
//
// Outcomes: exactly one of finished, failed (the first failure: the writer failing to start, to
// take a frame or a block, or to finish, a frame failing to draw, or either thread running out of
// memory or meeting an exception) and cancelled ends every started run; in every case both
// threads let go of the run, so wait() returns. Listener calls come from the render or the encoder
// thread; the caller forwards them where its clients want them.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "RenderPlatforms/Linux/Services/Export/ExportFrame.h"
#include "RenderPlatforms/Linux/Services/Export/ExportFrameSource.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

namespace Tolvane::Core {

class RenderThread;

struct ExportJob {
    // Where the finished file goes; empty: a new file in the private temporary folder.
    std::string outputPath;
    int width = 0;  // even
    int height = 0;
    double frameRate = 30;
    int64_t videoBitRate = 0;
    int64_t firstFrame = 0;  // template frames [firstFrame, endFrame)
    int64_t endFrame = 0;
    double audioStartSeconds = 0;
    int audioBlockFrames = 0;  // samples per channel per frame
};

struct ExportListener {
    std::function<void(double fraction)> progress;  // after each frame is written
    std::function<void(const std::string& path)> finished;
    std::function<void(const std::string& message)> failed;
};

class ExportRun {
public:
    enum class State { Idle, Running, Finished, Failed, Cancelled };

    // Frames in flight between the render and the encoder thread.
    static constexpr int kQueueSlots = 3;

    ExportRun() = default;
    ~ExportRun();  // cancels a running export and waits for it
    ExportRun(const ExportRun&) = delete;
    ExportRun& operator=(const ExportRun&) = delete;

    // Starts the export: the frame loop is queued on renderThread, the encoder thread started.
    // False, with a log line, while a run is going on or for an unusable job. The source and the
    // render thread must outlive the run (wait() or the destructor).
    bool start(RenderThread& renderThread, ExportFrameSource& source, const ExportJob& job,
               ExportListener listener);
    // Stops a running export after the frame being drawn; nothing is written. True when this
    // call stopped it (the caller reports the cancellation), false when no run was going on.
    bool cancel();
    // Blocks until the started run's threads are done with it (not from the render thread).
    void wait();

    State state() const;
    bool running() const { return state() == State::Running; }
    // The file of a finished run.
    const std::string& outputPath() const { return mOutputPath; }

    // Tests: the writer fails on taking this frame of the run (0 the first), or at finish when
    // it equals the frame count.
    void failWriterAtForTesting(int64_t index) { mFailWriterAt = index; }

private:
    void renderLoop();
    // Render thread: draws from `frame` on, leaving it at the frame being drawn when it stops.
    void drawFrames(int64_t& frame);
    void encodeLoop();
    // Encoder thread: writes the frames as they come, counting them in `written`; true when the
    // file is complete and in place.
    bool encodeFrames(int64_t& written);
    // Moves from Running to `state`; false when the run had already ended.
    bool end(State state);
    // Ends a running run as failed and tells the listener (nothing once the run has ended).
    // The state changes first, with no allocation: a log line or a listener call that cannot be
    // had for want of memory does not keep it from changing.
    void fail(const std::string& message);
    // fail() with the text compose() builds; when building it runs out of memory, with
    // `fixed` (a text made while memory was there) in its place.
    template <typename Compose>
    void failWith(const std::string& fixed, Compose&& compose);
    // The failure's log line and listener call, for a run already ended as failed.
    void tellFailure(const std::string& message);
    template <typename Compose>
    void tellFailureWith(const std::string& fixed, Compose&& compose);
    bool finishFile(int64_t frames);

    ExportJob mJob;
    ExportListener mListener;
    ExportFrameSource* mSource = nullptr;
    std::unique_ptr<ExportFrameQueue> mQueue;
    std::unique_ptr<MovieWriter> mWriter;
    StagedFile mStaged;
    std::string mOutputPath;
    std::string mTemporaryOutput;  // a placeholder made for a run without an output path
    std::thread mEncoder;
    std::mutex mRenderDoneMutex;
    std::condition_variable mRenderDoneChanged;
    bool mRenderDone = true;
    mutable std::mutex mStateMutex;
    State mState = State::Idle;
    int64_t mFailWriterAt = -1;
};

}  // namespace Tolvane::Core
