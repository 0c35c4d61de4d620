// `tolvane frame --replace` and `tolvane info --replace` on the ZE2 example: a 400x100 PNG, red
// on its left half and blue on its right half, fitted into the 128x96 photo box, and the
// records applied and skipped.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ImageSamples.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and a
// command started next sees it whole.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Pixels are added row by row from the top, 40000 in total. Columns 0 to 199 are red and 200 to
// 399 blue, so the colour edge falls on the middle of the picture.
std::string redBluePng() {
    ImageSamples::Picture picture;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            picture.push_back(x < 200 ? ImageSamples::Rgba{255, 0, 0, 255}
                                      : ImageSamples::Rgba{0, 0, 255, 255});
        }
    }
    return ImageSamples::palettePng(picture, 400, 100);
}

// BGRA of the pixel (x, y), top row first.
std::vector<int> pixelAt(const std::string& png, int x, int y) {
    const std::string bytes = readFile(png);
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Failures come back as an empty vector, which the comparison below treats as no match, so an
    // unreadable picture fails the expectation instead of crashing the test.
    if (!image) return {};
    const int width = image->width;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return {};
    // In a picture 320 wide, pixel (120, 90) starts at byte (90 * 320 + 120) * 4 = 115680. The
    // coordinates are not checked, so callers must stay inside the picture.
    const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    std::vector<int> bgra(p, p + 4);
    // The four values were copied into the vector above, so the buffer can go before they are
    // returned.
    std::free(pixels);
    return bgra;
}

// Accepts a difference of up to 2 per channel, alpha included: an expected 0xCC, or 204, is met by
// 202 to 206. The size check keeps the empty result of a failed read from being indexed.
bool near(const std::vector<int>& actual, const std::vector<int>& expected) {
    if (actual.size() != 4) return false;
    for (int c = 0; c < 4; ++c) {
        if (std::abs(actual[c] - expected[c]) > 2) return false;
    }
    return true;
}

}  // namespace

TEST(HostReplace, FrameFitsTheReplacementIntoThePhotoBox) {
    CodecScratch files;
    const std::string png = files.path("redblue.png");
    writeFile(png, redBluePng());
    const std::string description = files.path("replace.json");
    // The first record is meant to be applied and the second to be skipped. The second is reported
    // for its index, not for its file.
    writeFile(description, R"([{"main_file": ")" + png + R"(", "attr": {"adapt_type": 2}},
                              {"main_file": "a.png"}])");
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame '" + kExample + "' --time 1.5 -o '" + out + "' --replace '" +
                          description + "'",
                      files),
              0)
        << readFile(files.path("stderr"));
    // At 1.5 s the 128x96 box spans x 96..224 and y 42..138; fitted at scale 0.32 the picture
    // is 128x32 at y 74..106: red left of x 160, blue right of it, the background above.
    const std::vector<int> red{0, 0, 255, 255}, blue{255, 0, 0, 255},
        background{0xCC, 0x66, 0x33, 255};
    // The scale is the smaller of 128 / 400 = 0.32 and 96 / 100 = 0.96, which leaves bands of (96
    // - 32) / 2 = 32 pixels above and below the picture. The last two points lie inside the box
    // but in those bands, so they would catch a replacement that was stretched to fill it.
    EXPECT_TRUE(near(pixelAt(out, 120, 90), red));
    EXPECT_TRUE(near(pixelAt(out, 200, 90), blue));
    EXPECT_TRUE(near(pixelAt(out, 120, 55), background));
    EXPECT_TRUE(near(pixelAt(out, 200, 125), background));

    Tolvane::Core::JsonDocument summary;
    summary.Parse(readFile(files.path("stdout")).c_str());
    ASSERT_TRUE(summary.IsObject()) << readFile(files.path("stdout"));
    const auto& replace = summary["replace"];
    ASSERT_EQ(replace["applied"].Size(), 1u);
    EXPECT_EQ(replace["applied"][0]["record"].GetInt(), 0);
    ASSERT_EQ(replace["skipped"].Size(), 1u);
    EXPECT_STREQ(replace["skipped"][0]["reason"].GetString(), "index past the assets");
}

// The exported video shows the replacement in the photo's box: at 1.5 s red left of x 160 and
// blue right of it (colours judged loosely: the frames went through H.264), and the summary
// lists the applied record.
TEST(HostReplace, RenderShowsTheReplacementInTheVideo) {
    CodecScratch files;
    const std::string png = files.path("redblue.png");
    writeFile(png, redBluePng());
    const std::string description = files.path("replace.json");
    writeFile(description, R"([{"main_file": ")" + png + R"(", "attr": {"adapt_type": 2}}])");
    const std::string out = files.path("out.mp4");
    // The range starts at the moment whose geometry is known from the test above, so the first
    // frame of the video is the one to look at.
    ASSERT_EQ(runHost("render " + quoted(kExample) + " --range 1.5:1.6 --replace " +
                          quoted(description) + " -o " + quoted(out),
                      files),
              0)
        << readFile(files.path("stderr"));
    Tolvane::Core::VideoReader reader;
    ASSERT_TRUE(reader.open(out));
    Tolvane::Core::SampleBuffer sample;
    ASSERT_TRUE(reader.readNextFrame(sample));
    // A reference into the sample, so the sample must not be read into again while the frame is in
    // use.
    const Tolvane::Core::PixelBuffer& frame = sample.pixels;
    ASSERT_EQ(frame.width(), 320);
    // Gives the address of a pixel in B, G, R, A order: index 0 is blue and index 2 is red.
    auto bgra = [&](int x, int y) { return frame.row(y) + x * 4; };
    // Both points are 40 pixels away from the colour edge at x 160, well clear of the blur that
    // subsampled chroma leaves there.
    EXPECT_GT(bgra(120, 90)[2], 200);
    EXPECT_LT(bgra(120, 90)[0], 60);
    EXPECT_GT(bgra(200, 90)[0], 200);
    EXPECT_LT(bgra(200, 90)[2], 60);

    Tolvane::Core::JsonDocument summary;
    summary.Parse(readFile(files.path("stdout")).c_str());
    ASSERT_TRUE(summary.IsObject()) << readFile(files.path("stdout"));
    ASSERT_EQ(summary["replace"]["applied"].Size(), 1u);
    EXPECT_EQ(summary["replace"]["skipped"].Size(), 0u);
    // The asset by its own key, as `info` lists it.
    EXPECT_STREQ(summary["replace"]["applied"][0]["target"].GetString(), "image_0");
}

TEST(HostReplace, InfoReportsRecordsWithoutRendering) {
    CodecScratch files;
    const std::string png = files.path("redblue.png");
    writeFile(png, redBluePng());
    const std::string description = files.path("replace.json");
    // One record mixes outcomes: its main file does not exist, yet the first entry of its own
    // replaces list, aimed at the photo by key, is still applied. The other entry has a type that
    // is not valid, and the last record finds no asset at its index.
    writeFile(description,
              R"([{"main_file": "/nonexistent/x.png", "attr": {"adapt_type": 2, "size": [640]},
                   "replaces": [{"type": 1, "d_key": "photo", "file": ")" +
                  png + R"("}, {"type": 7}]},
                  {"type": 2, "attr": {"text": "t"}}])");
    ASSERT_EQ(runHost("info '" + kExample + "' --replace '" + description + "'", files), 0)
        << readFile(files.path("stderr"));
    Tolvane::Core::JsonDocument info;
    info.Parse(readFile(files.path("stdout")).c_str());
    ASSERT_TRUE(info.IsObject());
    ASSERT_TRUE(info.HasMember("replace"));
    const auto& applied = info["replace"]["applied"];
    const auto& skipped = info["replace"]["skipped"];
    ASSERT_EQ(applied.Size(), 1u);
    EXPECT_EQ(applied[0]["precise"].GetInt(), 0);
    EXPECT_STREQ(applied[0]["target"].GetString(), "photo");
    // The array's order is checked along with the reasons, so a change in the order of reporting
    // fails here too.
    ASSERT_EQ(skipped.Size(), 3u);
    EXPECT_STREQ(skipped[0]["reason"].GetString(), "missing file");
    EXPECT_STREQ(skipped[0]["target"].GetString(), "image_0");
    // A skipped record still hands back the attributes it was given, with the array in size kept
    // as an array.
    EXPECT_EQ(skipped[0]["attributes"]["size"][0].GetInt(), 640);
    EXPECT_EQ(skipped[0]["attributes"]["adapt_type"].GetInt(), 2);
    EXPECT_STREQ(skipped[1]["reason"].GetString(), "index past the assets");
    EXPECT_STREQ(skipped[2]["reason"].GetString(), "no valid type");

    // An object in place of the array of records makes the whole description unusable, so both
    // commands fail with 1 rather than listing a skipped record.
    writeFile(description, R"({"main_file": "x.png"})");
    EXPECT_EQ(runHost("info '" + kExample + "' --replace '" + description + "'", files), 1);
    EXPECT_EQ(runHost("frame '" + kExample + "' --time 0 -o '" + files.path("x.png") +
                          "' --replace '" + description + "'",
                      files),
              1);
}
