// `tolvane compose` and what it is given: watermarks and music that must decode.
#include <gtest/gtest.h>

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

}  // namespace
