/*
 * Plays two short movies as one sequence and checks which file and frame are shown at a given
 * time. The pictures carry their frame number as a colour, so a texture or pixel copy read back
 * tells exactly where playback stands. A read picks the file from the listed durations, closes the
 * previous file when it changes, and asks the delegate before opening the next. Sequence time and
 * time within a file differ from the second file on, and the tests check both sides of that
 * conversion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FrameSourceTestSupport.h"
#include "Render/Sources/VideoSequenceDelegate.h"
#include "Render/Sources/VideoSequenceProvider.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace FrameSourceTest;

namespace {

constexpr double kFps = MediaTest::kFps;

// Frames 0..29 and 30..59 of the coded colours, one second each.
const std::string& firstHalf() {
    // The movie is written on the first call and its path is reused by every later test in the
    // process.
    static const std::string path = [] {
        const std::string p = MediaTest::tempFile("half1.mp4");
        MediaTest::MovieOptions o;
        o.frames = 30;
        o.audio = false;
        MediaTest::writeTestMovie(p, o);
        return p;
    }();
    return path;
}

const std::string& secondHalf() {
    static const std::string path = [] {
        const std::string p = MediaTest::tempFile("half2.mp4");
        MediaTest::MovieOptions o;
        o.frames = 30;
        // Numbering goes on from the first file, so frame k of the joined sequence shows the
        // number k in either file.
        o.firstFrame = 30;
        o.audio = false;
        MediaTest::writeTestMovie(p, o);
        return p;
    }();
    return path;
}

// The durations are only what the list claims. Each file really holds one second, so larger values
// leave a stretch at the end of a clip that has no frames of its own.
VideoSequenceData twoHalves(double first = 1.0, double second = 1.0) {
    VideoSequenceData data;
    data.videos = {{firstHalf(), first}, {secondHalf(), second}};
    return data;
}

// Notes the delegate calls in order. An opening is noted before the answer is given, so a refused
// file leaves an event too. Times are printed with six decimals, which the expected strings must
// match.
struct RecordingDelegate : VideoSequenceDelegate {
    std::vector<std::string> events;
    std::string refuse;
    bool willOpenFile(const std::string& path, double local) override {
        events.push_back("open " + path + " " + std::to_string(local));
        return path != refuse;
    }
    void didCloseFile(const std::string& path) override { events.push_back("close " + path); }
    void didReleaseProvider() override { events.push_back("release"); }
};

// The coded frame number of the current copy of the provider's frame.
int frameOfCopy(BaseVideoSourceProvider& provider) {
    // The provider returns a fresh copy that the caller must release with free. Null means there
    // is no current frame and is reported as -2, which is no frame number.
    uint8_t* pixels = provider.getCurrentFrameData();
    if (pixels == nullptr) return -2;
    const int k = frameNumberOfBgra(pixels, 64, 48);
    std::free(pixels);
    return k;
}

class VideoSequenceProviderTest : public GLTest {};

}  // namespace

TEST_F(VideoSequenceProviderTest, TwoClipsPlayAsOne) {
    VideoSequenceProvider provider(twoHalves(), mGL->context(), nullptr);
    ASSERT_TRUE(provider.isValid());
    const VideoSourceMetadata& m = provider.getMetadata();
    EXPECT_EQ(m.width, 64);  // from the first file
    EXPECT_EQ(m.height, 48);
    EXPECT_DOUBLE_EQ(m.fps, 30.0);
    EXPECT_DOUBLE_EQ(m.duration, 2.0);  // the sum of the listed durations
    EXPECT_TRUE(provider.ownTexture());
    EXPECT_EQ(provider.outputColorFormat(), ColorFormatRGBA);

    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(provider.updateTextureWithCurrentFrameData(nullptr, texture));  // no file open
    for (int k : {0, 10, 29, 30, 45, 59, 5, 31}) {  // across the join and back
        ASSERT_TRUE(provider.readFrame(nullptr, TimeUnit(k / kFps, kFps))) << k;
        EXPECT_EQ(provider.getFilePath(), k < 30 ? firstHalf() : secondHalf());
        ASSERT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, texture)) << k;
        EXPECT_EQ(frameNumberOfTexture(*texture), k) << k;
        // The time stamp is in sequence time: frame 45 reports 1.5 s although it lies 0.5 s into
        // the second file.
        EXPECT_NEAR(provider.getCurrentTimeStamp().seconds(), k / kFps, 1e-9);
    }
    // The last read of the loop was frame 31, so the next frame in the same file is 32.
    ASSERT_TRUE(provider.readNextFrame(nullptr));
    EXPECT_EQ(frameOfCopy(provider), 32);
}

TEST_F(VideoSequenceProviderTest, FilesByListedDurationsAndTheDelegate) {
    RecordingDelegate delegate;
    {
        // The delegate is declared outside this block because the provider still calls it while
        // being destroyed. There is no GL context here, so frames are checked through pixel
        // copies.
        VideoSequenceProvider provider(twoHalves(2.0, 3.0), nullptr, &delegate);
        ASSERT_TRUE(provider.isValid());
        EXPECT_DOUBLE_EQ(provider.getMetadata().duration, 5.0);

        provider.read(nullptr, 1.9);  // first file at 1.9 s: past its frames, the last is held
        EXPECT_EQ(frameOfCopy(provider), 29);
        // A time equal to the end of a clip belongs to the next one: 2.0 - 2.0 gives 0 s in the
        // second file.
        provider.read(nullptr, 2.0);  // second file at 0 s
        EXPECT_EQ(frameOfCopy(provider), 30);
        provider.read(nullptr, 7.0);  // second file at 5 s, past its listed duration
        EXPECT_EQ(provider.getFilePath(), secondHalf());
        EXPECT_EQ(frameOfCopy(provider), 59);
        provider.read(nullptr, 2.5);
        provider.read(nullptr, 1.0 / 3);  // back into the first file: reopened
        EXPECT_EQ(frameOfCopy(provider), 10);
        provider.read(nullptr, -1.0);  // before the start: the first file at 0
        EXPECT_EQ(frameOfCopy(provider), 0);
    }
    // Six reads cause only three openings, because a read that stays in the open file, such as 7.0
    // and 2.5 after 2.0, tells the delegate nothing. Destroying the provider reports the release
    // but no closing of the file still open.
    const std::vector<std::string> expected = {
        "open " + firstHalf() + " 1.900000",
        "close " + firstHalf(),
        "open " + secondHalf() + " 0.000000",
        "close " + secondHalf(),
        "open " + firstHalf() + " " + std::to_string(1.0 / 3),
        "release",
    };
    EXPECT_EQ(delegate.events, expected);
}

TEST_F(VideoSequenceProviderTest, RefusedFilesShowNothingNew) {
    RecordingDelegate delegate;
    delegate.refuse = secondHalf();
    VideoSequenceProvider provider(twoHalves(), nullptr, &delegate);
    EXPECT_TRUE(provider.read(nullptr, 0.5));
    EXPECT_EQ(frameOfCopy(provider), 15);
    EXPECT_TRUE(provider.read(nullptr, 1.5));  // refused: true, but no file open
    EXPECT_FALSE(provider.hasOpenFile());
    // The first file was closed before the second was refused, so its last picture, frame 15, is
    // not kept either.
    EXPECT_EQ(provider.getCurrentFrameData(), nullptr);
    EXPECT_EQ(provider.getFilePath(), "");

    // A missing later file behaves the same; a missing first file makes the sequence invalid.
    VideoSequenceData missingLater = twoHalves();
    missingLater.videos[1].path = MediaTest::tempFile("absent.mp4");
    VideoSequenceProvider later(missingLater, nullptr, nullptr);
    // Validity rests on the first file, which supplies the size and frame rate, so a missing later
    // file is noticed only when a read reaches it.
    ASSERT_TRUE(later.isValid());
    EXPECT_TRUE(later.read(nullptr, 1.5));
    EXPECT_EQ(later.getCurrentFrameData(), nullptr);

    VideoSequenceData missingFirst = twoHalves();
    missingFirst.videos[0].path = MediaTest::tempFile("absent.mp4");
    VideoSequenceProvider first(missingFirst, nullptr, nullptr);
    EXPECT_FALSE(first.isValid());
}

TEST_F(VideoSequenceProviderTest, EmptyListsAndGivenSizes) {
    VideoSequenceData empty;
    EXPECT_FALSE(empty.isVideoValid());
    VideoSequenceProvider none(empty, nullptr, nullptr);
    EXPECT_FALSE(none.isValid());
    // An empty sequence returns false from its reads, unlike a refused file, where the read
    // returns true and only the frame is missing.
    EXPECT_FALSE(none.read(nullptr, 0.5));
    EXPECT_FALSE(none.readNextFrame(nullptr));
    EXPECT_FALSE(none.readFrame(nullptr, TimeUnit(1.0, 30.0)));

    // A width of 0 is taken from the first file; a given height stays.
    VideoSequenceData partial = twoHalves();
    partial.height = 100;
    // The validity check also fills in the missing fields of the data itself, so it has to run
    // before the values below are read.
    ASSERT_TRUE(partial.isVideoValid());
    EXPECT_EQ(partial.width, 64);
    EXPECT_EQ(partial.height, 100);
    EXPECT_DOUBLE_EQ(partial.fps, 30.0);
    EXPECT_EQ(partial.rotation, 0);
    EXPECT_DOUBLE_EQ(partial.duration(), 2.0);

    // Everything given: nothing is opened, the metadata is the data's.
    VideoSequenceData given;
    given.width = 320;
    given.height = 240;
    given.fps = 25;
    given.rotation = 90;
    // No movie is written under this name. The sequence is still valid because size, rate,
    // rotation and duration are all given, so validity does not show that the file can be opened.
    given.videos = {{MediaTest::tempFile("never-opened.mp4"), 4.0}};
    EXPECT_TRUE(given.isVideoValid());
    VideoSequenceProvider provider(given, nullptr, nullptr);
    ASSERT_TRUE(provider.isValid());
    EXPECT_EQ(provider.getMetadata().width, 320);
    EXPECT_DOUBLE_EQ(provider.getMetadata().rotation, 90.0);
    EXPECT_DOUBLE_EQ(provider.getMetadata().duration, 4.0);
}
