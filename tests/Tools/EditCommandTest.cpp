// `tolvane edit` and `tolvane hit` on a small template: a keyframe added by stream path shows
// from its frame on, --set holds a value at every time, refused edits leave no picture, and the
// layers under points come out as JSON.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/EditingTemplate.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own scratch
// folder and an unedited template, and no picture or edit carries over from one test to another.
class EditCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(mFiles.path("tpl"));
        mFiles.write("tpl/ze.json", TolvaneTest::editingTemplateText());
        mFolder = quoted(mFiles.path("tpl"));
    }

    // The green of the pixel at (x, y) of a PNG: 255 on the white square, 0x40 on the grey.
    int green(const std::string& png, int x, int y) {
        // An unreadable picture gives -1, which no channel value can equal, so the caller's
        // comparison fails without a separate check.
        TolvaneTest::PngPicture picture;
        if (!TolvaneTest::readPngPicture(png, picture)) return -1;
        return picture.at(x, y)[1];
    }

    CodecScratch mFiles;
    // Already quoted for the command line: tests join it straight into the arguments and must not
    // quote it again.
    std::string mFolder;
};

const std::string kOpacity = TolvaneTest::kSquareOpacityPath;
const std::string kPosition = TolvaneTest::kSquarePositionPath;

}  // namespace

// Covers both kinds of edit: keyframes, whose effect depends on the frame drawn, and --set, whose
// value holds throughout. Each run names its edits anew and starts from the same template file.
TEST_F(EditCommandTest, AKeyframeShowsFromItsFrameOn) {
    // Linear keys: opaque up to 0.4 s, transparent from 0.5 s; frames 3 and 4 show the square
    // whole, frame 5 not at all.
    const std::string edits = " --keyframe " + quoted(kOpacity + "@0.4=100") + " --keyframe " +
                              quoted(kOpacity + "@0.5=0");
    struct Case {
        int frame;
        int square;
    };
    // Frame 3 lies before the first key and takes that key's value, 100; frame 4 falls on the
    // first key and frame 5 on the second, where the grey behind the square shows through.
    for (const Case& c : {Case{3, 255}, Case{4, 255}, Case{5, 0x40}}) {
        const std::string out = mFiles.path("out" + std::to_string(c.frame) + ".png");
        ASSERT_EQ(runHost("edit " + mFolder + edits + " --frame " + std::to_string(c.frame) +
                              " -o " + quoted(out),
                          mFiles),
                  0)
            << mFiles.read("stderr");
        EXPECT_EQ(green(out, 5, 5), c.square) << "frame " << c.frame;
        // A point outside the square, which has to stay grey in all three frames: an edit that
        // changed the whole picture would show here.
        EXPECT_EQ(green(out, 15, 15), 0x40) << "frame " << c.frame;
    }
    // Standard output now holds the report of the loop's last run, so the frame expected is 5.
    Tolvane::Core::JsonDocument json;
    json.Parse(mFiles.read("stdout").c_str());
    ASSERT_TRUE(json.IsObject());
    EXPECT_EQ(json["frame"].GetInt(), 5);
    // The size is checked before indexing. The edits are reported in command-line order, so entry
    // 1 is the second --keyframe; its time, 0.5, is exact in binary and can be compared for
    // equality.
    ASSERT_EQ(json["edits"].Size(), 2u);
    EXPECT_EQ(std::string(json["edits"][1]["path"].GetString()), kOpacity);
    EXPECT_EQ(json["edits"][1]["keyframe"].GetDouble(), 0.5);

    // --set moves the square for good: its corner at (12, 12).
    const std::string moved = mFiles.path("moved.png");
    ASSERT_EQ(runHost("edit " + mFolder + " --set " + quoted(kPosition + "=[12, 12, 0]") +
                          " --frame 9 -o " + quoted(moved),
                      mFiles),
              0)
        << mFiles.read("stderr");
    // This point was inside the square at its first place (2..10) and is now bare background,
    // which shows that the square was moved and not drawn twice.
    EXPECT_EQ(green(moved, 5, 5), 0x40);
    EXPECT_EQ(green(moved, 13, 13), 255);
}

// Exit code 1 is for a well-formed command that the template cannot satisfy, 2 for a command line
// that is wrong in itself.
TEST_F(EditCommandTest, RefusedEditsAndBadCommandLines) {
    struct Case {
        std::string arguments;
        int code;
    };
    const std::string out = " -o " + quoted(mFiles.path("bad.png"));
    // The first four rows fail on the template: two numbers for the position, a word for a number,
    // an unknown stream, and frame 10, one past the last frame drawn above. The rest fail as
    // command lines: no value, a keyframe without a time, a negative time, no --frame, and neither
    // edit nor output. Apart from the last, each row has a single defect, so its code can be
    // traced to that defect.
    const std::vector<Case> cases = {
        {mFolder + " --set " + quoted(kPosition + "=1,2") + " --frame 0" + out, 1},
        {mFolder + " --set " + quoted(kOpacity + "=half") + " --frame 0" + out, 1},
        {mFolder + " --set " + quoted("main:9$$0:ADBE Transform Group$$0:x=1") + " --frame 0" + out,
         1},
        {mFolder + " --set " + quoted(kOpacity + "=50") + " --frame 10" + out, 1},
        {mFolder + " --set " + quoted(kOpacity) + " --frame 0" + out, 2},
        {mFolder + " --keyframe " + quoted(kOpacity + "=50") + " --frame 0" + out, 2},
        {mFolder + " --keyframe " + quoted(kOpacity + "@-1=50") + " --frame 0" + out, 2},
        {mFolder + " --set " + quoted(kOpacity + "=50") + out, 2},
        {mFolder + " --frame 0", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runHost("edit " + c.arguments, mFiles), c.code) << c.arguments;
        EXPECT_EQ(mFiles.read("stdout"), "") << c.arguments;
        // The rows share one output name, so a picture left by one row also fails the rows after
        // it; the first failure reported is the one to look at.
        EXPECT_FALSE(mFiles.exists("bad.png")) << c.arguments;
    }
}

TEST_F(EditCommandTest, HitListsTheLayersUnderThePoint) {
    struct Case {
        std::string point;
        std::vector<std::string> keys;
    };
    // The keys are compared in order, main:1 ahead of main:2. A point outside the picture is no
    // error: the host still exits 0 and lists no layers. That row also needs "-1" to be read as a
    // coordinate and not as an option.
    const std::vector<Case> cases = {
        {"5 5", {"main:1", "main:2"}},
        {"10.5 5", {"main:1"}},  // right of the square (2..10)
        {"15 15", {"main:1"}},
        {"-1 5", {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runHost("hit " + mFolder + " --time 0.2 " + c.point, mFiles), 0)
            << mFiles.read("stderr");
        Tolvane::Core::JsonDocument json;
        json.Parse(mFiles.read("stdout").c_str());
        ASSERT_TRUE(json.IsObject()) << c.point;
        std::vector<std::string> keys;
        for (const auto& layer : json["layers"].GetArray())
            keys.push_back(layer["key"].GetString());
        EXPECT_EQ(keys, c.keys) << c.point;
    }
    ASSERT_EQ(runHost("hit " + mFolder + " --time 0 5 5", mFiles), 0);
    Tolvane::Core::JsonDocument json;
    json.Parse(mFiles.read("stdout").c_str());
    // Entry 1 is the square, by the order checked in the first case above. The two corner values
    // are the ends of its 2..10 extent, one in x and one in y.
    const auto& square = json["layers"][1];
    EXPECT_EQ(square["corners"][0][0].GetDouble(), 2.0);
    EXPECT_EQ(square["corners"][2][1].GetDouble(), 10.0);
    // Indexing a missing member would trip RapidJSON's assertion, so its presence is required
    // first.
    ASSERT_TRUE(json["streams"].HasMember("main:2"));
    EXPECT_EQ(std::string(json["streams"]["main:2"][0].GetString()), kOpacity);

    // Time 5 is a valid number that this template refuses, hence 1. The three runs below give 2:
    // no --time, one coordinate only, and a coordinate that is not a number.
    EXPECT_EQ(runHost("hit " + mFolder + " --time 5 5 5", mFiles), 1);
    EXPECT_EQ(runHost("hit " + mFolder + " 5 5", mFiles), 2);
    EXPECT_EQ(runHost("hit " + mFolder + " --time 0 5", mFiles), 2);
    EXPECT_EQ(runHost("hit " + mFolder + " --time 0 5 x", mFiles), 2);
}

// Every stream path `info` lists for a bundled example names a stream `edit` finds: setting it to
// its own default draws frame 0.
TEST(HostEditExamples, EveryPathInfoListsIsAcceptedByEdit) {
    CodecScratch files;
    // Counts the streams tried, so that an empty examples folder, or examples listing no editable
    // stream, cannot pass unnoticed.
    size_t paths = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TOLVANE_EXAMPLES_DIR)) {
        // examples/api holds a program and examples/face-sticker a face sticker, not templates.
        if (!entry.is_directory() || entry.path().filename() == "api" ||
            entry.path().filename() == "face-sticker")
            continue;
        const std::string folder = quoted(entry.path().string());
        SCOPED_TRACE(folder);
        ASSERT_EQ(runHost("info " + folder, files), 0) << files.read("stderr");
        Tolvane::Core::JsonDocument info;
        // Parse copies the strings it keeps, so the document stays valid while the edit runs below
        // write their own standard output.
        info.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(info.IsObject());
        for (const auto& member : info["editableProperties"]["members"].GetArray()) {
            // Groups are passed over; the other members must each give a stream path and a
            // default.
            if (member["group"].GetBool()) continue;
            const std::string path = member["streamPath"].GetString();
            // The default as edit's VALUE: a number, or numbers joined by commas.
            const Tolvane::Core::JsonValue& value = member["default"];
            // A default of 0.5 becomes "0.500000" and [1, 2] becomes "1.000000,2.000000". Digits
            // past the sixth decimal are lost, which does not matter here because only acceptance
            // is tested, not the picture.
            std::string text;
            if (value.IsNumber()) {
                text = std::to_string(value.GetDouble());
            } else if (value.IsArray()) {
                for (const auto& element : value.GetArray())
                    text += (text.empty() ? "" : ",") + std::to_string(element.GetDouble());
            }
            // A default of another type, or an empty array, leaves no text and ends the whole test
            // here; a new kind of default needs its own branch above.
            ASSERT_FALSE(text.empty()) << path;
            ++paths;
            // EXPECT rather than ASSERT, so that one refused stream does not keep the remaining
            // ones from being tried.
            EXPECT_EQ(runHost("edit " + folder + " --set " + quoted(path + "=" + text) +
                                  " --frame 0 -o " + quoted(files.path("edited.png")),
                              files),
                      0)
                << path << "\n"
                << files.read("stderr");
        }
    }
    EXPECT_GT(paths, 0u);
}
