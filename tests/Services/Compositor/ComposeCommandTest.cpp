// `tolvane compose` end to end: the host's command line, exit codes and the file it writes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>

#include "CompositorFixtures.h"
#include "Render/Common/JsonAllocator.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"

using namespace CompositorTest;

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

TEST(HostCompose, TrimsWatermarksAndAddsMusic) {
    const std::string in = scratch("host-in.mp4");
    MediaTest::MovieOptions options;
    options.frames = 180;  // 6 s
    options.audio = false;
    MediaTest::writeTestMovie(in, options);
    const std::string mark = scratch("w.png");
    ASSERT_TRUE(writeSolidPng(mark, 64, 48, 255, 0, 255, 255));  // opaque magenta
    const std::string music = scratch("m.wav");
    writeToneWav(music, 1.0, 0.5);
    const std::string out = scratch("host-out.mp4");
    const std::string log = scratch("log.txt");

    // The range is in input time and keeps 3 of the 6 seconds. The watermark's 1:2 and the music's
    // 0 are in output time, so the mark covers seconds 3 to 4 of the input.
    ASSERT_EQ(runHost("compose " + quoted(in) + " -o " + quoted(out) + " --range 2:5 --watermark " +
                          quoted(mark + "@1:2") + " --music " + quoted(music + "@0"),
                      log),
              0)
        << MediaTest::runCommand("cat " + quoted(log));

    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(out, probe));
    EXPECT_NEAR(std::stod(probe["format"]["duration"].GetString()), 3.0, 0.05);
    // Without these flags a missing stream would go unnoticed, as the checks in the loop would not
    // run for it.
    bool video = false, audio = false;
    for (const auto& s : probe["streams"].GetArray()) {
        const std::string type = s["codec_type"].GetString();
        if (type == "video") {
            video = true;
            EXPECT_STREQ(s["codec_name"].GetString(), "h264");
            // 3 s at 30 frames/s. ffprobe writes this count and the sample rate as JSON strings,
            // but the channel count as a number.
            EXPECT_STREQ(s["nb_read_frames"].GetString(), "90");
        } else if (type == "audio") {
            audio = true;
            EXPECT_STREQ(s["codec_name"].GetString(), "aac");
            EXPECT_STREQ(s["sample_rate"].GetString(), "44100");
            EXPECT_EQ(s["channels"].GetInt(), 2);
        }
    }
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio);

    // The watermark shows from 1 s to 2 s of the output, and nowhere else.
    const auto magenta = [&](double t) {
        const auto p = pixelAt(out, t, 32, 24);
        // Bytes are B, G, R, A; the margins of 10 allow for the colour loss of H.264.
        return p.size() == 4 && p[0] > 245 && p[1] < 10 && p[2] > 245;
    };
    // The times close in on the edges at frames 30 and 60: 0.95 s falls in frame 28, 1.99 s in
    // frame 59 and 2.04 s in frame 61.
    for (double t : {0.0, 0.5, 0.95, 2.04, 2.5, 2.99}) EXPECT_FALSE(magenta(t)) << t;
    for (double t : {1.0, 1.5, 1.99}) EXPECT_TRUE(magenta(t)) << t;

    // The 1 s tone at 0.5 plays from 0 (RMS 0.354); the input has no sound: silence after it.
    EXPECT_NEAR(soundLevel(out, 0.05, 0.95), 0.5 / std::sqrt(2.0), 0.03);
    // Starting 0.1 s after the tone ends keeps the edge, which lossy coding can smear, out of the
    // silence.
    EXPECT_LT(soundLevel(out, 1.1, 2.9), 0.005);
}

// Exit code 2 stands for a command line that is refused, 1 for an input that cannot be used. The
// bad range, preset and size are paired with a text file that alone gives 1, so the 2 shows that
// the options are judged before the input.
TEST(HostCompose, ReportsBadCommandLinesAndInputs) {
    const std::string log = scratch("log.txt");
    const std::string out = scratch("never.mp4");
    const std::string text = scratch("not-video.txt");
    MediaTest::writeFileBytes(text, reinterpret_cast<const uint8_t*>("hello"), 5);
    struct Case {
        std::string arguments;
        int code;
    } cases[] = {
        {"compose", 2},
        {"compose " + quoted(text), 2},
        {"compose " + quoted(text) + " -o " + quoted(out) + " --range 5:2", 2},
        {"compose " + quoted(text) + " -o " + quoted(out) + " --preset fastest", 2},
        {"compose " + quoted(text) + " -o " + quoted(out) + " --size 0x10", 2},
        {"compose " + quoted(scratch("missing.mp4")) + " -o " + quoted(out), 1},
        {"compose " + quoted(text) + " -o " + quoted(out), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runHost(c.arguments, log), c.code) << c.arguments;
        // No case may leave an output, and all share one path, so a file left by one also fails
        // the cases after it.
        EXPECT_FALSE(MediaTest::fileExists(out));
    }
}

}  // namespace
