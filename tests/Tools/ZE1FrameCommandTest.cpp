// `tolvane frame` on ZE1 templates, pixels worked out by hand: the bundled example's photo
// sliding in, per-frame positions from a data file, a layer whose effect is not supported yet,
// per-frame masks, a composition described twice and one that shows itself, text layers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::PngPicture;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

// B, G, R, A.
struct Bgra {
    uint8_t b, g, r, a;
};
const Bgra kBlue = {255, 0, 0, 255};
const Bgra kRed = {0, 0, 255, 255};
const Bgra kGreen = {0, 255, 0, 255};
const Bgra kWhite = {255, 255, 255, 255};

::testing::AssertionResult near(const uint8_t* actual, const Bgra& expected, int tolerance) {
    const uint8_t want[4] = {expected.b, expected.g, expected.r, expected.a};
    for (int c = 0; c < 4; ++c) {
        if (std::abs(int(actual[c]) - int(want[c])) > tolerance) {
            return ::testing::AssertionFailure()
                   << "BGRA " << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2])
                   << "," << int(actual[3]) << " expected " << int(want[0]) << "," << int(want[1])
                   << "," << int(want[2]) << "," << int(want[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

// Writes the template's files into folder name of the scratch folder; its path.
std::string writeTemplate(const CodecScratch& files, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& contents) {
    std::filesystem::create_directories(files.path(name + "/datas"));
    for (const auto& file : contents) files.write(name + "/" + file.first, file.second);
    return files.path(name);
}

// Frame k of the template, drawn by the host into picture.
::testing::AssertionResult drawFrame(const CodecScratch& files, const std::string& folder, int k,
                                     PngPicture& picture) {
    const std::string out = files.path("frame.png");
    const int code = runHost(
        "frame " + quoted(folder) + " --frame " + std::to_string(k) + " -o " + quoted(out), files);
    if (code != 0) {
        return ::testing::AssertionFailure() << "exit " << code << ": " << files.read("stderr");
    }
    if (!picture.read(out)) return ::testing::AssertionFailure() << "no picture";
    return ::testing::AssertionSuccess();
}

// An 8 x 6 template at 10 fps over blue with the given layers (after the background) and data
// files; assets: blue 8 x 6, red and green 2 x 2, white 8 x 6, red 8 x 6.
std::vector<std::pair<std::string, std::string>> smallTemplate(const std::string& layers) {
    return {{"config.json",
             R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main", "fps": 10,
        "duration": 10,
        "comps": [{"name": "main", "fps": 10, "duration": 10, "size": [8, 6], "layers": [
          {"type": 1, "source": "blue", "range": [0, 0, 10],
           "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}}, )" +
                 layers + R"(]}],
        "assets": [{"key": "blue", "type": 4, "name": "#FF0000FF", "size": [8, 6]},
                   {"key": "red", "type": 4, "name": "#FFFF0000", "size": [2, 2]},
                   {"key": "green", "type": 4, "name": "#FF00FF00", "size": [2, 2]},
                   {"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [8, 6]},
                   {"key": "bigred", "type": 4, "name": "#FFFF0000", "size": [8, 6]}]})"}};
}

}  // namespace

// The example's 128 x 96 photo (red, green, blue and white quadrants) enters from the left over
// a #3366CC background: at frame 0 it lies just outside (x -128..0), at frame 15 its left edge is
// at x -16, from frame 30 on it is centred (x 96..224); it is 96 high from y 42.
TEST(HostFrameZE1, TheExampleSlidesItsPhotoIn) {
    CodecScratch files;
    const std::string example = std::string(TOLVANE_EXAMPLES_DIR) + "/ze1-basic";
    const Bgra background = {204, 102, 51, 255};
    for (const int k : {0, 15, 30, 59}) {
        SCOPED_TRACE(k);
        PngPicture picture;
        ASSERT_TRUE(drawFrame(files, example, k, picture));
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 180);
        const int left = k == 0 ? -128 : k == 15 ? -16 : 96;
        for (int y = 0; y < 180; y += 3) {
            for (int x = 0; x < 320; x += 3) {
                Bgra expected = background;
                if (x >= left && x < left + 128 && y >= 42 && y < 138) {
                    const bool right = x >= left + 64;
                    const bool lower = y >= 90;
                    expected = lower ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
                }
                EXPECT_TRUE(near(picture.at(x, y), expected, 1)) << x << "," << y;
            }
        }
    }
}

// A red 2 x 2 square placed per frame by a data file with three frames: (0, 0), (2, 0) and
// (4, 1) at frames 0, 1 and 2, staying at (4, 1) after the file runs out. A green square at
// (6, 4) carries an effect the engine does not have: the effect is skipped with a warning and
// the square still draws.
TEST(HostFrameZE1, PerFramePositionsAndAnUnsupportedEffect) {
    CodecScratch files;
    auto contents = smallTemplate(R"(
          {"type": 1, "source": "red", "range": [0, 0, 10], "transform": "move.json"},
          {"type": 1, "source": "green", "range": [0, 0, 10],
           "transform": {"p": [7, 5, 0], "a": [1, 1, 0]},
           "effects": [{"name": "ZE_No_Such_Effect", "data": [1, 2]}]})");
    contents.push_back({"datas/move.json", R"([{"p": [1, 1, 0], "a": [1, 1, 0]},
        {"p": [3, 1, 0], "a": [1, 1, 0]}, {"p": [5, 2, 0], "a": [1, 1, 0]}])"});
    const std::string folder = writeTemplate(files, "moving", contents);
    struct Case {
        int frame, x, y;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 0}, Case{2, 4, 1}, Case{5, 4, 1}}) {
        SCOPED_TRACE(c.frame);
        PngPicture picture;
        ASSERT_TRUE(drawFrame(files, folder, c.frame, picture));
        ASSERT_EQ(picture.width, 8);
        ASSERT_EQ(picture.height, 6);
        EXPECT_NE(files.read("stderr").find("Unsupported effect: 'ZE_No_Such_Effect'"),
                  std::string::npos);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool red = x >= c.x && x < c.x + 2 && y >= c.y && y < c.y + 2;
                const bool green = x >= 6 && y >= 4;
                EXPECT_TRUE(near(picture.at(x, y),
                                 red     ? kRed
                                 : green ? kGreen
                                         : kBlue,
                                 0))
                    << x << "," << y;
            }
        }
    }
}

// A full red layer over white masked per frame from a data file: frame 0 keeps the rectangle
// x 2..5, y 0..2; frame 1 (and every later frame) x 0..3, y 2..5. The same masks given inline.
TEST(HostFrameZE1, MasksPerFrame) {
    const std::string shapes =
        R"([[{"lines": [[[2, 0], [6, 0]], [[6, 0], [6, 3]], [[6, 3], [2, 3]]]}],
            [{"lines": [[[0, 2], [4, 2]], [[4, 2], [4, 6]], [[4, 6], [0, 6]]]}]])";
    struct Form {
        const char* name;
        std::string mask;
    };
    for (const Form& form : {Form{"file", "\"mask.json\""}, Form{"inline", shapes}}) {
        SCOPED_TRACE(form.name);
        CodecScratch files;
        auto contents = smallTemplate(R"(
          {"type": 1, "source": "white", "range": [0, 0, 10],
           "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}},
          {"type": 1, "source": "bigred", "range": [0, 0, 10],
           "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}, "mask": )" +
                                      form.mask + "}");
        contents.push_back({"datas/mask.json", R"({"index": 0, "data": )" + shapes + "}"});
        const std::string folder = writeTemplate(files, "masked", contents);
        struct Case {
            int frame, x0, y0, x1, y1;
        };
        for (const Case& c : {Case{0, 2, 0, 6, 3}, Case{1, 0, 2, 4, 6}, Case{7, 0, 2, 4, 6}}) {
            SCOPED_TRACE(c.frame);
            PngPicture picture;
            ASSERT_TRUE(drawFrame(files, folder, c.frame, picture));
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                    EXPECT_TRUE(near(picture.at(x, y), inside ? kRed : kWhite, 0)) << x << "," << y;
                }
            }
        }
    }
}

// Two compositions named "inner": the first (a red square at the top left) is built, the second
// (green) skipped with a warning. "loop" shows itself through its own asset: the layer that
// re-enters is skipped with a warning and the rest of "loop" (a green square at the bottom
// right) draws.
TEST(HostFrameZE1, DuplicateAndSelfShowingCompositions) {
    CodecScratch files;
    const std::string folder = writeTemplate(
        files, "comps",
        {{"config.json", R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
            "fps": 10, "duration": 10,
            "comps": [
              {"name": "inner", "size": [8, 6], "layers": [
                {"type": 1, "source": "red", "range": [0, 0, 10],
                 "transform": {"p": [1, 1, 0], "a": [1, 1, 0]}}]},
              {"name": "inner", "size": [8, 6], "layers": [
                {"type": 1, "source": "green", "range": [0, 0, 10],
                 "transform": {"p": [1, 1, 0], "a": [1, 1, 0]}}]},
              {"name": "loop", "size": [8, 6], "layers": [
                {"type": 1, "source": "loopAsset", "range": [0, 0, 10],
                 "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}},
                {"type": 1, "source": "green", "range": [0, 0, 10],
                 "transform": {"p": [7, 5, 0], "a": [1, 1, 0]}}]},
              {"name": "main", "size": [8, 6], "layers": [
                {"type": 1, "source": "blue", "range": [0, 0, 10],
                 "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}},
                {"type": 1, "source": "innerAsset", "range": [0, 0, 10],
                 "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}},
                {"type": 1, "source": "loopAsset", "range": [0, 0, 10],
                 "transform": {"p": [4, 3, 0], "a": [4, 3, 0]}}]}],
            "assets": [{"key": "blue", "type": 4, "name": "#FF0000FF", "size": [8, 6]},
                       {"key": "red", "type": 4, "name": "#FFFF0000", "size": [2, 2]},
                       {"key": "green", "type": 4, "name": "#FF00FF00", "size": [2, 2]},
                       {"key": "innerAsset", "type": 3, "name": "inner", "size": [8, 6]},
                       {"key": "loopAsset", "type": 3, "name": "loop", "size": [8, 6]}]})"}});
    PngPicture picture;
    ASSERT_TRUE(drawFrame(files, folder, 0, picture));
    const std::string log = files.read("stderr");
    EXPECT_NE(log.find("inner' is described twice"), std::string::npos) << log;
    EXPECT_NE(log.find("inside itself"), std::string::npos) << log;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool red = x < 2 && y < 2;
            const bool green = x >= 6 && y >= 4;
            EXPECT_TRUE(near(picture.at(x, y),
                             red     ? kRed
                             : green ? kGreen
                                     : kBlue,
                             0))
                << x << "," << y;
        }
    }
}

// A ZE1 text layer over black: "AB" in DejaVu Sans Mono at 40 pixels, white, its layout origin
// (the anchor, taken as written for text) at (10, 50). Each capital fills part of its 24-pixel
// cell and rises 29 pixels above the baseline, so a cell with a glyph holds well over 60 white
// pixels in rows 22..49 and an empty cell none; nothing is drawn in rows 10 and 56. Without
// "document" the style's text is drawn; with per-frame texts frame 5 shows "A" alone; a position
// animator of 24 pixels moves both glyphs one cell to the right.
TEST(HostFrameZE1, TextLayersDrawTheirText) {
    const std::string style = R"("text_property": {"default": "AB", "size": 40,
        "font_family": "DejaVu Sans Mono", "fill": "#FFFFFFFF"})";
    struct Case {
        const char* name;
        std::string words;
        int frame;
        bool cells[3];
    };
    const Case cases[] = {
        {"no document", "{" + style + "}", 0, {true, true, false}},
        {"texts per frame",
         "{" + style + R"(, "document": {"value": [{"index": 0, "value": "AB"},
             {"index": 5, "value": "A"}]}})",
         5,
         {true, false, false}},
        {"texts per frame, before the second",
         "{" + style + R"(, "document": {"value": [
             {"index": 0, "value": "AB"}, {"index": 5, "value": "A"}]}})",
         4,
         {true, true, false}},
        {"position animator",
         "{" + style + R"(, "animator": [{"position": {"value": [[24, 0, 0]]}}]})",
         0,
         {false, true, true}},
    };
    CodecScratch files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = writeTemplate(
            files, "text",
            {{"config.json", R"({"config_v": 2, "type": 1, "version": "1.5.0", "main": "main",
                "fps": 10, "duration": 10,
                "comps": [{"name": "main", "size": [120, 60], "layers": [
                  {"type": 1, "source": "black", "range": [0, 0, 10],
                   "transform": {"p": [60, 30, 0], "a": [60, 30, 0]}},
                  {"type": 9, "source": "title", "range": [0, 0, 10],
                   "transform": {"p": [10, 50, 0], "a": [0, 0, 0]}}]}],
                "assets": [{"key": "black", "type": 4, "name": "#FF000000", "size": [120, 60]},
                           {"key": "title", "type": 6, "name": "title", "size": [120, 60],
                            "text_anim": "title.json", "ui": {"type": 3}}]})"},
             {"datas/title.json", c.words}});
        PngPicture picture;
        ASSERT_TRUE(drawFrame(files, folder, c.frame, picture));
        ASSERT_EQ(picture.width, 120);
        ASSERT_EQ(picture.height, 60);
        for (int cell = 0; cell < 3; ++cell) {
            int white = 0;
            for (int y = 50 - 28; y < 50; ++y) {
                for (int x = 10 + 24 * cell; x < 10 + 24 * (cell + 1); ++x) {
                    const uint8_t* p = picture.at(x, y);
                    if (p[1] > 200 && p[2] > 200) ++white;
                }
            }
            if (c.cells[cell]) {
                EXPECT_GT(white, 60) << cell;
            } else {
                EXPECT_EQ(white, 0) << cell;
            }
        }
        const Bgra black = {0, 0, 0, 255};
        for (int x = 0; x < 120; ++x) {
            EXPECT_TRUE(near(picture.at(x, 10), black, 0)) << x;
            EXPECT_TRUE(near(picture.at(x, 56), black, 0)) << x;
        }
    }
}
