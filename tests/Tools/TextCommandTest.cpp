// `tolvane text`: the PNG's ink matches the box the command reports from the text engine's
// layout, --fill colours it, --style paints a style file's layers, and bad input fails.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Text/FontDiscovery.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

}  // namespace

TEST(HostText, TheInkMatchesTheReportedLayout) {
    CodecScratch files;
    const std::string out = files.path("text.png");
    ASSERT_EQ(
        runHost("text 'Hello 世界' -o " + quoted(out) + " --size 300x80 --fill '#FF0000'", files),
        0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument json;
    json.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(json.IsObject()) << files.read("stdout");
    EXPECT_EQ(json["size"][0].GetInt(), 300);
    EXPECT_EQ(json["fontSize"].GetInt(), 48);
    const auto& ink = json["ink"];
    TolvaneTest::PngPicture picture;
    ASSERT_TRUE(TolvaneTest::readPngPicture(out, picture));
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 80);
    int x0 = picture.width, y0 = picture.height, x1 = 0, y1 = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[3] == 0) continue;
            EXPECT_EQ(p[2], 255) << "red at " << x << ", " << y;
            EXPECT_EQ(p[1], 0) << "red at " << x << ", " << y;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_NEAR(x0, ink[0].GetDouble(), 1);
    EXPECT_NEAR(y0, ink[1].GetDouble(), 1);
    EXPECT_NEAR(x1, ink[0].GetDouble() + ink[2].GetDouble(), 1);
    EXPECT_NEAR(y1, ink[1].GetDouble() + ink[3].GetDouble(), 1);
}

TEST(HostText, StylesAndBadInput) {
    CodecScratch files;
    files.write("ze.json", R"({"style_s": [{"bt": 1, "pt": 0, "attr": {"c": ["#FF00FF00"]}}]})");
    const std::string out = files.path("styled.png");
    ASSERT_EQ(runHost("text Hi -o " + quoted(out) + " --style " + quoted(files.folder()), files), 0)
        << files.read("stderr");
    TolvaneTest::PngPicture picture;
    ASSERT_TRUE(TolvaneTest::readPngPicture(out, picture));
    bool green = false;
    for (int y = 0; y < picture.height && !green; ++y) {
        for (int x = 0; x < picture.width && !green; ++x) {
            const uint8_t* p = picture.at(x, y);
            green = p[3] == 255 && p[1] == 255 && p[0] == 0 && p[2] == 0;
        }
    }
    EXPECT_TRUE(green) << "the style's green fill";

    struct Case {
        std::string arguments;
        int code;
    };
    const std::string bad = " -o " + quoted(files.path("bad.png"));
    for (const Case& c :
         {Case{"Hi" + bad + " --style " + quoted(files.path("none")), 1},
          Case{"Hi" + bad + " --size 0x10", 2}, Case{"Hi" + bad + " --fill red", 2},
          Case{"Hi" + bad + " --font-size 0", 2}, Case{"Hi", 2}, Case{bad.substr(1), 2}}) {
        EXPECT_EQ(runHost("text " + c.arguments, files), c.code) << c.arguments;
        EXPECT_FALSE(files.exists("bad.png")) << c.arguments;
    }
}

// DejaVu Sans at 40 pixels: "H" advances 30 with ink from 3 to 27 right of the pen and 29 above
// the baseline; "I" advances 12 with ink from 3 to 8. The first baseline lies 30 below the top.
TEST(HostText, AlignmentAndLineHeight) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::ifstream(font).good()) GTEST_SKIP() << "no " << font;
    CodecScratch files;
    const std::string out = files.path("aligned.png");
    const std::string common = " -o " + quoted(out) + " --font " + quoted(font) + " --font-size 40";
    struct Case {
        std::string arguments;
        double ink[4];  // x, y, w, h
    };
    for (const Case& c : {
             // Right: the pen of "HH" (60 wide) at 240 - 60; its ink from 183 to 237.
             Case{"HH --size 240x80 --align right", {183, 1, 54, 29}},
             // Centre: the pen at 120 - 30 = 90.
             Case{"HH --size 240x80 --align center", {93, 1, 54, 29}},
             // The second line's baseline 70 below the first's (30): its ink ends at 100.
             Case{"'I\nI' --size 100x120 --line-height 70", {3, 1, 5, 99}},
         }) {
        ASSERT_EQ(runHost("text " + c.arguments + common, files), 0)
            << c.arguments << ": " << files.read("stderr");
        Tolvane::Core::JsonDocument json;
        json.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(json.IsObject()) << files.read("stdout");
        for (rapidjson::SizeType i = 0; i < 4; ++i) {
            EXPECT_NEAR(json["ink"][i].GetDouble(), c.ink[i], 1) << c.arguments << " " << i;
        }
        TolvaneTest::PngPicture picture;
        ASSERT_TRUE(TolvaneTest::readPngPicture(out, picture));
        int x0 = picture.width, x1 = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.at(x, y)[3] == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
            }
        }
        EXPECT_NEAR(x0, c.ink[0], 1) << c.arguments;
        EXPECT_NEAR(x1, c.ink[0] + c.ink[2], 1) << c.arguments;
    }
    for (const std::string& bad : {std::string("--align middle"), std::string("--line-height 0"),
                                   std::string("--line-height x")}) {
        EXPECT_EQ(runHost("text Hi -o " + quoted(files.path("bad.png")) + " " + bad, files), 2)
            << bad;
        EXPECT_FALSE(files.exists("bad.png")) << bad;
    }
}

// A font family that is not installed is drawn with the system's best match for it: "Helvetica"
// with the face fontconfig picks for it (a sans face: DejaVu Sans with the packages the build
// installs), "Times" with a serif one (DejaVu Serif); the picture is the one the matched family
// gives by name, and a warning line names the stand-in once. An installed family draws with no
// warning.
TEST(HostText, FamiliesNotInstalledTakeTheSystemsMatch) {
    Tolvane::Core::FontDiscovery* system = Tolvane::Core::FontDiscovery::Installed();
    ASSERT_NE(system, nullptr);
    CodecScratch files;
    auto draw = [&files](const std::string& font, std::string& log) {
        const std::string out = files.path("text.png");
        EXPECT_EQ(runHost("text 'Hamburgefonts' -o " + quoted(out) + " --size 480x80 --font " +
                              quoted(font),
                          files),
                  0)
            << files.read("stderr");
        log = files.read("stderr");
        return files.read("text.png");
    };
    std::string sansFamily, serifFamily;
    ASSERT_FALSE(system->matchFontFile("Helvetica", sansFamily).empty());
    ASSERT_FALSE(system->matchFontFile("Times", serifFamily).empty());
    EXPECT_NE(sansFamily, serifFamily);
    EXPECT_EQ(serifFamily.find("Sans"), std::string::npos) << serifFamily;
    for (const auto& [asked, matched] : {std::pair{std::string("Helvetica"), sansFamily},
                                         std::pair{std::string("Times"), serifFamily}}) {
        SCOPED_TRACE(asked);
        std::string standInLog, matchedLog;
        const std::string standIn = draw(asked, standInLog);
        const std::string byName = draw(matched, matchedLog);
        EXPECT_FALSE(standIn.empty());
        EXPECT_EQ(standIn, byName);
        const size_t line = standInLog.find("\"" + asked + "\" is not installed");
        ASSERT_NE(line, std::string::npos) << standInLog;
        EXPECT_EQ(standInLog.find("\"" + asked + "\" is not installed", line + 1),
                  std::string::npos);
        EXPECT_NE(standInLog.find("\"" + matched + "\"", line), std::string::npos) << standInLog;
        EXPECT_EQ(matchedLog.find("is not installed"), std::string::npos) << matchedLog;
    }
    // With the build's packages: a sans and a serif face of DejaVu.
    if (sansFamily.rfind("DejaVu", 0) == 0) {
        EXPECT_EQ(sansFamily, "DejaVu Sans");
        EXPECT_EQ(serifFamily, "DejaVu Serif");
    }
}

// With no font named the text is drawn in the default family's own face, a proportional one:
// "Noto Sans CJK SC" lives in a collection beside "Noto Sans Mono CJK SC", whose glyphs all
// advance alike. Eight narrow letters then ink well under half the width of eight wide ones, and
// the picture is the one the family gives by name; a mono face would ink them alike.
TEST(HostText, NoFontNamedDrawsTheDefaultFamilysOwnFace) {
    Tolvane::Core::FontDiscovery* system = Tolvane::Core::FontDiscovery::Installed();
    ASSERT_NE(system, nullptr);
    if (system->findFontFile("Noto Sans CJK SC").empty()) GTEST_SKIP() << "no fonts-noto-cjk";
    CodecScratch files;
    auto draw = [&files](const std::string& text, const std::string& font, double& width) {
        const std::string out = files.path("text.png");
        EXPECT_EQ(runHost("text " + text + " -o " + quoted(out) + " --size 600x80" + font, files),
                  0)
            << files.read("stderr");
        Tolvane::Core::JsonDocument json;
        json.Parse(files.read("stdout").c_str());
        width = json.IsObject() && json.HasMember("ink") ? json["ink"][2].GetDouble() : 0;
        return files.read("text.png");
    };
    double narrow = 0, wide = 0, named = 0;
    const std::string unnamed = draw("iiiiiiii", "", narrow);
    draw("MMMMMMMM", "", wide);
    const std::string byName = draw("iiiiiiii", " --font 'Noto Sans CJK SC'", named);
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, wide / 2) << "narrow " << narrow << ", wide " << wide;
    EXPECT_EQ(unnamed, byName);
    EXPECT_EQ(narrow, named);
    // The help names the default font and what stands in for a family that is not installed.
    ASSERT_EQ(runHost("text --help", files), 0);
    const std::string help = files.read("stdout");
    EXPECT_NE(help.find("\"Noto Sans CJK SC\""), std::string::npos) << help;
    EXPECT_NE(help.find("not installed"), std::string::npos) << help;
}
