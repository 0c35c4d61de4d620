// Inputs made to exhaust the host: JSON nested far deeper than the engine reads, more records
// than the table allows, a dynamic layout over thousands of files, a layer stacked with
// effects. Each ends with exit code 1 and a message naming the input, before anything large is
// built, and leaves no output. The big inputs are made here, at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/HostRun.h"
#include "support/ImageSamples.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string solidPng(int w, int h, const ImageSamples::Rgba& colour) {
    return ImageSamples::palettePng(ImageSamples::Picture(static_cast<size_t>(w) * h, colour), w,
                                    h);
}

// A 20 x 20 template filled by the replaceable picture "photo" (green), and a red 4 x 3 picture.
void writePhotoTemplate(const CodecScratch& files) {
    std::filesystem::create_directories(files.path("photo/assets"));
    files.write("photo/ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
        "size": [20, 20],
        "assets": [{"key": "img", "type": 1, "name": "slot.png", "size": [20, 20],
                    "ui_key": "photo", "ui": {"type": 1}}],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [20, 20],
            "layers": [{"l": 0, "f": 1, "a": 1, "s": "img", "ui_key": "photo", "r": [0, 0, 1]}]}]})");
    files.write("photo/assets/slot.png", solidPng(20, 20, {0, 255, 0, 255}));
    files.write("red.png", solidPng(4, 3, {255, 0, 0, 255}));
}

// "[{...}, {...}, ...]": count copies of the record.
std::string records(const std::string& record, int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + record;
    return text + "]";
}

}  // namespace

// 200000 levels would overflow the stack of a recursive parser (400 KB of text); 513 levels are
// one past what the engine reads. Every command refuses both, naming the file; 512 levels are
// read (the arrays in it are no records: nothing is applied, and the frame is drawn).
TEST(HostHostileInput, JsonNestedTooDeepIsRefusedByEveryCommand) {
    CodecScratch files;
    writePhotoTemplate(files);
    files.write("deep.json", nested(200000));
    files.write("past.json", nested(513));
    files.write("limit.json", nested(512));
    const std::string tpl = quoted(files.path("photo"));
    const std::string png = " -o " + quoted(files.path("out.png"));
    const std::string mp4 = " -o " + quoted(files.path("out.mp4"));
    const struct {
        std::string arguments;
        const char* file;
    } cases[] = {
        {"frame " + tpl + " --time 0" + png + " --replace", "deep.json"},
        {"frame " + tpl + " --time 0" + png + " --gen1-records", "deep.json"},
        {"render " + tpl + mp4 + " --gen1-records", "deep.json"},
        {"preview " + tpl + " --headless --frames 1 --replace", "deep.json"},
        {"info " + tpl + " --replace", "deep.json"},
        {"frame " + tpl + " --time 0" + png + " --replace", "past.json"},
        {"render " + tpl + mp4 + " --replace", "past.json"},
        {"frame " + tpl + " --time 0" + png + " --gen1-records", "past.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.file);
        const std::string path = files.path(c.file);
        EXPECT_EQ(runHost(c.arguments + " " + quoted(path), files), 1) << files.read("stderr");
        const std::string err = files.read("stderr");
        EXPECT_NE(err.find(path + " is nested deeper than 512 levels"), std::string::npos) << err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.png"));
        EXPECT_FALSE(files.exists("out.mp4"));
    }
    for (const char* option : {"--replace", "--gen1-records"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(runHost("frame " + tpl + " --time 0 -o " + quoted(files.path("out.png")) + " " +
                              option + " " + quoted(files.path("limit.json")),
                          files),
                  0)
            << files.read("stderr");
        EXPECT_TRUE(files.exists("out.png"));
    }
}

// One record past the table's 10000 is refused whole, by name, before the template is drawn.
TEST(HostHostileInput, MoreRecordsThanTheTableAreRefused) {
    CodecScratch files;
    writePhotoTemplate(files);
    const std::string red = files.path("red.png");
    files.write("replace.json", records(R"({"type": 1, "main_file": ")" + red + R"("})", 10001));
    files.write("records.json", records(R"({"source_type": 1, "ui_key": "photo", "main_file": ")" +
                                            red + R"(", "attr": {"size": [10, 10]}})",
                                        10001));
    const std::string tpl = quoted(files.path("photo"));
    const std::string png = " -o " + quoted(files.path("out.png"));
    const std::string mp4 = " -o " + quoted(files.path("out.mp4"));
    for (const std::string& arguments :
         {"frame " + tpl + " --time 0" + png + " --replace replace.json",
          "frame " + tpl + " --time 0" + png + " --gen1-records records.json",
          "render " + tpl + mp4 + " --replace replace.json",
          "info " + tpl + " --replace replace.json"}) {
        SCOPED_TRACE(arguments);
        const size_t name = arguments.rfind(' ') + 1;
        const std::string path = files.path(arguments.substr(name));
        EXPECT_EQ(runHost(arguments.substr(0, name) + quoted(path), files), 1)
            << files.read("stderr");
        const std::string err = files.read("stderr");
        EXPECT_NE(err.find(path + " holds 10001 records (at most 10000)"), std::string::npos)
            << err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.png"));
        EXPECT_FALSE(files.exists("out.mp4"));
    }
}

// 10000 first-generation records, each fitting the picture into a box (the most the table
// allows, and each record's work is its own: the records before it are let go), are all
// applied.
TEST(HostHostileInput, TheMostFirstGenerationRecordsAreApplied) {
    CodecScratch files;
    writePhotoTemplate(files);
    files.write("records.json", records(R"({"source_type": 1, "ui_key": "photo", "main_file": ")" +
                                            files.path("red.png") +
                                            R"(", "attr": {"adapt_type": 1, "size": [10, 10]}})",
                                        10000));
    ASSERT_EQ(runHost("frame " + quoted(files.path("photo")) + " --time 0 -o " +
                          quoted(files.path("out.png")) + " --gen1-records " +
                          quoted(files.path("records.json")),
                      files),
              0)
        << files.read("stderr");
    EXPECT_NE(files.read("stdout").find(R"("gen1Records":{"applied":10000,"passedOver":0})"),
              std::string::npos)
        << files.read("stdout");
}

// A dynamic template of one single-file segment, laid out over 5000 user files: 10000 layers
// (a copy of the segment and its source per file), past the 4096 a frame may draw. The layout
// is weighed before any copy is made.
TEST(HostHostileInput, ADynamicLayoutPastTheLayerBoundIsRefusedBeforeItIsLaid) {
    namespace Layout = TolvaneTest::DynamicLayout;
    CodecScratch files;
    Layout::Layout layout;
    layout.segments = {1};
    std::filesystem::create_directories(files.path("dyn/assets"));
    files.write("dyn/ze.json", Layout::layoutDescription(layout));
    files.write("dyn/assets/user.png", solidPng(16, 8, {128, 128, 128, 255}));
    files.write("red.png", solidPng(4, 3, {255, 0, 0, 255}));
    files.write("replace.json",
                records(R"({"main_file": ")" + files.path("red.png") + R"("})", 5000));
    EXPECT_EQ(runHost("frame " + quoted(files.path("dyn")) + " --time 0 -o " +
                          quoted(files.path("out.png")) + " --replace " +
                          quoted(files.path("replace.json")),
                      files),
              1);
    const std::string err = files.read("stderr");
    EXPECT_NE(err.find("laid out over 5000 user files, one frame would draw more than 4096 layers"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(files.path("dyn")), std::string::npos) << err;
    EXPECT_FALSE(files.exists("out.png"));
}

// A layer may carry 256 effects (these leave its red unchanged: tint amount 0); one more and
// the template is refused like one that draws too many layers, by each reader.
TEST(HostHostileInput, ALayerWithTooManyEffectsIsRefused) {
    auto bodymovin = [](int count) {
        return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": 8, "h": 8, "layers": [)"
               R"({"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8, "ip": 0, "op": 10,)"
               R"( "ks": {}, "ef": )" +
               records(R"({"mn": "ADBE Tint", "ef": [{"mn": "ADBE Tint-0003", "v": {"k": 0}}]})",
                       count) +
               "}]}";
    };
    auto ze2 = [](int count) {
        std::string effects;
        for (int i = 0; i < count; ++i) {
            effects += std::string(i ? ", " : "") + R"({"m": "ADBE Tint", "g": 1, "i": )" +
                       std::to_string(i) + R"(, "gs": []})";
        }
        return R"({"type": 1, "main": "m", "fps": 10, "size": [8, 8], "assets": [{"key": "red",)"
               R"( "type": 4, "name": "#FF0000", "size": [8, 8]}], "comps": [{"name": "m",)"
               R"( "duration": 10, "size": [8, 8], "layers": [{"l": 0, "f": 1, "a": 1, "s": "red",)"
               R"( "r": [0, 0, 1], "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m":)"
               R"( "ADBE Effect Parade", "g": 2, "gs": [)" +
               effects + "]}]}}]}]}";
    };
    const struct {
        const char* file;
        std::string description;
        int code;
    } cases[] = {
        {"data.json", bodymovin(256), 0},
        {"data.json", bodymovin(257), 1},
        {"ze.json", ze2(257), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.code));
        CodecScratch files;
        std::filesystem::create_directory(files.path("tpl"));
        files.write(std::string("tpl/") + c.file, c.description);
        EXPECT_EQ(runHost("frame " + quoted(files.path("tpl")) + " --frame 0 -o " +
                              quoted(files.path("out.png")),
                          files),
                  c.code)
            << files.read("stderr");
        EXPECT_EQ(files.exists("out.png"), c.code == 0);
        if (c.code != 0) {
            const std::string err = files.read("stderr");
            EXPECT_NE(err.find("carries more than 256 effects"), std::string::npos) << err;
            EXPECT_NE(err.find(files.path("tpl")), std::string::npos) << err;
        }
    }
}

namespace {

// A Bodymovin description of one 8 x 8 frame: the layers given.
std::string bodymovinLayers(const std::string& layers) {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": 8, "h": 8, "layers": [)" + layers +
           "]}";
}

// A Bodymovin shape layer of index ind holding count fills (one shape item each).
std::string bodymovinShapes(int ind, int count) {
    return R"({"ind": )" + std::to_string(ind) +
           R"(, "ty": 4, "ip": 0, "op": 10, "ks": {}, "shapes": )" +
           records(R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}})", count) + "}";
}

// A ZE2 description of one 8 x 8 frame whose one layer's stream groups are given.
std::string ze2Layer(const std::string& layer) {
    return R"({"type": 1, "main": "m", "fps": 10, "size": [8, 8], "assets": [], "comps": [)"
           R"({"name": "m", "duration": 10, "size": [8, 8], "layers": [)" +
           layer + "]}]}";
}

// count children of the indexed group: the child's text with "i" set.
std::string indexed(const std::string& head, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(i ? ", " : "") + "{" + head + R"(, "i": )" + std::to_string(i) + "}";
    return text;
}

std::string ze2Shapes(int count, int masks) {
    return ze2Layer(
        R"({"l": 4, "f": 133, "a": 1, "r": [0, 0, 1], "ss": {"m": "ADBE Vector Layer", "g": 1,)"
        R"( "gs": [{"m": "ADBE Mask Parade", "g": 2, "gs": [)" +
        indexed(R"("m": "ADBE Mask Atom", "g": 1, "mm": 1, "mi": false, "gs": [])", masks) +
        R"(]}, {"m": "ADBE Root Vectors Group", "g": 2, "gs": [)" +
        indexed(R"("m": "ADBE Vector Graphic - Fill", "g": 1, "gs": [])", count) + "]}]}}");
}

}  // namespace

// Shape items, masks and text animators past the table's bounds: the template is refused by
// every command that loads it, with the layer named; exactly at the bound it is built. The
// shape items of a frame are bounded as a whole too (30000), even when each layer keeps under
// its own bound (10000).
TEST(HostHostileInput, LayersPastTheirItemBoundsAreRefused) {
    std::string bmTextLayer = R"({"ind": 1, "ty": 5, "ip": 0, "op": 10, "ks": {}, "t": {"d":)"
                              R"( {"k": [{"t": 0, "s": {"t": "A", "s": 6, "f": "x"}}]}, "a": )";
    auto bmText = [&](int animators) {
        return bodymovinLayers(bmTextLayer + records(R"({"a": {}})", animators) + "}}");
    };
    auto bmMasks = [](int masks) {
        return bodymovinLayers(
            R"({"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8, "ip": 0, "op": 10,)"
            R"( "ks": {}, "hasMask": true, "masksProperties": )" +
            records(R"({"mode": "a", "pt": {"a": 0, "k": {"c": true, "v": [[0, 0], [8, 0],)"
                    R"( [8, 8]], "i": [[0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]]}}})",
                    masks) +
            "}");
    };
    auto bmTree = [](int layers, int each) {
        std::string text;
        for (int i = 1; i <= layers; ++i) text += (i > 1 ? ", " : "") + bodymovinShapes(i, each);
        return bodymovinLayers(text);
    };
    const struct {
        const char* file;
        std::string description;
        // Empty: built; else what the refusal says.
        std::string refusal;
    } cases[] = {
        {"data.json", bodymovinLayers(bodymovinShapes(1, 10000)), ""},
        {"data.json", bodymovinLayers(bodymovinShapes(1, 10001)),
         "its layer 1 carries more than 10000 shape items"},
        {"data.json", bmTree(3, 10000), ""},
        {"data.json", bmTree(4, 7501),
         "one frame would draw more than 30000 shape items (its layer 1 passes the count)"},
        {"data.json", bmMasks(1024), ""},
        {"data.json", bmMasks(1025), "its layer 1 carries more than 1024 masks"},
        {"data.json", bmText(256), ""},
        {"data.json", bmText(257), "its layer 1 carries more than 256 text animators"},
        {"ze.json", ze2Shapes(10000, 1024), ""},
        {"ze.json", ze2Shapes(10001, 0), "carries more than 10000 shape items"},
        {"ze.json", ze2Shapes(1, 1025), "carries more than 1024 masks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.refusal);
        CodecScratch files;
        std::filesystem::create_directory(files.path("tpl"));
        files.write(std::string("tpl/") + c.file, c.description);
        const std::string tpl = quoted(files.path("tpl"));
        const int code = c.refusal.empty() ? 0 : 1;
        // Drawing a frame at the bound is left out: info builds the tree as frame does.
        std::vector<std::string> commands = {"info " + tpl};
        if (code != 0) {
            commands.push_back("frame " + tpl + " --frame 0 -o " + quoted(files.path("out.png")));
            commands.push_back("render " + tpl + " -o " + quoted(files.path("out.mp4")));
        }
        for (const std::string& command : commands) {
            SCOPED_TRACE(command);
            EXPECT_EQ(runHost(command, files), code) << files.read("stderr");
            if (code == 0) continue;
            const std::string err = files.read("stderr");
            EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
            EXPECT_NE(err.find(files.path("tpl")), std::string::npos) << err;
            EXPECT_EQ(files.read("stdout"), "");
            EXPECT_FALSE(files.exists("out.png"));
            EXPECT_FALSE(files.exists("out.mp4"));
        }
    }
}

// info refuses what frame refuses: a layer with 257 effects.
TEST(HostHostileInput, InfoRefusesALayerWithTooManyEffects) {
    CodecScratch files;
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/data.json",
                bodymovinLayers(
                    R"({"ind": 1, "ty": 1, "sc": "#ff0000", "sw": 8, "sh": 8, "ip": 0, "op": 10,)"
                    R"( "ks": {}, "ef": )" +
                    records(R"({"mn": "ADBE Tint", "ef": []})", 257) + "}"));
    EXPECT_EQ(runHost("info " + quoted(files.path("tpl")), files), 1) << files.read("stdout");
    const std::string err = files.read("stderr");
    EXPECT_NE(err.find("its layer 1 carries more than 256 effects"), std::string::npos) << err;
    EXPECT_NE(err.find(files.path("tpl")), std::string::npos) << err;
    EXPECT_EQ(files.read("stdout"), "");
}
