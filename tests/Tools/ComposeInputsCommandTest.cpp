// `tolvane compose` and what it is given: watermarks and music that must decode, volumes within
// their range, "--" before an input that starts with '-', and the folder of the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/HostileMedia.h"
#include "support/ImageSamples.h"
#include "support/MediaTestSupport.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

// A half-second 64 x 48 clip with sound at folder/name.
void writeClip(const CodecScratch& files, const std::string& name) {
    MediaTest::MovieOptions options;
    options.frames = 15;
    MediaTest::writeTestMovie(files.path(name), options);
}

// A header that reads is not enough: a watermark must decode within the limits of decoded
// pictures and a music's sound must open for decoding, or nothing is written.
TEST(HostComposeInputs, WatermarksAndMusicThatDoNotDecodeFailTheCommand) {
    CodecScratch files;
    writeClip(files, "in.mp4");
    files.write("cut.png", HostileMedia::pngCutShort());
    files.write("huge.png", ImageSamples::pngHeaderOnly(100000, 100000));
    files.write("big.png", ImageSamples::pngHeaderOnly(9000, 9000));  // 81 million pixels
    files.write("many.wav", HostileMedia::wavClaimingChannels(65535));
    const std::string in = quoted(files.path("in.mp4")), out = quoted(files.path("out.mp4"));
    const struct {
        std::string option;
        std::string message;
    } cases[] = {
        {"--watermark " + quoted(files.path("cut.png")), "cannot read the watermark"},
        {"--watermark " + quoted(files.path("huge.png")), "cannot read the watermark"},
        {"--watermark " + quoted(files.path("big.png") + "@0:0.2"), "cannot read the watermark"},
        {"--music " + quoted(files.path("many.wav")), "cannot read the music"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(runHost("compose " + in + " -o " + out + " " + c.option, files), 1);
        EXPECT_NE(files.read("stderr").find(c.message), std::string::npos) << files.read("stderr");
        EXPECT_FALSE(files.exists("out.mp4"));
    }
}

// Volumes are 0 to 100: beyond that (1e39 is past the float range), or not a finite number, the
// command line is refused at once, saying the range.
TEST(HostComposeInputs, VolumesOutsideTheirRangeAreUsageErrors) {
    CodecScratch files;
    writeClip(files, "in.mp4");
    files.write("tone.wav", HostileMedia::wavClaimingChannels(2));
    const std::string in = quoted(files.path("in.mp4")), out = quoted(files.path("out.mp4"));
    const std::string music = files.path("tone.wav");
    const std::string range = "a volume is 0 to 100";
    const struct {
        std::string option;
        const std::string& message;
    } cases[] = {
        {"--source-volume 1e39", range},
        {"--source-volume 100.5", range},
        {"--source-volume -1", range},
        {"--source-volume nan", range},
        {"--source-volume inf", range},
        {"--music " + quoted(music + "@0:1e39"), range},
        {"--music " + quoted(music + "@0:101"), range},
        {"--music " + quoted(music + "@0:-0.5"), range},
        {"--music " + quoted(music + "@0:nan"), range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(runHost("compose " + in + " -o " + out + " " + c.option, files), 2);
        EXPECT_NE(files.read("stderr").find(c.message), std::string::npos) << files.read("stderr");
        EXPECT_FALSE(files.exists("out.mp4"));
    }
    ASSERT_EQ(runHost("compose --help", files), 0);
    EXPECT_NE(files.read("stdout").find("0 to 100"), std::string::npos);
    // The ends of the range are volumes.
    ASSERT_EQ(runHost("compose " + in + " -o " + out + " --source-volume 100 --music " +
                          quoted(music + "@0:0"),
                      files),
              0)
        << files.read("stderr");
    EXPECT_TRUE(files.exists("out.mp4"));
}

// "--" ends the options, so an input whose name starts with '-' can be given; an output in a
// folder that does not exist is refused before any work, naming the folder.
TEST(HostComposeInputs, TakesTheEndOfOptionsAndNamesAMissingOutputFolder) {
    CodecScratch files;
    writeClip(files, "-clip.mp4");
    const std::string out = quoted(files.path("out.mp4"));
    // The clip's name as given, relative to the folder the host runs in.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(files.folder());
    const int asOption = runHost("compose -o " + out + " -clip.mp4", files);
    const int afterEnd = runHost("compose -o " + out + " -- -clip.mp4", files);
    const std::string afterEndErrors = files.read("stderr");
    const int twoInputs = runHost("compose -o " + out + " -- -clip.mp4 -o", files);
    std::filesystem::current_path(before);
    EXPECT_EQ(asOption, 2);
    EXPECT_EQ(afterEnd, 0) << afterEndErrors;
    EXPECT_EQ(twoInputs, 2);
    EXPECT_TRUE(files.exists("out.mp4"));

    const std::string missing = files.path("missing");
    EXPECT_EQ(runHost("compose " + quoted(files.path("-clip.mp4")) + " -o " +
                          quoted(missing + "/new.mp4"),
                      files),
              1);
    EXPECT_NE(files.read("stderr").find("the folder " + missing + " does not exist"),
              std::string::npos)
        << files.read("stderr");
    EXPECT_FALSE(files.exists("missing"));
}

}  // namespace
