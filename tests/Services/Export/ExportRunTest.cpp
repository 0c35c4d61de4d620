// The export run on a stand-in template whose frame k is a solid colour coding k and whose sound
// is a constant level per block: what reaches the file, in which order, and what the listener
// hears when the run finishes, fails or is cancelled.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Tree/Compositions/RenderThread.h"
#include "RenderPlatforms/Linux/Services/Export/ExportRun.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/MediaTestSupport.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;
using MediaTest::fileExists;
using MediaTest::folderEntries;

namespace {

// Both sizes are even, as yuv420p needs because it halves its colour planes each way, and both are
// multiples of 16, so H.264 macroblocks cover the picture exactly.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Test double that records what the run asks of it and can be told to fail. The hooks and failAt
// are set before start(); the recorded fields are read without a lock, so tests look at them only
// after wait() has returned.
class ColourSource : public ExportFrameSource {
public:
    void startAudio(double seconds, int blockFrames) override {
        audioStart = seconds;
        block = blockFrames;
    }
    // Throws if failureText does, which is how a test makes memory run out while the reason for a
    // failed frame is being fetched.
    std::string failure() const override { return failureText ? failureText() : std::string(); }
    // The frame number is stored before the hook and the failAt check, so a frame that throws or
    // is refused still appears in frames. The hook runs inside the render call, so an exception
    // from it leaves through renderFrame.
    bool renderFrame(int64_t frame, PixelBuffer& pixels, FrameFinish&) override {
        frames.push_back(frame);
        if (onFrame) onFrame(frame);
        if (frame == failAt) return false;
        if (!pixels.allocate(kWidth, kHeight, PixelFormat::BGRA)) return false;
        // The colour is the only trace of the frame number in the file; decodedFrames() turns it
        // back into a number after encoding and decoding.
        const MediaTest::Bgr c = MediaTest::frameColour(static_cast<int>(frame));
        pixels.fill(uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255);
        return true;
    }
    // The hook comes first, so when it throws the buffer has not been touched.
    void pullAudio(float* interleaved, int count) override {
        if (onAudio) onAudio();
        // count is in stereo frames, two floats each: a block of 1470 frames fills 2940 floats.
        for (int i = 0; i < count * 2; ++i) interleaved[i] = 0.25f;
    }

    // The -1 values here and below are ones no job in these tests uses, so a startAudio() that was
    // never called shows up, and failAt matches no frame unless a test sets it.
    double audioStart = -1;
    int block = -1;
    std::vector<int64_t> frames;
    int64_t failAt = -1;
    std::function<void(int64_t)> onFrame;
    std::function<void()> onAudio;
    std::function<std::string()> failureText;
};

// Collects the listener's calls. The mutex covers the appends made while a run is going; tests
// read the vectors without it once wait() has returned.
struct Heard {
    std::mutex mutex;
    std::vector<double> progress;
    std::vector<std::string> finished;
    std::vector<std::string> failed;
    int ends() { return int(finished.size() + failed.size()); }
};

// The listener keeps a reference to heard, which must outlive the run, but its own copy of
// onProgress.
ExportListener listenerFor(Heard& heard, std::function<void(double)> onProgress = {}) {
    ExportListener listener;
    listener.progress = [&heard, onProgress](double f) {
        {
            std::lock_guard<std::mutex> lock(heard.mutex);
            heard.progress.push_back(f);
        }
        // Called after the lock's scope has closed, because the hook may cancel the run or throw
        // and the mutex is not recursive. The value is already recorded by then.
        if (onProgress) onProgress(f);
    };
    listener.finished = [&heard](const std::string& path) {
        std::lock_guard<std::mutex> lock(heard.mutex);
        heard.finished.push_back(path);
    };
    listener.failed = [&heard](const std::string& message) {
        std::lock_guard<std::mutex> lock(heard.mutex);
        heard.failed.push_back(message);
    };
    return listener;
}

// The range is half open: first 0 and end 3 export frames 0, 1 and 2, and equal numbers mean
// nothing to export.
ExportJob jobFor(const std::string& output, int64_t first, int64_t end) {
    ExportJob job;
    job.outputPath = output;
    job.width = kWidth;
    job.height = kHeight;
    job.frameRate = 30;
    job.firstFrame = first;
    job.endFrame = end;
    // Dividing by 30.0 keeps the fraction: frame 15 gives 0.5 s, where integer division would give
    // 0.
    job.audioStartSeconds = first / 30.0;
    // One video frame's worth of sound: 44100 / 30 = 1470.
    job.audioBlockFrames = 1470;
    return job;
}

// The frame numbers the decoded pictures code, in order.
std::vector<int> decodedFrames(const std::string& path) {
    std::vector<int> numbers;
    VideoReader reader;
    // A file that cannot be opened gives an empty list, so the caller's comparison fails instead
    // of the helper.
    if (!reader.open(path)) return numbers;
    SampleBuffer sample;
    while (reader.readNextFrame(sample)) numbers.push_back(MediaTest::frameNumberOf(sample.pixels));
    return numbers;
}

std::string readAll(const std::string& path) {
    const std::vector<uint8_t> bytes = MediaTest::readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets a fresh fixture, so folder listings start out empty. Tests hold their ExportRun
// as a local, which is destroyed before mThread and the folder.
class ExportRunTest : public ::testing::Test {
protected:
    TolvaneTest::ScratchFolder mScratch{"export-run"};
    RenderThread mThread;
    std::string out() const { return mScratch.path() + "/out.mp4"; }
};

}  // namespace

TEST_F(ExportRunTest, ThreeFramesWithSoundProgressAndOneFinish) {
    ColourSource source;
    Heard heard;
    // Declared after source and heard so that it is destroyed before them, since the run calls
    // into both.
    ExportRun run;
    ASSERT_TRUE(run.start(mThread, source, jobFor(out(), 0, 3), listenerFor(heard)));
    run.wait();
    EXPECT_EQ(run.state(), ExportRun::State::Finished);
    // Compared exactly, so each value has to be the same double as frames done divided by frames
    // in all.
    EXPECT_EQ(heard.progress, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
    ASSERT_EQ(heard.finished, std::vector<std::string>{out()});
    EXPECT_TRUE(heard.failed.empty());
    EXPECT_EQ(source.frames, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(decodedFrames(out()), (std::vector<int>{0, 1, 2}));

    // The listing also shows that no working file is left beside the output.
    EXPECT_EQ(folderEntries(mScratch.path()), std::vector<std::string>{"out.mp4"});
}

// Frames 15 to 44 (0.5 s for 1 s at 30 fps): the file starts with frame 15 at time 0 and the
// audio is read from 0.5 s.
TEST_F(ExportRunTest, RangeStartsTheFileWithItsFirstFrame) {
    ColourSource source;
    Heard heard;
    ExportRun run;
    ASSERT_TRUE(run.start(mThread, source, jobFor(out(), 15, 45), listenerFor(heard)));
    run.wait();
    ASSERT_EQ(heard.finished.size(), 1u);
    EXPECT_DOUBLE_EQ(source.audioStart, 0.5);
    EXPECT_EQ(source.block, 1470);
    std::vector<int> expected;
    for (int k = 15; k < 45; ++k) expected.push_back(k);
    EXPECT_EQ(decodedFrames(out()), expected);
    VideoReader reader;
    ASSERT_TRUE(reader.open(out()));
    SampleBuffer first;
    ASSERT_TRUE(reader.readNextFrame(first));
    // Times in the file count from the start of the range, so frame 15 is at 0 s and not at 0.5 s.
    EXPECT_NEAR(first.pts.seconds(), 0.0, 1e-6);
    // Progress is measured over the range as well: one of 30 frames, not 16 of 45.
    EXPECT_EQ(heard.progress.front(), 1.0 / 30);
    EXPECT_EQ(heard.progress.back(), 1.0);
    JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(out(), probe));
    // The checks sit inside the loop and would be skipped for a stream that is absent, so these
    // flags make sure both kinds were seen.
    bool video = false, audio = false;
    for (const auto& stream : probe["streams"].GetArray()) {
        const std::string type = stream["codec_type"].GetString();
        if (type == "video") {
            video = true;
            EXPECT_STREQ(stream["codec_name"].GetString(), "h264");
            EXPECT_STREQ(stream["pix_fmt"].GetString(), "yuv420p");
            EXPECT_EQ(stream["width"].GetInt(), kWidth);
            EXPECT_EQ(stream["height"].GetInt(), kHeight);
            EXPECT_STREQ(stream["avg_frame_rate"].GetString(), "30/1");
            // ffprobe gives this count as a string, and it comes from reading the frames rather
            // than from the container's header.
            EXPECT_STREQ(stream["nb_read_frames"].GetString(), "30");
            EXPECT_NEAR(std::stod(stream["duration"].GetString()), 1.0, 1e-6);
        } else if (type == "audio") {
            audio = true;
            EXPECT_STREQ(stream["codec_name"].GetString(), "aac");
            EXPECT_STREQ(stream["sample_rate"].GetString(), "44100");
            EXPECT_EQ(stream["channels"].GetInt(), 2);
            // As long as the video within one AAC frame.
            EXPECT_NEAR(std::stod(stream["duration"].GetString()), 1.0, 1024.0 / 44100);
        }
    }
    EXPECT_TRUE(video && audio);
}

namespace {

// Each value selects one branch of the switch in the test below, which sets up the hook or setting
// that causes that trouble.
enum class Trouble {
    CancelMidway,
    CancelAfterLastFrame,
    WriterFailsAtFrame,
    WriterFailsAtFinish,
    FrameFailsToDraw,
    FrameRunsOutOfMemory,
    FrameThrows,
    SoundRunsOutOfMemory,
    EncoderRunsOutOfMemory,
    FailureTextCannotBeBuilt,
};

// For cancelled cases says is left empty and is not looked at, because a cancel reports no
// failure.
struct TroubleCase {
    const char* name;
    Trouble trouble;
    bool cancelled;    // else failed
    const char* says;  // the start of the failure's message
};

}  // namespace

// Each way an export can end badly leaves the older file at the output untouched, no stray
// file beside it, and exactly one outcome, which names the frame and why; both threads let go of
// the run (wait returns). An exception on the render thread (a frame or its sound running out of
// memory, or anything else thrown) or on the encoder thread fails the export like any failure.
TEST_F(ExportRunTest, CancelAndFailuresWriteNothingAndKeepTheOlderFile) {
    const TroubleCase cases[] = {
        {"cancel midway", Trouble::CancelMidway, true, ""},
        {"cancel after the last frame", Trouble::CancelAfterLastFrame, true, ""},
        {"writer fails at a frame", Trouble::WriterFailsAtFrame, false,
         "Error appending pixel mBuffer at frame 3: "},
        {"writer fails at finish", Trouble::WriterFailsAtFinish, false,
         "the movie writer failed to finish"},
        {"frame fails to draw", Trouble::FrameFailsToDraw, false, "cannot draw frame 5"},
        {"frame runs out of memory", Trouble::FrameRunsOutOfMemory, false,
         "cannot draw frame 5: out of memory"},
        {"frame throws", Trouble::FrameThrows, false, "cannot draw frame 5: no such glyph"},
        {"sound runs out of memory", Trouble::SoundRunsOutOfMemory, false,
         "cannot draw frame 6: out of memory"},
        {"encoder runs out of memory", Trouble::EncoderRunsOutOfMemory, false,
         "cannot write frame 3: out of memory"},
        // Memory runs out as the failure's text is built: a fixed text says so.
        {"failure text cannot be built", Trouble::FailureTextCannotBeBuilt, false,
         "cannot draw a frame: out of memory"},
    };
    for (const TroubleCase& c : cases) {
        // Written anew for each case, so a case that damaged the file cannot affect the next. The
        // length 5 leaves out the literal's terminating zero.
        MediaTest::writeFileBytes(out(), reinterpret_cast<const uint8_t*>("older"), 5);
        ColourSource source;
        Heard heard;
        ExportRun run;
        // Counts only the cancel() calls that were accepted. It is atomic because the hooks run on
        // the run's threads.
        std::atomic<int> cancels{0};
        std::function<void(double)> onProgress;
        switch (c.trouble) {
            case Trouble::CancelMidway:
                // Cancels from inside the drawing of frame 4 of 10, then lets that frame be drawn
                // normally, so the run has to notice the cancel by itself.
                source.onFrame = [&](int64_t frame) {
                    if (frame == 4 && run.cancel()) ++cancels;
                };
                break;
            case Trouble::CancelAfterLastFrame:
                // The value 1.0 arrives once all ten frames are done but before the output is
                // replaced, so a cancel is still accepted here and the older file stays.
                onProgress = [&](double f) {
                    if (f == 1.0 && run.cancel()) ++cancels;
                };
                break;
            case Trouble::WriterFailsAtFrame:
                run.failWriterAtForTesting(3);
                break;
            case Trouble::WriterFailsAtFinish:
                // Frames run from 0 to 9, so 10 matches none of them and the failure falls on the
                // finishing step.
                run.failWriterAtForTesting(10);
                break;
            case Trouble::FrameFailsToDraw:
                source.failAt = 5;
                break;
            case Trouble::FrameRunsOutOfMemory:
                source.onFrame = [](int64_t frame) {
                    if (frame == 5) throw std::bad_alloc();
                };
                break;
            case Trouble::FrameThrows:
                source.onFrame = [](int64_t frame) {
                    if (frame == 5) throw std::runtime_error("no such glyph");
                };
                break;
            case Trouble::SoundRunsOutOfMemory:
                // The count goes up after the comparison, so calls 0 to 5 pass and the seventh
                // throws. With one block pulled per frame that is frame 6, the number in the
                // expected message. The lambda is mutable to keep its own count.
                source.onAudio = [blocks = 0]() mutable {
                    if (blocks++ == 6) throw std::bad_alloc();
                };
                break;
            case Trouble::EncoderRunsOutOfMemory:
                // Progress is reported on the encoder thread, so throwing here makes that thread
                // fail. The exact match works because 3.0 / 10 is the same double as 0.3; adding
                // 0.1 three times would give 0.30000000000000004 and never match.
                onProgress = [](double f) {
                    if (f == 0.3) throw std::bad_alloc();
                };
                break;
            case Trouble::FailureTextCannotBeBuilt:
                source.failAt = 5;
                // The return type is spelled out because a body that only throws would be deduced
                // as void, which does not fit failureText.
                source.failureText = []() -> std::string { throw std::bad_alloc(); };
                break;
        }
        ASSERT_TRUE(
            run.start(mThread, source, jobFor(out(), 0, 10), listenerFor(heard, onProgress)))
            << c.name;
        run.wait();
        EXPECT_EQ(readAll(out()), "older") << c.name;
        EXPECT_EQ(folderEntries(mScratch.path()), std::vector<std::string>{"out.mp4"}) << c.name;
        EXPECT_TRUE(heard.finished.empty()) << c.name;
        // A cancelled run calls neither finished nor failed. This is an ASSERT because failed[0]
        // is read next.
        ASSERT_EQ(heard.failed.size(), c.cancelled ? 0u : 1u) << c.name;
        if (!c.cancelled) {
            // rfind with position 0 tests for a prefix, so any further reason after the expected
            // start is accepted.
            EXPECT_EQ(heard.failed[0].rfind(c.says, 0), 0u) << heard.failed[0];
        }
        // Exactly one cancel was accepted in the cancel cases, and none was tried in the others.
        EXPECT_EQ(cancels.load(), c.cancelled ? 1 : 0) << c.name;
        EXPECT_EQ(run.state(), c.cancelled ? ExportRun::State::Cancelled : ExportRun::State::Failed)
            << c.name;
        EXPECT_FALSE(run.cancel()) << c.name << ": a cancel after the end changes nothing";
    }
}

TEST_F(ExportRunTest, OutputInAFolderThatCannotBeWrittenFailsOnce) {
    // A plain file stands where the folder should be, so creating the output fails even for root,
    // whom permission bits would not stop.
    const std::string notAFolder = mScratch.path() + "/plain-file";
    MediaTest::writeFileBytes(notAFolder, reinterpret_cast<const uint8_t*>("x"), 1);
    ColourSource source;
    Heard heard;
    ExportRun run;
    // The start itself is accepted; the bad path is reported later through the listener.
    ASSERT_TRUE(
        run.start(mThread, source, jobFor(notAFolder + "/out.mp4", 0, 3), listenerFor(heard)));
    run.wait();
    EXPECT_EQ(heard.failed.size(), 1u);
    EXPECT_TRUE(heard.finished.empty());
    EXPECT_EQ(readAll(notAFolder), "x");
}

TEST_F(ExportRunTest, StartIsRefusedWhileRunningAndForNothingToExport) {
    ColourSource source;
    Heard heard;
    ExportRun run;
    std::atomic<bool> refused{false};
    // Starting again from within frame 1 guarantees that the run is still going at that moment.
    // The result is atomic because it is set on another thread.
    source.onFrame = [&](int64_t frame) {
        if (frame == 1)
            refused = !run.start(mThread, source, jobFor(out(), 0, 3), ExportListener());
    };
    // An empty range is refused at once, and the refusal must leave the run usable for the start
    // that follows.
    EXPECT_FALSE(run.start(mThread, source, jobFor(out(), 5, 5), listenerFor(heard)));
    ASSERT_TRUE(run.start(mThread, source, jobFor(out(), 0, 3), listenerFor(heard)));
    run.wait();
    EXPECT_TRUE(refused.load());
    EXPECT_EQ(heard.finished.size(), 1u);
    // The same run object exports again once the first export has ended.
    source.onFrame = nullptr;
    ASSERT_TRUE(run.start(mThread, source, jobFor(out(), 0, 2), listenerFor(heard)));
    run.wait();
    EXPECT_EQ(heard.finished.size(), 2u);
    // Two frames instead of three show that the second export replaced the first one's file.
    EXPECT_EQ(decodedFrames(out()), (std::vector<int>{0, 1}));
}

// Without an output path each export gets a file of its own in the private temporary folder.
TEST_F(ExportRunTest, ExportsWithoutOutputPathNeverShareAFile) {
    ColourSource sourceA, sourceB;
    Heard heardA, heardB;
    // The second run gets its own render thread, so both exports can be under way together.
    RenderThread otherThread;
    ExportRun a, b;
    ASSERT_TRUE(a.start(mThread, sourceA, jobFor("", 0, 2), listenerFor(heardA)));
    ASSERT_TRUE(b.start(otherThread, sourceB, jobFor("", 0, 3), listenerFor(heardB)));
    a.wait();
    b.wait();
    ASSERT_EQ(heardA.finished.size(), 1u);
    ASSERT_EQ(heardB.finished.size(), 1u);
    EXPECT_NE(heardA.finished[0], heardB.finished[0]);
    EXPECT_EQ(heardA.finished[0].rfind(TempDirectory::path(), 0), 0u);
    // The lengths differ, 2 and 3 frames, so pictures that ended up in the wrong file would show
    // in the counts.
    EXPECT_EQ(decodedFrames(heardA.finished[0]).size(), 2u);
    EXPECT_EQ(decodedFrames(heardB.finished[0]).size(), 3u);
    // These files lie outside the scratch folder, so the test removes them itself.
    unlink(heardA.finished[0].c_str());
    unlink(heardB.finished[0].c_str());
}

// A listener that cannot be told of a failure (its call runs out of memory) does not keep the run
// from ending as failed: the state leaves Running, wait() returns, and nothing is written.
TEST_F(ExportRunTest, AFailureThatCannotBeReportedStillEndsTheRun) {
    ColourSource source;
    source.failAt = 2;
    Heard heard;
    ExportListener listener = listenerFor(heard);
    int told = 0;
    // Replaces only this callback in the copy; progress and finished still go to heard.
    listener.failed = [&told](const std::string&) {
        ++told;
        throw std::bad_alloc();
    };
    ExportRun run;
    ASSERT_TRUE(run.start(mThread, source, jobFor(out(), 0, 10), listener));
    run.wait();
    // The call that threw is not repeated.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(run.state(), ExportRun::State::Failed);
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(fileExists(out()));
    EXPECT_TRUE(heard.finished.empty());
}
