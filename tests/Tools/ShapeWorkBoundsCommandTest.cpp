// Shape layers whose work no item count sees, and the count of the items one frame draws, on
// the host: nested repeaters, star point counts past any use (given, or reached by an ease
// between keys), frame-by-frame files whose layers each draw for one frame, and frames that
// really draw more than the bound, also through precompositions on their own clocks. Every
// file is made here; each command ends with an exit code and a message, never a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

// "[a, b, ...]" of count copies of item.
std::string copies(const std::string& item, int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + item;
    return text + "]";
}

// --- ZE2 ---

std::string ze2Number(const char* matchName, const std::string& value) {
    return R"({"m": ")" + std::string(matchName) + R"(", "g": 0, "t": 5, )" + value + "}";
}

std::string ze2Rect(int index) {
    return R"({"m": "ADBE Vector Shape - Rect", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vector Rect Size", "g": 0, "t": 4, "v": [4, 4]},
            {"m": "ADBE Vector Rect Position", "g": 0, "t": 3, "v": [8, 8]}]})";
}

// copiesValue: the stream's "v" or "k" member.
std::string ze2Repeater(int index, const std::string& copiesValue) {
    return R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [)" + ze2Number("ADBE Vector Repeater Copies", copiesValue) +
           R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [
            {"m": "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [0.5, 0.25]}]}]})";
}

std::string ze2Group(int index, const std::string& items) {
    return R"({"m": "ADBE Vector Group", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vectors Group", "g": 2, "gs": [)" + items + "]}]}";
}

std::string ze2Fill(int index) {
    return R"({"m": "ADBE Vector Graphic - Fill", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [{"m": "ADBE Vector Fill Color", "g": 0, "t": 6, "v": [1, 0, 0, 1]}]})";
}

std::string ze2Star(int index, const std::string& points) {
    return R"({"m": "ADBE Vector Shape - Star", "g": 1, "i": )" + std::to_string(index) +
           R"(, "gs": [)" + ze2Number("ADBE Vector Star Points", R"("v": )" + points) +
           R"(, {"m": "ADBE Vector Star Position", "g": 0, "t": 3, "v": [32, 24]},)" +
           ze2Number("ADBE Vector Star Inner Radius", R"("v": 8)") + ", " +
           ze2Number("ADBE Vector Star Outer Radius", R"("v": 20)") + "]}";
}

// A 64 x 48 ZE2 template of one second at 10 fps: one shape layer with these root items.
std::string ze2ShapeLayer(const std::string& items) {
    return R"({"type": 1, "main": "m", "fps": 10, "size": [64, 48], "assets": [], "comps": [
        {"name": "m", "duration": 10, "size": [64, 48], "bg": "#000000", "layers": [
        {"l": 4, "f": 133, "a": 1, "r": [0, 0, 1], "ss": {"m": "ADBE Vector Layer", "g": 1,
         "gs": [{"m": "ADBE Root Vectors Group", "g": 2, "gs": [)" +
           items + "]}]}}]}]}";
}

// A rectangle repeated by an inner repeater, the group repeated by an outer one: the outer
// copies every copy of the inner. No paint: what the copies cost is the copies.
std::string ze2NestedRepeaters(const std::string& innerCopies, const std::string& outerCopies) {
    return ze2ShapeLayer(ze2Group(0, ze2Group(0, ze2Rect(0) + ", " + ze2Repeater(1, innerCopies)) +
                                         ", " + ze2Repeater(1, outerCopies)));
}

// --- Bodymovin ---

std::string bodymovin(int frames, const std::string& layers, const std::string& assets = "") {
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": )" + std::to_string(frames) +
           R"(, "w": 64, "h": 48, "assets": [)" + assets + R"(], "layers": [)" + layers + "]}";
}

// A shape layer drawn from frame ip up to op, holding these items.
std::string bmShapeLayer(int ind, int ip, int op, const std::string& items) {
    return R"({"ind": )" + std::to_string(ind) + R"(, "ty": 4, "ip": )" + std::to_string(ip) +
           R"(, "op": )" + std::to_string(op) + R"(, "st": 0, "ks": {}, "shapes": )" + items + "}";
}

// count fills: shape items that paint nothing without a path, and cost nothing to draw.
std::string bmFills(int count) {
    return copies(R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}})", count);
}

struct HostRun {
    int code;
    std::string err;
};

HostRun host(const CodecScratch& files, const std::string& arguments) {
    const int code = runHost(arguments, files);
    return {code, files.read("stderr")};
}

// The template folder tpl/ holding the description as file.
std::string writeTemplate(const CodecScratch& files, const char* file,
                          const std::string& description) {
    std::filesystem::create_directories(files.path("tpl"));
    files.write(std::string("tpl/") + file, description);
    return quoted(files.path("tpl"));
}

// info, frame and render each refuse the template with the message, leaving nothing.
void expectRefusedByEveryCommand(const CodecScratch& files, const std::string& tpl,
                                 const std::string& message) {
    for (const std::string& command :
         {"info " + tpl, "frame " + tpl + " --frame 0 -o " + quoted(files.path("out.png")),
          "render " + tpl + " -o " + quoted(files.path("out.mp4"))}) {
        SCOPED_TRACE(command);
        const HostRun run = host(files, command);
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(files.read("stdout"), "");
        EXPECT_FALSE(files.exists("out.png"));
        EXPECT_FALSE(files.exists("out.mp4"));
    }
}

}  // namespace

// Two nested repeaters of 1000 copies make a million copies of a rectangle (1.5 KB of ZE2):
// refused by every command. 1000 x 99 copies, with the inner 1000, are the 100000 a layer's
// repeaters may make; keys whose ease carries the outer count far past it between them are
// held to what fits, with a log line, and the frame is drawn.
TEST(HostShapeWorkBounds, NestedRepeatersAreBoundedThroughTheNesting) {
    {
        CodecScratch files;
        const std::string tpl =
            writeTemplate(files, "ze.json", ze2NestedRepeaters(R"("v": 1000)", R"("v": 1000)"));
        expectRefusedByEveryCommand(
            files, tpl,
            "carries repeaters that make more than 100000 copies of paths (nested repeaters "
            "multiply their copies)");
    }
    const std::string overshoot =
        R"("k": [{"t": 0, "v": 1, "i": 2, "e": [0.5, 0.5, 0.2, 5e9]},
                 {"t": 1, "v": 2, "i": 2, "e": [0.8, 1, 0.5, 0.5]}])";
    const struct {
        const char* what;
        std::string description;
        const char* held;  // the log line, or null
    } drawn[] = {
        {"at the bound", ze2NestedRepeaters(R"("v": 1000)", R"("v": 99)"), nullptr},
        {"eased past it", ze2NestedRepeaters(R"("v": 1000)", overshoot),
         "held to 99 copies: the repeaters of one layer make at most 100000 copies of paths"},
    };
    for (const auto& c : drawn) {
        SCOPED_TRACE(c.what);
        CodecScratch files;
        const std::string tpl = writeTemplate(files, "ze.json", c.description);
        const HostRun run =
            host(files, "frame " + tpl + " --frame 5 -o " + quoted(files.path("out.png")));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(files.exists("out.png"));
        if (c.held != nullptr) {
            EXPECT_NE(run.err.find(c.held), std::string::npos) << run.err;
        }
    }
}

// A star's point count sizes its outline: 3e9 points (cast to an int it asked a vector for
// more than it can hold) and 1e6 points (which never finished meshing) are held at 100 by the
// ZE2 reader as by the Bodymovin one. A Bodymovin star keyed from 3 to 5 points whose ease
// overshoots to billions between the keys (out handle y 5e9) is held where the ease carries
// it: its frames are drawn, the peak of the overshoot too, and so is the whole movie.
TEST(HostShapeWorkBounds, StarPointsAreHeldWhateverGivesThem) {
    for (const char* points : {"3e9", "1e6"}) {
        SCOPED_TRACE(points);
        CodecScratch files;
        const std::string tpl =
            writeTemplate(files, "ze.json", ze2ShapeLayer(ze2Star(0, points) + ", " + ze2Fill(1)));
        const HostRun run =
            host(files, "frame " + tpl + " --frame 0 -o " + quoted(files.path("out.png")));
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("Star point counts above 100 are limited"), std::string::npos)
            << run.err;
        PngPicture picture;
        ASSERT_TRUE(picture.read(files.path("out.png")));
        // Drawn: red within the inner radius (its hundred corners lie 0.5 pixel apart, and
        // their anti-aliased edges soften it), black beyond the outer radius.
        EXPECT_GT(picture.at(32, 24)[2], 200);
        EXPECT_EQ(picture.at(2, 2)[2], 0);
    }
    CodecScratch files;
    const std::string star =
        R"([{"ty": "sr", "sy": 1, "p": {"a": 0, "k": [32, 24]}, "r": {"a": 0, "k": 0},
             "ir": {"a": 0, "k": 8}, "or": {"a": 0, "k": 20},
             "is": {"a": 0, "k": 0}, "os": {"a": 0, "k": 0},
             "pt": {"a": 1, "k": [
                {"t": 0, "s": [3], "o": {"x": [0.2], "y": [5e9]}, "i": {"x": [0.8], "y": [1]}},
                {"t": 8, "s": [5]}]}},
            {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}}])";
    const std::string tpl =
        writeTemplate(files, "data.json", bodymovin(10, bmShapeLayer(1, 0, 10, star)));
    const HostRun frame =
        host(files, "frame " + tpl + " --frame 3 -o " + quoted(files.path("out.png")));
    EXPECT_EQ(frame.code, 0) << frame.err;
    EXPECT_NE(frame.err.find("points held to 100"), std::string::npos) << frame.err;
    EXPECT_TRUE(files.exists("out.png"));
    const HostRun render = host(files, "render " + tpl + " -o " + quoted(files.path("out.mp4")));
    EXPECT_EQ(render.code, 0) << render.err;
    EXPECT_TRUE(files.exists("out.mp4"));
}

// A frame-by-frame file: 240 shape layers, each drawn for one frame, of 45 groups (a path, a
// fill and a stroke each): 180 items a frame, 43200 in the file (7 MB). The per-frame bound
// counts what each frame draws, so every command takes it; each frame shows its own layer.
TEST(HostShapeWorkBounds, AFrameByFrameFileIsDrawn) {
    std::string layers;
    for (int i = 0; i < 240; ++i) {
        std::string groups;
        for (int g = 0; g < 45; ++g) {
            const int x = 2 + (g % 9) * 7;
            const int y = 2 + (g / 9) * 9;
            std::string v;
            for (int k = 0; k < 8; ++k) {
                const int dx = (k == 1 || k == 2 || k == 3) ? 4 : (k == 0 || k == 4) ? 2 : 0;
                const int dy = (k == 3 || k == 4 || k == 5) ? 4 : (k == 2 || k == 6) ? 2 : 0;
                v += std::string(k ? ", " : "") + "[" + std::to_string(x + dx) + ", " +
                     std::to_string(y + dy) + "]";
            }
            const std::string zero = copies("[0, 0]", 8);
            groups +=
                std::string(g ? ", " : "") +
                R"({"ty": "gr", "it": [{"ty": "sh", "ks": {"a": 0, "k": {"c": true, "v": [)" + v +
                "], \"i\": " + zero + ", \"o\": " + zero +
                R"(}}}, {"ty": "fl", "c": {"a": 0, "k": [)" + (i % 2 == 0 ? "1, 0, 0" : "0, 0, 1") +
                R"(, 1]}, "o": {"a": 0, "k": 100}}, {"ty": "st", "c": {"a": 0, "k": [1, 1, 1, 1]},)"
                R"( "o": {"a": 0, "k": 100}, "w": {"a": 0, "k": 0.5}},)"
                R"( {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
                R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]})";
        }
        layers += std::string(i ? ", " : "") + bmShapeLayer(i + 1, i, i + 1, "[" + groups + "]");
    }
    CodecScratch files;
    const std::string tpl = writeTemplate(files, "data.json", bodymovin(240, layers));
    const HostRun info = host(files, "info " + tpl);
    EXPECT_EQ(info.code, 0) << info.err;
    for (int frame : {100, 239}) {
        SCOPED_TRACE(frame);
        const HostRun run = host(files, "frame " + tpl + " --frame " + std::to_string(frame) +
                                            " -o " + quoted(files.path("out.png")));
        ASSERT_EQ(run.code, 0) << run.err;
        PngPicture picture;
        ASSERT_TRUE(picture.read(files.path("out.png")));
        // Inside the first group's octagon: the frame's own layer's fill, red or blue.
        const uint8_t* inside = picture.at(4, 4);
        EXPECT_EQ(inside[2], frame % 2 == 0 ? 255 : 0);
        EXPECT_EQ(inside[0], frame % 2 == 0 ? 0 : 255);
    }
    const HostRun render =
        host(files, "render " + tpl + " --range 9.5:10 -o " + quoted(files.path("out.mp4")));
    EXPECT_EQ(render.code, 0) << render.err;
    EXPECT_TRUE(files.exists("out.mp4"));
}

// Layers that each keep under the bound of a layer (10000 items) but overlap in time: where
// four of them are drawn at once (frame 9: 30001 items) the template is refused, naming the
// layer at which the count passes; laid one after the other, the same layers are drawn.
TEST(HostShapeWorkBounds, AFrameThatReallyPassesTheBoundIsRefused) {
    {
        CodecScratch files;
        const std::string tpl =
            writeTemplate(files, "data.json",
                          bodymovin(40, bmShapeLayer(1, 0, 10, bmFills(10000)) + ", " +
                                            bmShapeLayer(2, 5, 20, bmFills(10000)) + ", " +
                                            bmShapeLayer(3, 9, 30, bmFills(10000)) + ", " +
                                            bmShapeLayer(4, 9, 11, bmFills(1))));
        expectRefusedByEveryCommand(
            files, tpl,
            "one frame would draw more than 30000 shape items (its layer 3 passes the count)");
    }
    CodecScratch files;
    std::string layers;
    for (int i = 0; i < 4; ++i) {
        layers +=
            std::string(i ? ", " : "") + bmShapeLayer(i + 1, 10 * i, 10 * i + 10, bmFills(10000));
    }
    const std::string tpl = writeTemplate(files, "data.json", bodymovin(40, layers));
    EXPECT_EQ(host(files, "info " + tpl).code, 0);
    const HostRun run = host(files, "render " + tpl + " -o " + quoted(files.path("out.mp4")));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(files.exists("out.mp4"));
}

// A precomposition whose four layers of 7501 items are drawn together from its second 1 to 2.
// Shown from its start for the main composition's first second, they are never drawn; shown
// one second later (start -1 s) or at half speed over three seconds, they are, and the template
// is refused. Shown through a keyed time remap, that cannot be known before drawing: the
// template is taken, the frame that shows them fails with the same message (nothing written,
// and the movie fails too), and a frame that does not is drawn.
TEST(HostShapeWorkBounds, PrecompositionsAreCountedOnTheirOwnClock) {
    std::string heavy;
    for (int i = 1; i <= 4; ++i) {
        heavy += std::string(i > 1 ? ", " : "") + bmShapeLayer(i, 10, 20, bmFills(7501));
    }
    const std::string asset = R"({"id": "pre", "w": 64, "h": 48, "layers": [)" + heavy + "]}";
    auto shown = [&](const std::string& timing) {
        return bodymovin(
            30,
            R"({"ind": 9, "ty": 0, "refId": "pre", "w": 64, "h": 48, "ks": {}, )" + timing + "}",
            asset);
    };
    const std::string passing =
        "one frame would draw more than 30000 shape items (its layer 1 passes the count)";
    const struct {
        const char* what;
        std::string timing;
        bool refused;
    } cases[] = {
        {"before them", R"("ip": 0, "op": 10, "st": 0)", false},
        {"a second later", R"("ip": 0, "op": 10, "st": -10)", true},
        {"at half speed", R"("ip": 0, "op": 30, "st": 0, "sr": 2)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CodecScratch files;
        const std::string tpl = writeTemplate(files, "data.json", shown(c.timing));
        if (c.refused) {
            expectRefusedByEveryCommand(files, tpl, passing);
        } else {
            EXPECT_EQ(host(files, "info " + tpl).code, 0) << files.read("stderr");
        }
    }
    CodecScratch files;
    const std::string tpl = writeTemplate(
        files, "data.json",
        shown(R"("ip": 0, "op": 30, "st": 0, "tm": {"a": 1, "k": [)"
              R"({"t": 0, "s": [0], "o": {"x": [0], "y": [0]}, "i": {"x": [1], "y": [1]}},)"
              R"({"t": 20, "s": [2]}]})"));
    EXPECT_EQ(host(files, "info " + tpl).code, 0) << files.read("stderr");
    const HostRun before =
        host(files, "frame " + tpl + " --frame 5 -o " + quoted(files.path("out.png")));
    EXPECT_EQ(before.code, 0) << before.err;
    EXPECT_TRUE(files.exists("out.png"));
    std::filesystem::remove(files.path("out.png"));
    const HostRun at =
        host(files, "frame " + tpl + " --frame 15 -o " + quoted(files.path("out.png")));
    EXPECT_EQ(at.code, 1) << at.err;
    EXPECT_NE(at.err.find(passing), std::string::npos) << at.err;
    EXPECT_FALSE(files.exists("out.png"));
    const HostRun render = host(files, "render " + tpl + " -o " + quoted(files.path("out.mp4")));
    EXPECT_EQ(render.code, 1) << render.err;
    // The host's own error line gives the reason, not only the engine's log line.
    EXPECT_NE(
        render.err.find("tolvane render: the export failed: cannot draw frame 10: " + passing),
        std::string::npos)
        << render.err;
    EXPECT_FALSE(files.exists("out.mp4"));
}
