// A picture the GL driver cannot make fails the frame, on files made here
// (support/NestedPicturesTemplate) whose one precomposition is seen whole: shown scaled down to
// fit the output, through an effect on its layer, which draws the layer's picture at the
// precomposition's full size whatever size the precomposition's own pictures are drawn at.
//   - 16384 x 4096 in a 1024 x 256 output under an address space the driver starts in but that
//     cannot hold the pictures: `frame`, `render` and `preview --headless --dump` exit 1, the
//     last line naming the picture, what it was made for and "no memory: ulimit -v", and leave
//     no output;
//   - 20000 x 64 in a 1000 x 64 output, past the 16384 llvmpipe makes a side: `frame` exits 1
//     naming that;
//   - with the room it needs, the 16384 x 4096 one is drawn whole, its red rectangle where the
//     scale puts it.
// Before, the first two exited 0 with a black picture, the layer left out in silence.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/NestedPicturesTemplate.h"
#include "support/PngPicture.h"

using namespace TolvaneTest;

namespace {

// The refusal of a picture of that size made for the precomposition, or for the layer showing it
// or the layer inside it (which of them the driver refuses first depends on what it still holds).
std::regex refused(const std::string& size, const std::string& why) {
    return std::regex("the GL driver could not make a " + size +
                      " picture for (the precomposition \"level 1\"|its layer 1( in the "
                      "precomposition \"level 1\")?) \\(" +
                      why + "\\)");
}

// A 1024 x 256 frame showing a 16384 x 4096 precomposition at 6.25 %, unmoved and unturned,
// through a Tint that changes nothing: an effect works on the whole picture, so it is drawn
// whole.
NestedPictures tintedBand() {
    NestedPictures file;
    file.levels = 1;
    file.mainWidth = 1024;
    file.mainHeight = 256;
    file.shift = 0.0;
    file.turn = 0.0;
    file.opacity = 100.0;
    file.scale = 6.25;
    file.tinted = true;
    return file;
}

}  // namespace

TEST(HostRefusedPicture, APictureTheDriverCannotMakeFailsTheFrameWithItsReason) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    const NestedPictures held = tintedBand();
    NestedPictures wide = tintedBand();
    wide.width = 20000;
    wide.height = 64;
    wide.mainWidth = 1000;
    wide.mainHeight = 64;
    wide.scale = 5.0;
    const std::regex noMemory = refused("16384x4096", "no memory: ulimit -v");
    const std::regex tooLarge = refused("20000x64", "larger than the 16384 the GL driver can make");
    struct Case {
        const char* command;
        const NestedPictures& file;
        // Within 1 GiB with a driver of no rasterizer threads (about 354 MiB of it): a 16384 x
        // 4096 picture is 256 MiB, and the frame holds more than three at once.
        bool limited;
        const std::regex& reason;
    } cases[] = {
        {"frame", held, true, noMemory},
        {"render", held, true, noMemory},
        {"preview", held, true, noMemory},
        {"frame", wide, false, tooLarge},
    };
    for (const Case& c : cases) {
        const std::string command = c.command;
        SCOPED_TRACE(command + " of " + std::to_string(c.file.width) + "x" +
                     std::to_string(c.file.height));
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl"));
        files.write("tpl/data.json", NestedPicturesJson(c.file));
        const std::string tpl = files.path("tpl");
        std::string arguments = command + " " + quoted(tpl);
        // The last line up to the refusal.
        std::string says;
        if (command == "frame") {
            arguments += " --frame 0 -o " + quoted(files.path("out.png"));
            says = "tolvane frame: cannot write " + files.path("out.png") +
                   ": the frame cannot be drawn: ";
        } else if (command == "render") {
            arguments += " -o " + quoted(files.path("out.mp4"));
            says = "tolvane render: the export failed: cannot draw frame 0: ";
        } else {
            arguments += " --headless --frames 2 --dump " + quoted(files.path("dump"));
            says = "tolvane preview: cannot play " + tpl + ": frame 0: the frame cannot be drawn: ";
        }
        HostLimits limits;
        if (c.limited) {
            limits.addressSpaceKiB = 1LL << 20;
            limits.environment = "LP_NUM_THREADS=0";
        }
        const int code = runHostLimited(limits, arguments, files);
        ASSERT_NE(code, kLimitNotSet);
        const std::string err = files.read("stderr");
        EXPECT_EQ(code, 1) << err;
        EXPECT_EQ(files.read("stdout"), "");
        const std::string last = lastLine(err);
        ASSERT_EQ(last.compare(0, says.size(), says), 0) << err;
        EXPECT_TRUE(std::regex_match(last.substr(says.size()), c.reason)) << err;
        // Nothing written: no picture, movie, staging file or dumped frame.
        EXPECT_EQ(files.listing(), "stderr stdout tpl") << err;
    }
}

// With the room it needs, the same 16384 x 4096 precomposition is drawn whole through its tinted
// layer: its red rectangle (the middle half, x 4096 to 12288, y 1024 to 3072) lands at a
// sixteenth of that, x 256 to 768 and y 64 to 192 of the 1024 x 256 frame, over black.
TEST(HostRefusedPicture, WithRoomThePicturesAreMadeAndTheFrameDrawnWhole) {
    const NestedPictures held = tintedBand();
    CodecScratch files;
    files.write("data.json", NestedPicturesJson(held));
    const int code = runHost(
        "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
        files);
    ASSERT_EQ(code, 0) << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(files.path("frame.png")));
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 256);
    const struct {
        int x, y;
        bool red;
    } pixels[] = {
        {512, 128, true},  {258, 66, true},  {765, 189, true},  {253, 128, false},
        {771, 128, false}, {512, 61, false}, {512, 195, false}, {10, 10, false},
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
        const uint8_t* bgra = picture.at(p.x, p.y);
        EXPECT_EQ(bgra[2], p.red ? 255 : 0);
        EXPECT_EQ(bgra[1], 0);
        EXPECT_EQ(bgra[0], 0);
        EXPECT_EQ(bgra[3], 255);
    }
}
