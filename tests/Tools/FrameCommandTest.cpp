// `tolvane frame`: frames of the ZE2 example against its own photo and background, an
// asymmetric template that pins the PNG's top-left corner to the frame's, --size, and the exit
// codes with nothing left behind on failure.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

using TolvaneTest::CodecScratch;

// A PNG file as straight B, G, R, A, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
    // The offset is (y * width + x) * 4: in a picture 320 wide, (1, 2) starts at byte 2564.
    // Nothing checks the range, so a caller must keep x and y inside the picture. The cast makes
    // the product size_t instead of int.
    const uint8_t* at(int x, int y) const {
        return bgra.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

// Gives an empty string when the file cannot be opened, which readPng takes as a failure. Binary
// mode keeps the bytes exactly as they are on disk.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns false for a file that is missing, empty or not decodable. The size is set before the
// pixels are taken, so after a false return the picture may hold a size without pixels; callers
// assert the result before they call at().
bool readPng(const std::string& path, Picture& picture) {
    const std::string bytes = readFile(path);
    if (bytes.empty()) return false;
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return false;
    picture.width = image->width;
    picture.height = image->height;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return false;
    // The pixels are copied into the vector, so the picture owns its own bytes and the decoder's
    // buffer can be released right after with std::free.
    picture.bgra.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
    std::free(pixels);
    return true;
}

::testing::AssertionResult near(const uint8_t* actual, const uint8_t* expected, int tolerance) {
    // Alpha is compared like the colours. The first channel further off than the tolerance ends
    // the check, and the message still shows all four values of both pixels. A tolerance of 0 asks
    // for equality.
    for (int c = 0; c < 4; ++c) {
        if (std::abs(int(actual[c]) - int(expected[c])) > tolerance) {
            // The int casts make the stream print numbers; a uint8_t would be printed as a
            // character.
            return ::testing::AssertionFailure()
                   << "BGRA " << int(actual[0]) << "," << int(actual[1]) << "," << int(actual[2])
                   << "," << int(actual[3]) << " expected " << int(expected[0]) << ","
                   << int(expected[1]) << "," << int(expected[2]) << "," << int(expected[3]);
        }
    }
    return ::testing::AssertionSuccess();
}

const std::string kExample = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

// 8 x 6: a blue background, a red 2 x 2 square in the top-left corner and a green pixel in
// the top-right one.
const char kCorners[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 10,
    "size": [8, 6], "bg": "#FF000000",
    "assets": [
        {"key": "blue", "type": 4, "name": "#FF0000FF", "size": [8, 6]},
        {"key": "red", "type": 4, "name": "#FFFF0000", "size": [2, 2]},
        {"key": "green", "type": 4, "name": "#FF00FF00", "size": [1, 1]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 10, "size": [8, 6], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "blue", "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [0, 0, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "red", "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [0, 0, 0]}]}]}},
        {"l": 0, "f": 1, "a": 3, "s": "green", "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [7, 0, 0]}]}]}}
    ]}]})";

}  // namespace

// The expected frame is computed from the photo itself: its top stays at row 42 and its left edge
// moves 224 pixels a second, from -128 (wholly outside, so only background shows) through -16 at
// 0.5 s to 96 at 1 s, where it is centred: (320 - 128) / 2 = 96 and (180 - 96) / 2 = 42.
TEST(HostFrame, ExampleFramesShowThePhotoSlidingOverTheBackground) {
    Picture photo;
    ASSERT_TRUE(readPng(kExample + "/assets/photo.png", photo));
    ASSERT_EQ(photo.width, 128);
    ASSERT_EQ(photo.height, 96);
    // #3366CC in the stored order blue, green, red, alpha.
    const uint8_t background[4] = {0xCC, 0x66, 0x33, 0xFF};
    struct Case {
        // Text, because it goes onto the command line as it stands; it becomes a number only for
        // comparison with the summary's "time".
        const char* time;
        // The frame column at which the photo's column 0 lies; negative while part of the photo is
        // still outside on the left.
        int left;
        int frame;
    };
    for (const Case& c : {Case{"0", -128, 0}, Case{"0.5", -16, 15}, Case{"1", 96, 30}}) {
        SCOPED_TRACE(c.time);
        // A new folder for each time, so that a picture left by an earlier case cannot be read as
        // this one's.
        CodecScratch files;
        const std::string out = files.path("frame.png");
        ASSERT_EQ(runHost("frame " + quoted(kExample) + " --time " + c.time + " -o " + quoted(out),
                          files),
                  0)
            << files.read("stderr");

        Tolvane::Core::JsonDocument json;
        json.Parse(files.read("stdout").c_str());
        // Must hold before the members are read: RapidJSON's lookup by name is defined for objects
        // only.
        ASSERT_TRUE(json.IsObject()) << files.read("stdout");
        EXPECT_EQ(std::string(json["output"].GetString()), out);
        EXPECT_EQ(json["size"][0].GetInt(), 320);
        EXPECT_EQ(json["size"][1].GetInt(), 180);
        EXPECT_DOUBLE_EQ(json["rate"].GetDouble(), 30.0);
        EXPECT_DOUBLE_EQ(json["length"].GetDouble(), 2.0);
        // The frame number is the time multiplied by the rate: 0.5 s at 30 frames a second is
        // frame 15.
        EXPECT_EQ(json["frame"].GetInt(), c.frame);
        EXPECT_DOUBLE_EQ(json["time"].GetDouble(), std::atof(c.time));

        Picture frame;
        ASSERT_TRUE(readPng(out, frame));
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.height, 180);
        // Both loops stop at five mismatches, so a shifted photo gives a short report instead of
        // up to 57600 failures for one case.
        int mismatches = 0;
        for (int y = 0; y < 180 && mismatches < 5; ++y) {
            for (int x = 0; x < 320 && mismatches < 5; ++x) {
                // From frame to photo coordinates: with left at -16, frame pixel (0, 42) is photo
                // pixel (16, 0), and the photo's columns 0 to 15 are cut off.
                const int px = x - c.left;
                const int py = y - 42;
                const bool inPhoto = px >= 0 && px < 128 && py >= 0 && py < 96;
                // The photo is read only when inPhoto holds, since at() does not check its range.
                // Photo pixels may differ by one level; the plain background must match exactly.
                const auto result = inPhoto ? near(frame.at(x, y), photo.at(px, py), 1)
                                            : near(frame.at(x, y), background, 0);
                if (!result) {
                    ++mismatches;
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << result.message();
                }
            }
        }
    }
}

// The red square and the green pixel differ in size and colour, so a frame that is flipped,
// mirrored or turned puts a wrong colour in some corner. A whole-number scale keeps the edges on
// pixel borders, which allows a tolerance of 0.
TEST(HostFrame, TopLeftOfThePngIsTopLeftOfTheFrameAtAnySize) {
    CodecScratch files;
    std::filesystem::create_directories(files.path("corners"));
    files.write("corners/ze.json", kCorners);
    const uint8_t red[4] = {0, 0, 255, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint8_t blue[4] = {255, 0, 0, 255};
    struct Case {
        const char* size;
        // Factor from the template's 8 x 6 to the expected picture.
        int scale;
    };
    for (const Case& c : {Case{"", 1}, Case{"--size 16x12", 2}}) {
        SCOPED_TRACE(c.size);
        const std::string out = files.path("corners.png");
        ASSERT_EQ(runHost("frame " + quoted(files.path("corners")) + " --frame 0 -o " +
                              quoted(out) + " " + c.size,
                          files),
                  0)
            << files.read("stderr");
        Picture frame;
        ASSERT_TRUE(readPng(out, frame));
        const int s = c.scale;
        // Both cases write to the same path; this size check would also expose a picture left from
        // the case before.
        ASSERT_EQ(frame.width, 8 * s);
        ASSERT_EQ(frame.height, 6 * s);
        for (int y = 0; y < 6 * s; ++y) {
            for (int x = 0; x < 8 * s; ++x) {
                // At scale 2 the red square covers x 0..3, y 0..3 and the green one x 14..15, y
                // 0..1. The two areas never overlap, so the order of the tests does not matter.
                const uint8_t* expected = x < 2 * s && y < 2 * s    ? red
                                          : x >= 7 * s && y < 1 * s ? green
                                                                    : blue;
                EXPECT_TRUE(near(frame.at(x, y), expected, 0)) << x << "," << y;
            }
        }
    }
}

// These command lines are well formed, so each failure comes from the template, the requested
// moment or the output path and exits with 1; BadCommandLinesExitWithTwo covers the lines that
// exit with 2.
TEST(HostFrame, FailuresExitWithOneAndLeaveNoPicture) {
    CodecScratch files;
    std::filesystem::create_directories(files.path("empty"));
    std::filesystem::create_directories(files.path("damaged"));
    files.write("empty/readme.txt", "no template here");
    files.write("damaged/ze.json", "{\"config_v\": 3, \"type\": 1, \"comps\": [");
    // Deliberately not a PNG: if the last run below touched the file, its text would change.
    files.write("old.png", "kept");
    const std::string dynamicZE1 = std::string(TOLVANE_FIXTURES_DIR) + "/import/ze1-dynamic";
    struct Case {
        const char* name;
        std::string arguments;
        std::string output;
    };
    const std::string out = files.path("out.png");
    // The example lasts 2 s at 30 frames a second, so its frames are 0 to 59: time 2 and frame 60
    // are the first values past the end. The last two rows have a drawable frame and fail on the
    // output path alone.
    const Case cases[] = {
        {"missing folder", quoted(files.path("nothing")) + " --time 0", out},
        {"empty folder", quoted(files.path("empty")) + " --time 0", out},
        {"damaged template", quoted(files.path("damaged")) + " --time 0", out},
        {"kind not buildable yet", quoted(dynamicZE1) + " --time 0", out},
        {"time at the end", quoted(kExample) + " --time 2", out},
        {"negative time", quoted(kExample) + " --time -0.5", out},
        {"frame past the end", quoted(kExample) + " --frame 60", out},
        {"output folder missing", quoted(kExample) + " --time 0", files.path("no/out.png")},
        {"output is a folder", quoted(kExample) + " --time 0", files.path("empty")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runHost("frame " + c.arguments + " -o " + quoted(c.output), files), 1)
            << files.read("stderr");
        // The JSON summary belongs to success; a failed run explains itself on stderr only.
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_NE(files.read("stderr").find("tolvane frame: "), std::string::npos)
            << files.read("stderr");
        // The same listing is expected after each case: the files set up above plus the two
        // captured streams. A partly written picture or a temporary file beside them would show up
        // here.
        EXPECT_EQ(files.listing(), "damaged empty old.png stderr stdout");
    }
    // A failed write keeps what was at the output path.
    EXPECT_EQ(runHost("frame " + quoted(kExample) + " --time 9 -o " + quoted(files.path("old.png")),
                      files),
              1);
    EXPECT_EQ(files.read("old.png"), "kept");
}

// Every folder of the malformed ZE2 zoo either draws (exit 0, a PNG) or is refused (exit 1, no
// PNG); the host never crashes on it and never writes into the template folder.
TEST(HostFrame, MalformedTemplatesDrawOrFailCleanly) {
    const std::filesystem::path zoo = std::string(TOLVANE_FIXTURES_DIR) + "/ze2/malformed";
    for (const auto& entry : std::filesystem::directory_iterator(zoo)) {
        // Plain files lying beside the template folders are not templates.
        if (!entry.is_directory()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        // Paths are gathered before and after the run; a file that was added, removed or renamed
        // makes the two lists differ.
        std::vector<std::string> before;
        for (const auto& file : std::filesystem::recursive_directory_iterator(entry.path())) {
            before.push_back(file.path().string());
        }
        CodecScratch files;
        const std::string out = files.path("out.png");
        const int code = runHost(
            "frame " + quoted(entry.path().string()) + " --time 0 -o " + quoted(out), files);
        EXPECT_TRUE(code == 0 || code == 1) << code << " " << files.read("stderr");
        // Checked both ways: success must leave a picture and refusal must leave none. The scratch
        // folder is new for each template, so the file can only come from this run.
        EXPECT_EQ(std::filesystem::exists(out), code == 0);
        std::vector<std::string> after;
        for (const auto& file : std::filesystem::recursive_directory_iterator(entry.path())) {
            after.push_back(file.path().string());
        }
        // Directory iteration has no specified order, so both lists are sorted before they are
        // compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
    }
}

// The decode cache never changes a picture: the sound example's video frame drawn with and
// without it is the same PNG, byte for byte.
TEST(HostFrame, DecodeCacheKeepsThePicture) {
    CodecScratch files;
    const std::string folder = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-sound";
    for (const char* option : {"--no-cache", "--cache-mb 64"}) {
        // Names the file after the option, without its dashes and cut to five characters:
        // "--no-cache" gives no-ca.png and "--cache-mb 64" gives cache.png, the names read below.
        const std::string out = files.path(std::string(option).substr(2, 5) + ".png");
        ASSERT_EQ(
            runHost("frame " + quoted(folder) + " --time 1.5 " + option + " -o " + quoted(out),
                    files),
            0)
            << files.read("stderr");
    }
    // Without this check, two empty reads would count as equal pictures.
    EXPECT_FALSE(files.read("no-ca.png").empty());
    EXPECT_EQ(files.read("no-ca.png"), files.read("cache.png"));
}

TEST(HostFrame, BadCommandLinesExitWithTwo) {
    CodecScratch files;
    const std::string out = " -o " + quoted(files.path("out.png"));
    const std::string example = quoted(kExample);
    // Exit code 2 is for lines refused as usage: a missing folder, moment or output, two moments
    // or two folders, malformed numbers, an unknown option, unfit sizes. A frame of -1 belongs
    // here, while a time of -0.5 exits with 1 in the test above. For the 320 x 180 example, 160x95
    // is not in its proportions (160x90 would be); 1280x720 is, but at four times each side.
    const std::vector<std::string> lines = {
        "frame",
        "frame " + example + out,
        "frame " + example + " --time 0 --frame 0" + out,
        "frame " + example + " --time 0",
        "frame " + example + " --time abc" + out,
        "frame " + example + " --time nan" + out,
        "frame " + example + " --frame 1.5" + out,
        "frame " + example + " --frame -1" + out,
        "frame " + example + " --time 0 --size 160" + out,
        "frame " + example + " --time 0 --size 160x95" + out,
        "frame " + example + " --time 0 --size 0x0" + out,
        "frame " + example + " --time 0 --size 1280x720" + out,
        "frame " + example + " --time 0 --bogus" + out,
        "frame " + example + " " + example + " --time 0" + out,
    };
    for (const std::string& line : lines) {
        EXPECT_EQ(runHost(line, files), 2) << line << "\n" << files.read("stderr");
        EXPECT_EQ(files.read("stdout"), "") << line;
    }
    // Checked once after all the lines: only the captured streams are there, so none of them wrote
    // out.png.
    EXPECT_EQ(files.listing(), "stderr stdout");

    // Asking for help is a success, and the usage text goes to stdout.
    ASSERT_EQ(runHost("frame --help", files), 0);
    EXPECT_NE(files.read("stdout").find("usage: tolvane frame FOLDER"), std::string::npos);
}

// A ZE2 text layer drawn by the host: "AB" in DejaVu Sans Mono at 40 pixels, white on black,
// with its layout origin at (10, 50): each capital fills part of its 24-pixel cell and rises 29
// pixels above the baseline; nothing above or below.
TEST(HostFrame, TextLayersDrawTheirText) {
    CodecScratch files;
    std::filesystem::create_directories(files.path("text"));
    // The template has no assets; the layer carries its own text, size, font and fill. With the
    // anchor at (0, 0), the position (10, 50) is where the layer's origin, and so the start of the
    // baseline, lands.
    files.write("text/ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
        "size": [120, 60], "assets": [],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [120, 60],
            "bg": "#000000", "layers": [
            {"l": 3, "f": 133, "a": 1, "r": [0, 0, 1],
             "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
                {"m": "ADBE Transform Group", "g": 1, "gs": [
                    {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 50, 0]}]},
                {"m": "ADBE Text Properties", "g": 1, "gs": [
                    {"m": "ADBE Text Document", "g": 0, "t": 12,
                     "v": {"c": "AB", "s": 40, "fm": "DejaVu Sans Mono", "fi": "#FFFFFFFF"}}]}]}}
        ]}]})");
    const std::string out = files.path("text.png");
    ASSERT_EQ(
        runHost("frame " + quoted(files.path("text")) + " --frame 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    Picture frame;
    ASSERT_TRUE(readPng(out, frame));
    ASSERT_EQ(frame.width, 120);
    ASSERT_EQ(frame.height, 60);
    // The cells are x 10..33, 34..57 and 58..81. The third has no letter and must stay empty,
    // which shows that the text ends after "B" and that the letters keep to their width.
    for (int cell = 0; cell < 3; ++cell) {
        int white = 0;
        // Rows 22 to 49, just inside the 29 pixels a capital rises above the baseline at 50.
        for (int y = 50 - 28; y < 50; ++y) {
            for (int x = 10 + 24 * cell; x < 10 + 24 * (cell + 1); ++x) {
                if (frame.at(x, y)[0] > 200 && frame.at(x, y)[1] > 200) ++white;
            }
        }
        if (cell < 2) {
            // A cell holds 24 x 28 = 672 pixels; more than 60 bright ones prove a letter is there
            // without depending on its exact shape or smoothed edges.
            EXPECT_GT(white, 60) << cell;
        } else {
            EXPECT_EQ(white, 0) << cell;
        }
    }
    const uint8_t black[4] = {0, 0, 0, 255};
    // Row 10 is above the capitals' tops and row 56 below the baseline; both must be the plain
    // opaque background over the whole width.
    for (int x = 0; x < 120; ++x) {
        EXPECT_TRUE(near(frame.at(x, 10), black, 0)) << x;
        EXPECT_TRUE(near(frame.at(x, 56), black, 0)) << x;
    }
}
