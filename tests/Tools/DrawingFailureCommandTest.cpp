// `tolvane render` when a frame fails on the drawing thread after the export has started: a
// frame refused while it is drawn, and a frame that runs out of memory. The export ends at that
// frame: exit 1 with the frame and the reason, nothing at the output path and no staging file
// beside it, and the process ends (none of its threads is left waiting for the frame). Every
// template is made here.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

namespace {

struct HostRun {
    int code;
    std::string err;
};

// The template folder tpl/ holding the description as file.
std::string writeTemplate(const CodecScratch& files, const char* file,
                          const std::string& description) {
    std::filesystem::create_directories(files.path("tpl"));
    files.write(std::string("tpl/") + file, description);
    return quoted(files.path("tpl"));
}

// What a render that failed at a frame says and leaves.
void expectFailedAtAFrame(const CodecScratch& files, const HostRun& run, const std::string& says) {
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.err.find("tolvane render: the export failed: " + says), std::string::npos)
        << run.err;
    EXPECT_EQ(files.read("stdout"), "");
    EXPECT_EQ(files.listing(), "stderr stdout tpl");
}

// --- A frame refused while it is drawn ---

// A Bodymovin shape layer drawn from frame ip up to op with `fills` fills: shape items that
// paint nothing without a path.
std::string bmFillsLayer(int ind, int ip, int op, int fills) {
    std::string items;
    for (int i = 0; i < fills; ++i)
        items += std::string(i ? "," : "") + R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}})";
    return R"({"ind": )" + std::to_string(ind) + R"(, "ty": 4, "ip": )" + std::to_string(ip) +
           R"(, "op": )" + std::to_string(op) + R"(, "st": 0, "ks": {}, "shapes": [)" + items +
           "]}";
}

// A 64 x 48 Bodymovin file of 30 frames at 10 fps showing a precomposition through a keyed time
// remap that reaches its second 1 at frame 10; from there its four layers of 7501 items are drawn
// together, more than a frame may draw. A time remap is only known while drawing: the template
// is taken, and the frame is refused on the drawing thread.
std::string remappedHeavyPrecomposition() {
    std::string heavy;
    for (int i = 1; i <= 4; ++i)
        heavy += std::string(i > 1 ? ", " : "") + bmFillsLayer(i, 10, 20, 7501);
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 30, "w": 64, "h": 48, "assets": [)"
           R"({"id": "pre", "w": 64, "h": 48, "layers": [)" +
           heavy +
           R"(]}], "layers": [{"ind": 9, "ty": 0, "refId": "pre", "w": 64, "h": 48, "ks": {},
               "ip": 0, "op": 30, "st": 0, "tm": {"a": 1, "k": [
               {"t": 0, "s": [0], "o": {"x": [0], "y": [0]}, "i": {"x": [1], "y": [1]}},
               {"t": 20, "s": [2]}]}}]})";
}

// --- A frame that runs out of memory ---

std::string ze2Number(const char* matchName, double value) {
    return R"({"m": ")" + std::string(matchName) + R"(", "g": 0, "t": 5, "v": )" +
           std::to_string(value) + "}";
}

std::string ze2Group(const std::string& items) {
    return R"({"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": [{"m": "ADBE Vectors Group", "g": 2,
        "gs": [)" +
           items + "]}]}";
}

std::string ze2Repeater(int copies) {
    return R"({"m": "ADBE Vector Filter - Repeater", "g": 1, "i": 1, "gs": [)" +
           ze2Number("ADBE Vector Repeater Copies", copies) +
           R"(, {"m": "ADBE Vector Repeater Transform", "g": 1, "gs": [
            {"m": "ADBE Vector Repeater Position", "g": 0, "t": 3, "v": [0.5, 0.25]}]}]})";
}

// A shape layer shown from `inSeconds` to the end of a one-second template: a star of 100
// points (200 vertices) copied by a repeater of `inner` copies, that group copied by one of
// `outer`. No fill or stroke: the copies are made every frame the layer shows, but nothing is
// meshed or painted.
std::string ze2StarCopies(int index, double inSeconds, int inner, int outer) {
    const std::string star =
        R"({"m": "ADBE Vector Shape - Star", "g": 1, "i": 0, "gs": [)" +
        ze2Number("ADBE Vector Star Points", 100) +
        R"(, {"m": "ADBE Vector Star Position", "g": 0, "t": 3, "v": [32, 24]}, )" +
        ze2Number("ADBE Vector Star Inner Radius", 8) + ", " +
        ze2Number("ADBE Vector Star Outer Radius", 20) + "]}";
    return R"({"l": 4, "f": 133, "a": )" + std::to_string(index) + R"(, "r": [0, )" +
           std::to_string(inSeconds) + ", " + std::to_string(1.0 - inSeconds) +
           R"(], "ss": {"m": "ADBE Vector Layer", "g": 1, "gs": [
           {"m": "ADBE Root Vectors Group", "g": 2, "gs": [)" +
           ze2Group(ze2Group(star + ", " + ze2Repeater(inner)) + ", " + ze2Repeater(outer)) +
           "]}]}}";
}

// A 64 x 48 ZE2 template of ten frames at 10 fps. One small layer of copied stars shows from
// frame 0 (the shape layers' programs are built before memory runs short); from frame 5 on,
// `heavyLayers` layers each copy the star 200 x 99 times: 3.96 million points, about 65 MB a
// layer, which the layer keeps while the frame is drawn.
std::string starCopiesTemplate(int heavyLayers) {
    std::string layers = ze2StarCopies(1, 0.0, 2, 2);
    for (int i = 0; i < heavyLayers; ++i) layers += ", " + ze2StarCopies(i + 2, 0.5, 200, 99);
    return R"({"type": 1, "main": "m", "fps": 10, "size": [64, 48], "assets": [], "comps": [
        {"name": "m", "duration": 10, "size": [64, 48], "bg": "#000000", "layers": [)" +
           layers + "]}]}";
}

}  // namespace

// The frame the keyed time remap brings the heavy layers into is refused as it is drawn: the
// export, which wrote frames 0 to 9 meanwhile, ends there.
TEST(HostDrawingFailures, AFrameRefusedWhileDrawnEndsTheExport) {
    CodecScratch files;
    const std::string tpl = writeTemplate(files, "data.json", remappedHeavyPrecomposition());
    const int code = runHost("render " + tpl + " -o " + quoted(files.path("out.mp4")), files);
    expectFailedAtAFrame(files, {code, files.read("stderr")},
                         "cannot draw frame 10: one frame would draw more than 30000 shape items "
                         "(its layer 1 passes the count)");
}

// Under an address-space limit within which the template without its heavy layers is exported,
// the 32 heavy layers (about 2 GB) run the drawing thread out of memory at frame 5, after the
// first frames were written: the export ends there. The limit is the smallest of a few that the
// light export needs on this machine; the heavy layers ask for more than the largest.
TEST(HostDrawingFailures, AFrameThatRunsOutOfMemoryEndsTheExport) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    const std::string tpl = writeTemplate(files, "ze.json", starCopiesTemplate(0));
    const std::string render = "render " + tpl + " -o " + quoted(files.path("out.mp4"));
    long long limitKiB = 0;
    for (const long long kib : {768LL << 10, 1024LL << 10, 1536LL << 10}) {
        if (runHostWithin(kib, render, files) == 0) {
            limitKiB = kib;
            break;
        }
    }
    ASSERT_GT(limitKiB, 0) << "the light template needs more than 1.5 GiB: "
                           << files.read("stderr");
    std::filesystem::remove(files.path("out.mp4"));

    writeTemplate(files, "ze.json", starCopiesTemplate(32));
    const int code = runHostWithin(limitKiB, render, files);
    expectFailedAtAFrame(files, {code, files.read("stderr")}, "cannot draw frame 5: out of memory");
#endif
}
