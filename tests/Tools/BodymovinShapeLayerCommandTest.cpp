// `tolvane frame` and `tolvane info` on small Bodymovin files with one 100 x 100 shape layer:
//   - masks on a shape layer whose anchor (200, 0) brings the layer's x 200..300 into the
//     100 x 100 composition: a red square fills it, an Add mask keeps layer x 200..260
//     (composition x 0..60) and an Intersect mask keeps a second band of it. The Intersect
//     mask lies outside the layer's 0..100 rectangle but inside the picture, so it counts.
//   - trim paths and repeaters, which are read but not drawn: named once in a warning line,
//     listed by `info` and in the frame's summary.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

std::string number(double value) { return std::to_string(value); }

// A closed rectangular mask path over layer x from..to, y 0..100.
std::string mask(const char* mode, double from, double to) {
    return R"({"mode": ")" + std::string(mode) +
           R"(", "inv": false, "o": {"a": 0, "k": 100}, "x": {"a": 0, "k": 0},
        "pt": {"a": 0, "k": {"c": true, "i": [[0, 0], [0, 0], [0, 0], [0, 0]],
               "o": [[0, 0], [0, 0], [0, 0], [0, 0]], "v": [[)" +
           number(from) + ", 0], [" + number(to) + ", 0], [" + number(to) + ", 100], [" +
           number(from) + ", 100]]}}}";
}

// One shape layer anchored at (anchor, 0) and placed at (0, 0): a 100 x 100 red rectangle about
// (anchor + 50, 50), extra items after its fill, and the masks given.
std::string shapeLayer(int index, double anchor, const std::string& masks,
                       const std::string& extraItems) {
    return R"({"ty": 4, "ind": )" + std::to_string(index) +
           R"(, "ip": 0, "op": 10, "st": 0, "sr": 1,
        "ks": {"a": {"a": 0, "k": [)" +
           number(anchor) + R"(, 0, 0]}, "p": {"a": 0, "k": [0, 0, 0]},
               "s": {"a": 0, "k": [100, 100, 100]}, "r": {"a": 0, "k": 0},
               "o": {"a": 0, "k": 100}},
        "masksProperties": [)" +
           masks + R"(],
        "shapes": [{"ty": "gr", "it": [
            {"ty": "rc", "d": 1, "s": {"a": 0, "k": [100, 100]},
             "p": {"a": 0, "k": [)" +
           number(anchor + 50) + R"(, 50]}, "r": {"a": 0, "k": 0}},
            {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}})" +
           extraItems + R"(,
            {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},
             "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]}]})";
}

std::string animation(const std::string& layers) {
    return R"({"v": "5.7.0", "fr": 10, "ip": 0, "op": 10, "w": 100, "h": 100, "layers": [)" +
           layers + "]}";
}

}  // namespace

TEST(HostBodymovinShapeLayer, IntersectMasksCountWhereTheTransformDrawsThem) {
    const struct {
        const char* name;
        double anchor;
        std::string masks;
        bool red[4];  // at composition x 20, 45, 55, 80 (y 50)
    } kCases[] = {
        // Layer x 240..300 is composition x 40..100: the masks share x 40..60.
        {"overlapping",
         200,
         mask("a", 200, 260) + ", " + mask("i", 240, 300),
         {false, true, true, false}},
        // Layer x 270..300 shares nothing with the first mask: nothing is left.
        {"apart",
         200,
         mask("a", 200, 260) + ", " + mask("i", 270, 300),
         {false, false, false, false}},
        // The same picture drawn without the anchor: everything moved by the same offset.
        {"unanchored", 0, mask("a", 0, 60) + ", " + mask("i", 40, 100), {false, true, true, false}},
        // The first mask alone.
        {"one mask", 200, mask("a", 200, 260), {true, true, true, false}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CodecScratch files;
        files.write("data.json", animation(shapeLayer(1, c.anchor, c.masks, "")));
        const std::string out = files.path("frame.png");
        ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --time 0 -o " + quoted(out), files),
                  0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(out));
        const int xs[4] = {20, 45, 55, 80};
        for (int i = 0; i < 4; ++i) {
            const uint8_t* p = picture.at(xs[i], 50);
            // Stored blue, green, red, alpha; red shows as red 255, green 0.
            const bool red = p[2] > 200 && p[1] < 30 && p[3] > 200;
            const bool empty = p[2] < 30;
            EXPECT_TRUE(c.red[i] ? red : empty)
                << "x " << xs[i] << ": " << int(p[2]) << "," << int(p[1]) << "," << int(p[0]) << ","
                << int(p[3]);
        }
    }
}

TEST(HostBodymovinShapeLayer, ItemsThatAreNotDrawnAreNamed) {
    CodecScratch files;
    const std::string trim =
        R"(, {"ty": "tm", "s": {"a": 0, "k": 0}, "e": {"a": 0, "k": 50}, "o": {"a": 0, "k": 0},
              "m": 1})";
    const std::string repeater =
        R"(, {"ty": "gr", "it": [{"ty": "rp", "c": {"a": 0, "k": 3}, "o": {"a": 0, "k": 0}},
              {"ty": "rd", "hd": true, "r": {"a": 0, "k": 5}}]})";
    // Two layers with trim paths (one warning for both); a hidden rounded-corner item is not
    // named: hidden, it changes nothing.
    files.write("data.json", animation(shapeLayer(1, 0, "", trim + repeater) + ", " +
                                       shapeLayer(2, 0, "", trim)));
    ASSERT_EQ(runHost("info " + quoted(files.folder()), files), 0) << files.read("stderr");
    Tolvane::Core::JsonDocument info;
    info.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(info.IsObject() && info.HasMember("notDrawn")) << files.read("stdout");
    std::vector<std::string> listed;
    for (const auto& kind : info["notDrawn"].GetArray()) listed.emplace_back(kind.GetString());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"repeaters", "trim paths"}));

    const std::string out = files.path("frame.png");
    ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --time 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject() && summary.HasMember("notDrawn")) << files.read("stdout");
    listed.clear();
    for (const auto& kind : summary["notDrawn"].GetArray()) listed.emplace_back(kind.GetString());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"repeaters", "trim paths"}));
    const std::string log = files.read("stderr");
    for (const char* line : {"trim paths are not drawn", "repeaters are not drawn"}) {
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("rounded corners"), std::string::npos) << log;

    // A file without such items lists none.
    files.write("data.json", animation(shapeLayer(1, 0, "", "")));
    ASSERT_EQ(runHost("frame " + quoted(files.folder()) + " --time 0 -o " + quoted(out), files), 0)
        << files.read("stderr");
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject() && summary.HasMember("notDrawn")) << files.read("stdout");
    EXPECT_EQ(summary["notDrawn"].Size(), 0u);
}
