// The host's way to the first-generation replace manager: `tolvane info --gen1-list` on a
// dynamic template, `tolvane frame --gen1-replace` carrying the list out, and
// `tolvane frame --gen1-records` fitting a 400 x 300 picture (red left half, blue right half)
// into a 200 x 200 photo slot.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Sources/ImageLoader.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/HostRun.h"
#include "support/ImageSamples.h"

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;
namespace Layout = TolvaneTest::DynamicLayout;

namespace {

using Rgba = std::vector<int>;

void writeSolidPng(const std::string& path, const Rgba& rgba, int w, int h) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    ASSERT_TRUE(Tolvane::Core::ImageLoader::instance()->saveToImage(pixels.data(), w, h, w * 4,
                                                                    path, false));
}

// The pixel (x, y), top row first, of a PNG as R, G, B, A.
Rgba pngPixel(const std::string& path, int x, int y) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return {};
    const int width = image->width;
    uint8_t* bgra = Tolvane::Core::TakeStraightBGRA(*image);
    if (bgra == nullptr) return {};
    const uint8_t* p = bgra + (static_cast<size_t>(y) * width + x) * 4;
    Rgba rgba = {p[2], p[1], p[0], p[3]};
    std::free(bgra);
    return rgba;
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected) {
    if (actual.size() == 4) {
        bool close = true;
        for (int c = 0; c < 4; ++c) close = close && std::abs(actual[c] - expected[c]) <= 2;
        if (close) return ::testing::AssertionSuccess();
    }
    std::string text;
    for (int v : actual) text += std::to_string(v) + " ";
    return ::testing::AssertionFailure() << "pixel is " << text;
}

Tolvane::Core::JsonDocument parsed(const std::string& text) {
    Tolvane::Core::JsonDocument document;
    document.Parse(text.c_str());
    return document;
}

// A dynamic template of one segment A showing the user file through "dimg_1" at (0, 0), with a
// slot "dtext_1.1" at (16, 0) showing the template's grey picture.
void writeDynamicTemplate(const CodecScratch& files) {
    using namespace Layout;
    std::filesystem::create_directories(files.path("tpl/assets"));
    files.write("tpl/ze.json",
                R"({"config_v": 3, "type": 2, "uuid": "gen1", "fps": 30, "size": [32, 16], )"
                R"("segments": [)" +
                    comp("A", kWidth, kHeight,
                         {layer("k_s_a", 0, 0, "dimg_1"), layer("user", 16, 0, "dtext_1.1")}) +
                    R"(], "sources": [)" + sourceComp("s_a") +
                    R"(], "assets": [{"key": "k_s_a", "type": 3, "name": "s_a"}, )"
                    R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}]})");
    writeSolidPng(files.path("tpl/assets/user.png"), {128, 128, 128, 255}, 16, 8);
    writeSolidPng(files.path("main.png"), {255, 0, 0, 255}, 16, 8);
    writeSolidPng(files.path("slot.png"), {0, 0, 255, 255}, 16, 8);
    files.write("replace.json", R"([{"main_file": ")" + files.path("main.png") +
                                    R"(", "replaces": [{"type": 1, "file": ")" +
                                    files.path("slot.png") + R"("}, {"type": 1}]},
        {"replaces": [{"type": 1, "d_key": "missing"}]}])");
}

// A 200 x 200 template filled by the slot layer "photo" (a green picture).
void writePhotoTemplate(const CodecScratch& files) {
    std::filesystem::create_directories(files.path("photo/assets"));
    files.write("photo/ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
        "size": [200, 200],
        "assets": [{"key": "img", "type": 1, "name": "slot.png", "size": [200, 200],
                    "ui_key": "photo", "ui": {"type": 1}}],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [200, 200],
            "layers": [{"l": 0, "f": 1, "a": 1, "s": "img", "ui_key": "photo", "r": [0, 0, 2],
                "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group",
                "g": 1, "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [100, 100, 0]},
                {"m": "ADBE Position", "g": 0, "t": 1, "v": [100, 100, 0]}]}]}}]}]})");
    files.write("photo/slot.png", "");
    writeSolidPng(files.path("photo/assets/slot.png"), {0, 255, 0, 255}, 200, 200);
    ImageSamples::Picture picture;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            picture.push_back(x < 200 ? ImageSamples::Rgba{255, 0, 0, 255}
                                      : ImageSamples::Rgba{0, 0, 255, 255});
        }
    }
    files.write("redblue.png", ImageSamples::palettePng(picture, 400, 300));
}

}  // namespace

TEST(HostFirstGeneration, InfoListsAndFrameCarriesOutTheDynamicEntries) {
    CodecScratch files;
    writeDynamicTemplate(files);
    const std::string tpl = quoted(files.path("tpl"));
    const std::string replace = quoted(files.path("replace.json"));

    ASSERT_EQ(runHost("info " + tpl + " --replace " + replace + " --gen1-list", files), 0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument info = parsed(files.read("stdout"));
    ASSERT_TRUE(info.IsObject() && info.HasMember("gen1List")) << files.read("stdout");
    const Tolvane::Core::JsonValue& list = info["gen1List"];
    ASSERT_EQ(list.Size(), 3u);
    // Entry 1 fills "dtext_1.1" of the segment; entry 2 finds no "dtext_1.2"; the "d_key"
    // entry finds nothing either.
    EXPECT_TRUE(list[0]["found"].GetBool());
    ASSERT_EQ(list[0]["layers"].Size(), 1u);
    EXPECT_STREQ(list[0]["layers"][0].GetString(), "dtext_1.1");
    ASSERT_EQ(list[0]["compositions"].Size(), 1u);
    EXPECT_STRNE(list[0]["compositions"][0].GetString(), "");
    EXPECT_EQ(list[0]["mainFile"].GetString(), files.path("main.png"));
    EXPECT_EQ(parsed(list[0]["entry"].GetString())["type"].GetInt(), 1);
    EXPECT_FALSE(list[1]["found"].GetBool());
    EXPECT_EQ(list[1]["mainFile"].GetString(), files.path("main.png"));
    EXPECT_FALSE(list[2]["found"].GetBool());
    EXPECT_STREQ(list[2]["mainFile"].GetString(), "");
    EXPECT_STREQ(parsed(list[2]["entry"].GetString())["d_key"].GetString(), "missing");

    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(out) + " --replace " + replace +
                          " --gen1-replace",
                      files),
              0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary = parsed(files.read("stdout"));
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["gen1Replace"]["applied"].GetInt(), 1);
    EXPECT_EQ(summary["gen1Replace"]["passedOver"].GetInt(), 2);
    EXPECT_TRUE(near(pngPixel(out, 4, 4), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pngPixel(out, 20, 4), {0, 0, 255, 255}));
}

TEST(HostFirstGeneration, FrameAppliesRecordsFromAFile) {
    CodecScratch files;
    writePhotoTemplate(files);
    const std::string tpl = quoted(files.path("photo"));
    const std::string out = files.path("frame.png");
    files.write("records.json", R"([{"source_type": 1, "ui_key": "photo", "main_file": ")" +
                                    files.path("redblue.png") +
                                    R"(", "attr": {"adapt_type": 1}}, {"source_type": 3}])");
    ASSERT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(out) + " --gen1-records " +
                          quoted(files.path("records.json")),
                      files),
              0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary = parsed(files.read("stdout"));
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["gen1Records"]["applied"].GetInt(), 1);
    EXPECT_EQ(summary["gen1Records"]["passedOver"].GetInt(), 1);
    // Fitted at scale 0.5: 200 x 150 with 25 empty rows above and below.
    EXPECT_TRUE(near(pngPixel(out, 50, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(near(pngPixel(out, 150, 100), {0, 0, 255, 255}));
    EXPECT_TRUE(near(pngPixel(out, 50, 10), {255, 255, 255, 255}));
    EXPECT_TRUE(near(pngPixel(out, 150, 190), {255, 255, 255, 255}));

    // A text that does not parse, a root that is not an array and a file that cannot be read
    // are refused, by name, before anything is written.
    files.write("broken.json", R"([{"source_type": 1, "ui_key": "photo")");
    files.write("object.json", R"({"source_type": 1, "ui_key": "photo"})");
    for (const char* name : {"broken.json", "object.json", "absent.json"}) {
        const std::string refused = files.path(std::string("refused-") + name + ".png");
        EXPECT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(refused) + " --gen1-records " +
                              quoted(files.path(name)),
                          files),
                  1)
            << name;
        EXPECT_NE(files.read("stderr").find(files.path(name)), std::string::npos)
            << files.read("stderr");
        EXPECT_EQ(files.read("stdout"), "") << name;
        EXPECT_FALSE(std::filesystem::exists(refused)) << name;
    }
    EXPECT_EQ(runHost("render " + tpl + " -o " + quoted(files.path("refused.mp4")) +
                          " --gen1-records " + quoted(files.path("object.json")),
                      files),
              1);
    EXPECT_FALSE(std::filesystem::exists(files.path("refused.mp4")));
    EXPECT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(out) + " --gen1-replace", files),
              2);
}

// A record's "size" is the box the media is fitted into, whatever the slot's size: the 400 x 300
// picture fitted (adapt type 1) into 100 x 50 is 66.67 x 50, centred, and the layer (anchored
// at its top-left corner's place) shows that box from (0, 0).
TEST(HostFirstGeneration, RecordSizeIsTheBoxTheMediaFills) {
    CodecScratch files;
    writePhotoTemplate(files);
    const std::string out = files.path("frame.png");
    files.write("records.json", R"([{"source_type": 1, "ui_key": "photo", "main_file": ")" +
                                    files.path("redblue.png") +
                                    R"(", "attr": {"adapt_type": 1, "size": [100, 50]}}])");
    ASSERT_EQ(runHost("frame " + quoted(files.path("photo")) + " --time 0 -o " + quoted(out) +
                          " --gen1-records " + quoted(files.path("records.json")),
                      files),
              0)
        << files.read("stderr");
    EXPECT_EQ(parsed(files.read("stdout"))["gen1Records"]["applied"].GetInt(), 1);
    const struct {
        int x, y;
        Rgba colour;
    } kCases[] = {
        {25, 25, {255, 0, 0, 255}},     // red half: x 16.67 to 50
        {75, 25, {0, 0, 255, 255}},     // blue half: x 50 to 83.33
        {8, 25, {255, 255, 255, 255}},  // the box's empty sides
        {92, 25, {255, 255, 255, 255}},
        {50, 75, {255, 255, 255, 255}},  // below the box: the slot's area is not filled
        {150, 150, {255, 255, 255, 255}},
    };
    for (const auto& c : kCases) {
        EXPECT_TRUE(near(pngPixel(out, c.x, c.y), c.colour)) << c.x << ", " << c.y;
    }
}

namespace {

// A 320 x 160 template whose text layer "caption" (at (20, 30), anchor at its origin) shows
// box text "H" in a box at (10, 5) of the layer.
void writeBoxTextTemplate(const CodecScratch& files) {
    std::filesystem::create_directories(files.path("text"));
    files.write("text/ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
        "size": [320, 160],
        "assets": [{"key": "title", "type": 6, "name": "title", "ui_key": "caption",
                    "ui": {"type": 6}}],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [320, 160],
            "bg": "#000000", "layers": [
            {"l": 3, "f": 133, "a": 1, "s": "title", "r": [0, 0, 1], "ui_key": "caption",
             "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
                {"m": "ADBE Transform Group", "g": 1, "gs": [
                    {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [20, 30, 0]}]},
                {"m": "ADBE Text Properties", "g": 1, "gs": [
                    {"m": "ADBE Text Document", "g": 0, "t": 12,
                     "v": {"c": "H", "s": 30, "fm": "DejaVu Sans", "fi": "#FFFFFFFF",
                           "bt": 1, "bx": [10, 5, 100, 40]}}]}]}}]}]})");
}

// The top-left corner of the light pixels of a PNG; (-1, -1) when there are none.
std::pair<int, int> inkStart(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return {-1, -1};
    const int width = image->width;
    const int height = image->height;
    uint8_t* bgra = Tolvane::Core::TakeStraightBGRA(*image);
    if (bgra == nullptr) return {-1, -1};
    int x0 = -1, y0 = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (bgra[(static_cast<size_t>(y) * width + x) * 4 + 1] <= 128) continue;
            if (x0 < 0 || x < x0) x0 = x;
            if (y0 < 0) y0 = y;
        }
    }
    std::free(bgra);
    return {x0, y0};
}

}  // namespace

// "position_ali" of a text record places the text box's top-left corner at the point: the
// layer's origin goes to the point less the box origin (10, 5), and the ink keeps its place in
// the layer. Without placement the layer's origin is at (20, 30).
TEST(HostFirstGeneration, TextRecordPlacesTheTextBoxAtThePoint) {
    CodecScratch files;
    writeBoxTextTemplate(files);
    const std::string tpl = quoted(files.path("text"));
    const std::string plain = files.path("plain.png");
    ASSERT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(plain), files), 0)
        << files.read("stderr");
    const std::pair<int, int> unplaced = inkStart(plain);
    ASSERT_GE(unplaced.first, 30);
    ASSERT_GE(unplaced.second, 35);

    const std::string placed = files.path("placed.png");
    files.write("records.json", R"([{"source_type": 2, "ui_key": "caption",
        "power_text": {"position_ali": [200, 100]}}])");
    ASSERT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(placed) + " --gen1-records " +
                          quoted(files.path("records.json")),
                      files),
              0)
        << files.read("stderr");
    EXPECT_EQ(parsed(files.read("stdout"))["gen1Records"]["applied"].GetInt(), 1);
    const std::pair<int, int> moved = inkStart(placed);
    EXPECT_EQ(moved.first, unplaced.first - 20 + 190);
    EXPECT_EQ(moved.second, unplaced.second - 30 + 95);
}

// On a normal template the first-generation pass gives "power_text" objects to the text assets
// at once: the summary counts them as applied, and the elements it does not use as passed over.
TEST(HostFirstGeneration, ReplaceOnANormalTemplateCountsTheTextsApplied) {
    CodecScratch files;
    writeBoxTextTemplate(files);
    files.write("replace.json", R"([{"power_text": {"text": "IH"}}, {"main_file": "x.png"}])");
    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + quoted(files.path("text")) + " --time 0 -o " + quoted(out) +
                          " --replace " + quoted(files.path("replace.json")) + " --gen1-replace",
                      files),
              0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary = parsed(files.read("stdout"));
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["gen1Replace"]["applied"].GetInt(), 1);
    EXPECT_EQ(summary["gen1Replace"]["passedOver"].GetInt(), 1);
}
