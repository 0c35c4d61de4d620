// `tolvane preview` with overlays: a sticker and a half-transparent filter laid over a green
// camera on a 60 x 80 canvas (the sticker band above the filter band), a camera template's value
// set from the command line (its chroma key takes the green away), and the refusals: bad command
// lines exit 2, missing or wrong folders and overlays past the table of limits exit 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/FanOutTemplate.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

const char kHost[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 100,
    "size": [60, 80], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [60, 80],
               "layers": []}]})";

// A template of the type with one solid layer filling its w x h main composition.
std::string solidTemplate(int type, const std::string& name, int w, int h,
                          const std::string& colour, const std::string& extra) {
    const std::string size = "[" + std::to_string(w) + ", " + std::to_string(h) + "]";
    return R"({"config_v": 3, "type": )" + std::to_string(type) + R"(, "main": ")" + name +
           R"(", "fps": 10, "duration": 20, "size": )" + size + extra +
           R"(, "assets": [{"key": "paint", "type": 4, "name": ")" + colour + R"(", "size": )" +
           size + R"(}], "comps": [{"name": ")" + name +
           R"(", "id": 1, "fps": 10, "duration": 20, "size": )" + size +
           R"(, "layers": [{"l": 0, "f": 1, "a": 1, "s": "paint", "r": [0, 0, 2]}]}]})";
}

// A 20 x 20 red sticker with its top left corner on (10, 10).
std::string sticker() {
    return solidTemplate(128, "star", 20, 20, "#FFFF0000",
                         R"(, "sticker": {"absolute": true, "anchor": 1, "position": [10.0, 10.0],
                                       "loop": true})");
}

std::string filter() { return solidTemplate(4, "wash", 30, 40, "#80FF0000", ""); }

// A camera template whose one layer is the camera, with its effects switched on (flag 4).
std::string cameraTemplate() {
    std::string json = solidTemplate(256, "cam_main", 60, 80, "#FF000000",
                                     R"(, "camera": {"filling": 2, "camera_Key": "paint"})");
    json.replace(json.find(R"("f": 1)"), 6, R"("f": 5)");
    return json;
}

// The picture's pixels are stored blue, green, red, alpha.
bool near(const PngPicture& picture, int x, int y, std::vector<int> rgba) {
    const uint8_t* p = picture.at(x, y);
    const int bgra[4] = {rgba[2], rgba[1], rgba[0], rgba[3]};
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(p[i] - bgra[i]) > 2) return false;
    }
    return true;
}

struct Folders {
    Folders() {
        host.write("ze.json", kHost);
        star.write("ze.json", sticker());
        wash.write("ze.json", filter());
        frame.write("ze.json", cameraTemplate());
    }
    TemplateFolder host, star, wash, frame;
};

}  // namespace

TEST(HostPreviewOverlays, AStickerAndAFilterOverTheCamera) {
    Folders f;
    CodecScratch files;
    const std::string dump = files.path("dump");
    ASSERT_EQ(runHost("preview " + quoted(f.host.folder()) +
                          " --camera synthetic:480x640:00FF00 --sticker " +
                          quoted(f.star.folder()) + " --filter " + quoted(f.wash.folder()) +
                          " --headless --frames 3 --dump " + quoted(dump),
                      files),
              0)
        << files.read("stderr");
    PngPicture picture;
    ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
    ASSERT_EQ(picture.width, 60);
    // The sticker covers x and y 10..29; elsewhere red at alpha 128/255 over green.
    EXPECT_TRUE(near(picture, 20, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(near(picture, 28, 11, {255, 0, 0, 255}));
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{45, 60}, std::pair{31, 20}}) {
        EXPECT_TRUE(near(picture, x, y, {128, 127, 0, 255})) << x << "," << y;
    }
}

TEST(HostPreviewOverlays, CameraSetReachesTheCameraTemplate) {
    Folders f;
    for (const bool keyed : {false, true}) {
        SCOPED_TRACE(keyed);
        CodecScratch files;
        const std::string dump = files.path("dump");
        ASSERT_EQ(runHost("preview " + quoted(f.host.folder()) +
                              " --camera synthetic:480x640:00FF00 --camera-template " +
                              quoted(f.frame.folder()) +
                              (keyed ? " --camera-set enableChromaKey=1" : "") +
                              " --headless --frames 3 --dump " + quoted(dump),
                          files),
                  0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
        EXPECT_EQ(near(picture, 30, 60, {0, 255, 0, 255}), !keyed);
    }
}

// Values of --camera-set far beyond an int or a float are taken at the type's limit (a
// conversion out of range would be undefined): the camera template shows them.
TEST(HostPreviewOverlays, CameraSetValuesBeyondTheTypesSaturate) {
    Folders f;
    CodecScratch files;
    EXPECT_EQ(runHost("preview " + quoted(f.host.folder()) +
                          " --camera synthetic:480x640:00FF00 --camera-template " +
                          quoted(f.frame.folder()) +
                          " --camera-set bigEye=1e300 --camera-set smallFace=-1e300"
                          " --camera-set complexion=3e9 --camera-set blurAmount=1e300"
                          " --camera-set chromaSimilarity=-1e300 --headless --frames 1",
                      files),
              0)
        << files.read("stderr");
}

// A camera template whose frames would draw 5466 layers (4096 at most) is built on the drawing
// thread and taken out again there, before the first frame that would show it: refused as a
// sticker or filter past the bound is, with exit 1, a line naming the folder and nothing dumped.
TEST(HostPreviewOverlays, ACameraTemplatePastTheLayerBoundIsRefused) {
    Folders f;
    TemplateFolder crowd;
    std::string json = FanOutTemplateJson(256, "cam_main", 8);
    const std::string header = R"("size": [20, 20])";
    json.insert(json.find(header) + header.size(),
                R"(, "camera": {"filling": 2, "camera_Key": "paint"})");
    crowd.write("ze.json", json);
    CodecScratch files;
    const std::string dump = files.path("dump");
    EXPECT_EQ(runHost("preview " + quoted(f.host.folder()) +
                          " --camera synthetic:480x640:00FF00 --camera-template " +
                          quoted(crowd.folder()) + " --headless --frames 2 --dump " + quoted(dump),
                      files),
              1);
    const std::string log = files.read("stderr");
    EXPECT_NE(log.find("more than 4096 layers"), std::string::npos) << log;
    EXPECT_NE(log.find(crowd.folder() + " cannot be shown"), std::string::npos) << log;
    EXPECT_EQ(files.listing(), "stderr stdout");
}

TEST(HostPreviewOverlays, Refusals) {
    Folders f;
    TemplateFolder empty;
    // Overlays past the table of limits: 16384 x 16384 pixels (8192 x 8192 at most), and a
    // sticker whose frames draw 5466 layers (4096 at most).
    TemplateFolder hugeSticker, hugeFilter, hugeFrame, crowd;
    hugeSticker.write("ze.json", solidTemplate(128, "star", 16384, 16384, "#FFFF0000", ""));
    hugeFilter.write("ze.json", solidTemplate(4, "wash", 16384, 16384, "#80FF0000", ""));
    hugeFrame.write("ze.json",
                    solidTemplate(256, "cam_main", 16384, 16384, "#FF000000",
                                  R"(, "camera": {"filling": 2, "camera_Key": "paint"})"));
    crowd.write("ze.json", FanOutTemplateJson(128, "crowd", 8));
    const std::string host = "preview " + quoted(f.host.folder()) + " ";
    const std::string camera = "--camera synthetic:48x64 ";
    const std::string run = " --headless --frames 1";
    struct Case {
        std::string options;
        int exit;
    };
    const Case cases[] = {
        {"--sticker", 2},
        {camera + "--filter " + quoted(f.wash.folder()) + " --filter " + quoted(f.wash.folder()),
         2},
        {camera + "--camera-template " + quoted(f.frame.folder()) + " --camera-set bigEye", 2},
        {camera + "--camera-template " + quoted(f.frame.folder()) + " --camera-set size=2", 2},
        {camera + "--camera-template " + quoted(f.frame.folder()) + " --camera-set bigEye=x", 2},
        {camera + "--camera-set bigEye=50", 2},
        {camera + "--sticker " + quoted(f.star.folder() + "/missing"), 1},
        {camera + "--filter " + quoted(f.star.folder()), 1},
        {camera + "--sticker " + quoted(f.wash.folder()), 1},
        {"--sticker " + quoted(empty.folder()), 1},
        {camera + "--sticker " + quoted(hugeSticker.folder()), 1},
        {camera + "--filter " + quoted(hugeFilter.folder()), 1},
        {camera + "--camera-template " + quoted(hugeFrame.folder()), 1},
        {camera + "--sticker " + quoted(crowd.folder()), 1},
        // An empty name names nothing, for every option that takes a folder or a library.
        {camera + "--sticker ''", 2},
        {camera + "--filter ''", 2},
        {camera + "--camera-template ''", 2},
        {camera + "--face-lib ''", 2},
        {camera + "--seg-lib ''", 2},
        {camera + "--face-sticker ''", 2},
        // The segmentation library needs its model, and the model its library.
        {camera + "--seg-lib /lib/libseg.so", 2},
        {camera + "--seg-model model.bin", 2},
        {camera + "--seg-digest " + std::string(64, 'a'), 2},
    };
    for (const Case& c : cases) {
        CodecScratch files;
        EXPECT_EQ(runHost(host + c.options + run, files), c.exit)
            << c.options << ": " << files.read("stderr");
    }
}
