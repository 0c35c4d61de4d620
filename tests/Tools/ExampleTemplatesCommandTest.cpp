// The bundled examples a new user starts from, through the host:
//   ze2-replace (320 x 180 on #3366cc): a replaceable 128 x 96 photo about (160, 64) (box
//   x 96..224, y 16..112) and a replaceable caption, a text layer whose pen starts at (20, 164), in
//   white DejaVu Sans at 24 pixels. sticker-badge: a 40 x 40 orange (#FF8000) sticker with its top
//   left corner at (20, 20). filter-warm: #FF8000 at alpha 64/255 stretched over the whole picture.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ImageSamples.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

const std::string kExamples = TOLVANE_EXAMPLES_DIR;

// The picture's pixels are stored blue, green, red, alpha.
::testing::AssertionResult near(const PngPicture& picture, int x, int y, std::vector<int> rgb,
                                int tolerance) {
    const uint8_t* p = picture.at(x, y);
    const int actual[3] = {p[2], p[1], p[0]};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(actual[c] - rgb[c]) > tolerance) {
            return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << actual[0]
                                                 << "," << actual[1] << "," << actual[2];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// info lists the photo as a type-1 asset and the caption as a type-6 asset; the README's records
// fill them: a "main_file" record the photo (fitted), a "power_text" record the text layer.
TEST(HostExamples, ReplaceExampleTakesAPhotoAndAText) {
    const std::string folder = quoted(kExamples + "/ze2-replace");
    CodecScratch files;
    ASSERT_EQ(runHost("info " + folder, files), 0) << files.read("stderr");
    Tolvane::Core::JsonDocument info;
    info.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(info.IsObject()) << files.read("stdout");
    const auto& assets = info["replaceableAssets"];
    ASSERT_EQ(assets.Size(), 2u);
    EXPECT_EQ(assets[0]["type"].GetInt(), 1);
    EXPECT_EQ(assets[1]["type"].GetInt(), 6);

    // A 400 x 100 picture, red on the left, blue on the right: fitted (adapt type 2) it is
    // 128 x 32 about the photo's centre, y 48..80.
    ImageSamples::Picture wide;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 400; ++x) {
            wide.push_back(x < 200 ? ImageSamples::Rgba{255, 0, 0, 255}
                                   : ImageSamples::Rgba{0, 0, 255, 255});
        }
    }
    files.write("wide.png", ImageSamples::palettePng(wide, 400, 100));
    files.write("replace.json", R"([{"main_file": ")" + files.path("wide.png") +
                                    R"(", "attr": {"adapt_type": 2}},
        {"power_text": {"text": "Hello", "fill": "#FFFF0000"}}])");
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + folder + " --time 0 -o " + quoted(out) + " --replace " +
                          quoted(files.path("replace.json")),
                      files),
              0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["replace"]["applied"].Size(), 2u) << files.read("stdout");
    PngPicture picture;
    ASSERT_TRUE(picture.read(out));
    EXPECT_TRUE(near(picture, 120, 64, {255, 0, 0}, 2));
    EXPECT_TRUE(near(picture, 200, 64, {0, 0, 255}, 2));
    EXPECT_TRUE(near(picture, 160, 30, {0x33, 0x66, 0xcc}, 2));  // above the fitted picture
    EXPECT_TRUE(near(picture, 160, 100, {0x33, 0x66, 0xcc}, 2));
    // The caption is red now: some pixels of its line, none white.
    int red = 0;
    int white = 0;
    for (int y = 140; y < 170; ++y) {
        for (int x = 20; x < 120; ++x) {
            const uint8_t* p = picture.at(x, y);
            red += p[2] > 200 && p[1] < 60 && p[0] < 60;
            white += p[2] > 200 && p[1] > 200 && p[0] > 200;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_EQ(white, 0);

    // The record of a text drawn into a picture fills text-picture assets only: here it is
    // skipped, with its reason.
    files.write("picture-text.json",
                R"([{"main_file": ")" + files.path("wide.png") +
                    R"("}, {"type": 2, "attr": {"text": "Hello", "fill": "#FFFFFFFF"}}])");
    ASSERT_EQ(runHost("frame " + folder + " --time 0 -o " + quoted(out) + " --replace " +
                          quoted(files.path("picture-text.json")),
                      files),
              0)
        << files.read("stderr");
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    ASSERT_EQ(summary["replace"]["skipped"].Size(), 1u) << files.read("stdout");
    EXPECT_EQ(summary["replace"]["skipped"][0]["record"].GetInt(), 1);
}

// The sticker and the filter over a green camera on the replace example's canvas.
TEST(HostExamples, StickerAndFilterExamplesOverTheCamera) {
    CodecScratch files;
    const std::string dump = files.path("dump");
    ASSERT_EQ(runHost("preview " + quoted(kExamples + "/ze2-replace") +
                          " --camera synthetic:480x640:00FF00 --sticker " +
                          quoted(kExamples + "/sticker-badge") + " --filter " +
                          quoted(kExamples + "/filter-warm") + " --headless --frames 3 --dump " +
                          quoted(dump),
                      files),
              0)
        << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
    ASSERT_EQ(picture.width, 320);
    EXPECT_TRUE(near(picture, 40, 40, {255, 128, 0}, 3));
    // Warm over green: 255 x 64/255 = 64 red, 128 x 64/255 + 255 x 191/255 = 223 green.
    EXPECT_TRUE(near(picture, 200, 120, {64, 223, 0}, 3));
    EXPECT_TRUE(near(picture, 10, 10, {64, 223, 0}, 3));
}

// The face-sticker example on a green camera with the test face library, on the replace
// example's 320 x 180 canvas: the 480 x 640 camera fills it at 2/3 (427 high, 123 cropped above),
// so the library's nose tip (240, 352) lands on (160, 111); its cheeks, 240 camera pixels apart,
// make the badge (base scale 0.5) 80 pixels a side: white within 22 pixels of the nose, an orange
// ring beyond. Nothing is said about the sticker: its items have every key they need.
TEST(HostExamples, FaceStickerExampleOnTheScriptedFace) {
    CodecScratch files;
    const std::string dump = files.path("dump");
    ASSERT_EQ(runHost("preview " + quoted(kExamples + "/ze2-replace") +
                          " --camera synthetic:480x640:00FF00 --face-lib " +
                          quoted(TOLVANE_FAKE_FACE_LIB) + " --face-sticker " +
                          quoted(kExamples + "/face-sticker/badge.json") +
                          " --headless --frames 3 --dump " + quoted(dump),
                      files),
              0)
        << files.read("stderr");
    EXPECT_EQ(files.read("stderr").find("face sticker"), std::string::npos) << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
    ASSERT_EQ(picture.width, 320);
    EXPECT_TRUE(near(picture, 160, 111, {255, 255, 255}, 3));
    EXPECT_TRUE(near(picture, 160 + 30, 111, {255, 128, 0}, 3));
    EXPECT_TRUE(near(picture, 160, 111 - 30, {255, 128, 0}, 3));
    EXPECT_TRUE(near(picture, 10, 10, {0, 255, 0}, 3));
    EXPECT_TRUE(near(picture, 300, 170, {0, 255, 0}, 3));
}
