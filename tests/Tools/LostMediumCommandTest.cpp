// A medium that cannot be decoded while frames are drawn is never lost silently: `tolvane render`
// of the replacement example, whose photo is replaced by a red 7680 x 4320 video (made here with
// FFmpeg), under address-space limits in which such a frame may or may not be decoded, with and
// without the decode cache. Every run exports (exit code 0); either every frame shows the video
// and the summary misses nothing, or the summary lists the video in "missing" and one warning
// line names it (frames before the loss may show it).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/TextCount.h"

using namespace TolvaneTest;

namespace {

constexpr char kVideo[] = "red8k.mp4";

// Whether the pixel at the centre of the example's photo box (160, 64 of its 320 x 180) is the
// video's red (B, G, R, A).
bool showsRed(const Tolvane::Core::PixelBuffer& picture) {
    const uint8_t* p = picture.row(64) + 160 * 4;
    return p[2] > 200 && p[1] < 60 && p[0] < 60;
}

// How many frames of the export show the video, and how many frames it has.
void countRedFrames(const std::string& path, int& red, int& frames) {
    red = frames = 0;
    Tolvane::Core::VideoReader reader;
    ASSERT_TRUE(reader.open(path)) << path;
    Tolvane::Core::SampleBuffer sample;
    while (reader.readNextFrame(sample)) {
        ++frames;
        if (showsRed(sample.pixels)) ++red;
    }
}

// The summary's "missing" list.
std::vector<std::string> missingOf(const std::string& summary) {
    std::vector<std::string> names;
    Tolvane::Core::JsonDocument doc;
    doc.Parse(summary.c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("missing")) return {"?"};
    for (const auto& name : doc["missing"].GetArray()) names.push_back(name.GetString());
    return names;
}

}  // namespace

TEST(HostLostMedium, AVideoThatCannotBeDecodedIsNamedAndListed) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    // Three frames of solid red: H.264 at 7680 x 4320, whose every decoded frame takes 50 MB as
    // the decoder holds it and 133 MB as the picture the engine shows.
    MediaTest::runCommand(
        "ffmpeg -v error -y -f lavfi -i color=c=red:s=7680x4320:r=30:d=0.1 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p " +
        quoted(files.path(kVideo)));
    ASSERT_TRUE(files.exists(kVideo)) << "ffmpeg could not write the video";
    files.write("replace.json",
                R"([{"main_file": ")" + files.path(kVideo) + R"(", "attr": {"adapt_type": 3}}])");
    const std::string example = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-replace";
    const std::string render = "render " + quoted(example) + " --replace " +
                               quoted(files.path("replace.json")) + " -o " +
                               quoted(files.path("out.mp4"));

    // Without a limit every frame shows the video.
    ASSERT_EQ(runHost(render, files), 0) << files.read("stderr");
    int red = 0, frames = 0;
    countRedFrames(files.path("out.mp4"), red, frames);
    ASSERT_EQ(frames, 30);
    ASSERT_EQ(red, 30) << "the check of the video's picture does not see it";
    EXPECT_TRUE(missingOf(files.read("stdout")).empty());

    int lost = 0;
    for (const long long mib : {1024LL, 1280LL, 1536LL}) {
        for (const char* cache : {"", " --no-cache"}) {
            SCOPED_TRACE(std::to_string(mib) + " MiB" + cache);
            ASSERT_EQ(runHostWithin(mib << 10, render + cache, files), 0) << files.read("stderr");
            const std::string err = files.read("stderr");
            countRedFrames(files.path("out.mp4"), red, frames);
            EXPECT_EQ(frames, 30);
            const std::vector<std::string> missing = missingOf(files.read("stdout"));
            if (missing.empty()) {
                EXPECT_EQ(red, 30) << "frames lack the video, and nothing says so";
                EXPECT_EQ(LinesWith(err, {"WARNING", kVideo}), 0) << err;
            } else {
                ++lost;
                EXPECT_EQ(missing, std::vector<std::string>{kVideo});
                EXPECT_EQ(LinesWith(err, {"WARNING", kVideo, "left out"}), 1) << err;
                EXPECT_EQ(LinesWith(err, {"WARNING", kVideo}), 1) << err;
            }
        }
    }
    // The smallest limits leave no room for such a frame: the loss was met.
    EXPECT_GT(lost, 0);
#endif
}
