// One table of limits, checked when a command starts: pictures up to 16384 pixels a side and
// 8192 x 8192 in all, video frames up to 8192 a side and 4096 x 2304 in all, 1 to 100000000
// frames. Templates, command-line sizes and media beyond them fail at once (exit 1 for an
// input, 2 for a command-line value) and leave no output; a tree whose frames would draw more
// than 4096 layers is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ImageSamples.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

std::string bodymovin(const std::string& measures) {
    return R"({"v": "5.7.4", )" + measures +
           R"(, "ip": 0, "layers": [{"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8,
               "ip": 0, "op": 1000000000}]})";
}

TEST(HostLimits, TemplatesBeyondTheTableAreRefusedByEveryCommand) {
    const struct {
        const char* file;
        std::string description;
        int frame, render;  // exit codes
    } cases[] = {
        {"data.json", bodymovin(R"("fr": 10, "op": 10, "w": 20000, "h": 10)"), 1, 1},
        {"data.json", bodymovin(R"("fr": 10, "op": 10, "w": 1000000000, "h": 1000000000)"), 1, 1},
        {"data.json", bodymovin(R"("fr": 10, "op": 10, "w": 16384, "h": 16384)"), 1, 1},
        {"data.json", bodymovin(R"("fr": 10, "op": 200000000, "w": 8, "h": 8)"), 1, 1},
        {"data.json", bodymovin(R"("fr": 10, "op": 1e18, "w": 8, "h": 8)"), 1, 1},
        // A picture may be drawn this wide, a video frame may not.
        {"data.json", bodymovin(R"("fr": 10, "op": 10, "w": 8200, "h": 8)"), 0, 1},
        {"ze.json",
         R"({"type": 1, "main": "m", "fps": 10, "size": [20000, 10],
             "comps": [{"name": "m", "duration": 10, "size": [20000, 10]}]})",
         1, 1},
        {"config.json",
         R"({"type": 1, "fps": 10, "main": "m",
             "comps": [{"name": "m", "duration": 10, "size": [20000, 10]}]})",
         1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        CodecScratch folder, files;
        folder.write(c.file, c.description);
        const std::string template_ = quoted(folder.folder());
        EXPECT_EQ(runHost("render " + template_ + " -o " + quoted(files.path("out.mp4")), files),
                  c.render)
            << files.read("stderr");
        EXPECT_EQ(
            runHost("frame " + template_ + " --frame 0 -o " + quoted(files.path("f.png")), files),
            c.frame)
            << files.read("stderr");
        if (c.frame != 0) {
            EXPECT_EQ(runHost("info " + template_, files), 1);
            EXPECT_EQ(files.read("stdout"), "");
        }
        EXPECT_FALSE(files.exists("out.mp4"));
        EXPECT_EQ(files.exists("f.png"), c.frame == 0);
    }
}

TEST(HostLimits, CommandLineSizesAndMediaBeyondTheTableAreRefused) {
    CodecScratch files;
    files.write("sound.wav", "");
    // A GIF of one 1 x 1 frame on a screen of 8192 x 8192 (a video of that size is refused).
    files.write("screen.gif", ImageSamples::gif(8192, 8192, {{255, 0, 0, 255}, {0, 0, 0, 255}},
                                                {0, 0, 1, 1, {0}, false}, -1));
    files.write("small.gif",
                ImageSamples::gif(8, 8, {{255, 0, 0, 255}, {0, 0, 0, 255}},
                                  {0, 0, 8, 8, std::vector<uint8_t>(64, 0), false}, -1));
    const std::string out = quoted(files.path("out"));
    const struct {
        std::string arguments;
        int code;
    } cases[] = {
        {"text hello --size 16384x16384 -o " + out, 2},
        {"text hello --size 9000x9000 -o " + out, 2},
        {"waveform " + quoted(files.path("sound.wav")) + " --size 16384x4097 -o " + out, 2},
        {"compose " + quoted(files.path("small.gif")) + " --size 8192x8192 -o " + out, 2},
        {"compose " + quoted(files.path("screen.gif")) + " -o " + out, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(runHost(c.arguments, files), c.code) << files.read("stderr");
        EXPECT_NE(files.read("stderr").find("too large"), std::string::npos)
            << files.read("stderr");
        EXPECT_FALSE(files.exists("out"));
    }
}

// c(k) shows c(k + 1) three times, 22 compositions deep: 3^21 paths in a few kilobytes.
TEST(HostLimits, CompositionsThatMultiplyAreRefusedAtOnce) {
    std::string comps, assets;
    for (int i = 0; i < 22; ++i) {
        const std::string next = i < 21 ? "k" + std::to_string(i + 1) : "solid";
        std::string layers;
        for (int c = 0; c < 3; ++c)
            layers += std::string(c ? ", " : "") + R"({"l": 0, "f": 1, "a": )" +
                      std::to_string(c + 1) + R"(, "s": ")" + next + R"(", "r": [0, 0, 1]})";
        comps += std::string(i ? ", " : "") + R"({"name": "c)" + std::to_string(i) +
                 R"(", "duration": 10, "size": [8, 8], "layers": [)" + layers + "]}";
        if (i < 21)
            assets += R"({"key": "k)" + std::to_string(i + 1) + R"(", "type": 3, "name": "c)" +
                      std::to_string(i + 1) + R"("}, )";
    }
    assets += R"({"key": "solid", "type": 4, "name": "#FF0000", "size": [8, 8]})";
    CodecScratch folder;
    folder.write("ze.json", R"({"type": 1, "main": "c0", "fps": 10, "size": [8, 8], "comps": [)" +
                                comps + R"(], "assets": [)" + assets + "]}");
    // With the decode cache too (render's default): a refused tree is never weighed by it.
    for (const std::string command :
         {"frame --frame 0 -o out.png", "frame --frame 0 --cache-mb 64 -o out.png",
          "render -o out.mp4"}) {
        SCOPED_TRACE(command);
        CodecScratch files;
        const size_t space = command.find(' ');
        const size_t output = command.rfind(' ');
        EXPECT_EQ(runHost(command.substr(0, space) + " " + quoted(folder.folder()) +
                              command.substr(space, output - space) + " " +
                              quoted(files.path(command.substr(output + 1))),
                          files),
                  1);
        EXPECT_NE(files.read("stderr").find("more than 4096 layers"), std::string::npos)
            << files.read("stderr");
        EXPECT_FALSE(files.exists(command.substr(output + 1)));
    }
}

}  // namespace
