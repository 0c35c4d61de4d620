// `tolvane preview --camera`: a headless camera canvas of the folder's size (720 x 1280 here)
// dumped as PNG files. A 480 x 640 green synthetic camera fills it at scale 2 (from the second
// frame: the first has no picture yet); inside a camera
// template of fit 2 it covers rows 160 to 1119 (scale 1.5) and the bands show the template, with
// fit 1 a blurred copy of the camera fills them; a template of 10 frames with loop type 1 and
// interval 5 shows its frames 0..9, then 9 five more times, then 0 again. A landscape clip
// shows its centre. Missing cameras and bad command lines fail without a picture.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

const char kHost[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 100,
    "size": [720, 1280], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [720, 1280],
               "layers": []}]})";

// A layer of the solid `key` whose top-left corner is at (0, 0), shown from `from` for `length`
// seconds.
std::string layer(int id, const std::string& key, double from, double length) {
    return R"({"l": 0, "f": 1, "a": )" + std::to_string(id) + R"(, "s": ")" + key +
           R"(", "r": [0, )" + std::to_string(from) + ", " + std::to_string(length) + R"(],
        "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
               "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                      {"m": "ADBE Position", "g": 0, "t": 1, "v": [0, 0, 0]}]}]}})";
}

// The red of the strip of template frame k: 20 + 20 k.
int stripRed(int k) { return 20 + 20 * k; }

// A 720 x 1280 camera template of 10 frames at 10 fps: the camera layer ("cam"), and above it a
// strip over rows 0..39: red throughout, or (coded) a strip per frame whose red codes the frame.
std::string cameraTemplate(int fit, bool coded) {
    std::string assets = R"({"key": "cam", "type": 4, "name": "#FF000000", "size": [480, 640]})";
    std::string layers = layer(1, "cam", 0, 1);
    for (int k = 0; k < (coded ? 10 : 1); ++k) {
        char colour[16];
        std::snprintf(colour, sizeof(colour), "#FF%02X6480", coded ? stripRed(k) : 255);
        const std::string key = "strip" + std::to_string(k);
        assets += R"(, {"key": ")" + key + R"(", "type": 4, "name": ")" + colour +
                  R"(", "size": [720, 40]})";
        layers += ", " + (coded ? layer(2 + k, key, 0.1 * k, 0.1) : layer(2, key, 0, 1));
    }
    return R"({"config_v": 3, "type": 256, "main": "cam_main", "fps": 10, "duration": 10,
        "size": [720, 1280],
        "camera": {"filling": )" +
           std::to_string(fit) + R"(, "loop_type": 1, "interval": 5, "camera_Key": "cam"},
        "assets": [)" +
           assets + R"(],
        "comps": [{"name": "cam_main", "id": 1, "fps": 10, "duration": 10, "size": [720, 1280],
                   "layers": [)" +
           layers + "]}]}";
}

bool green(const PngPicture& picture, int x, int y) {
    const uint8_t* p = picture.at(x, y);
    return p[0] == 0 && p[1] == 255 && p[2] == 0 && p[3] == 255;
}

bool black(const PngPicture& picture, int x, int y) {
    const uint8_t* p = picture.at(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}

// Runs the headless camera preview of the host folder; the dumped picture `frame`.
PngPicture dumpFrame(const TemplateFolder& host, const CodecScratch& files,
                     const std::string& options, int frames, int frame) {
    const std::string dump = files.path("dump");
    EXPECT_EQ(runHost("preview " + quoted(host.folder()) + " " + options + " --headless --frames " +
                          std::to_string(frames) + " --dump " + quoted(dump),
                      files),
              0)
        << files.read("stderr");
    char name[32];
    std::snprintf(name, sizeof(name), "/frame-%05d.png", frame);
    PngPicture picture;
    EXPECT_TRUE(picture.read(dump + name)) << name;
    return picture;
}

}  // namespace

TEST(HostPreviewCamera, TheCameraFillsTheCanvas) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    CodecScratch files;
    const PngPicture picture = dumpFrame(host, files, "--camera synthetic:480x640:00FF00", 3, 2);
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 1280);
    for (const auto& [x, y] : {std::pair{40, 0}, std::pair{719, 0}, std::pair{360, 640},
                               std::pair{0, 1279}, std::pair{719, 1279}}) {
        EXPECT_TRUE(green(picture, x, y)) << x << "," << y;
    }
    // The first frame has no camera picture yet: the canvas is black.
    PngPicture first;
    ASSERT_TRUE(first.read(files.path("dump") + "/frame-00000.png"));
    EXPECT_TRUE(black(first, 360, 640));
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
    EXPECT_EQ(summary["dumped"].GetInt(), 3);
}

TEST(HostPreviewCamera, CameraTemplateFitTypes) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    for (const int fit : {2, 1}) {
        SCOPED_TRACE(fit);
        TemplateFolder frame;
        frame.write("ze.json", cameraTemplate(fit, false));
        CodecScratch files;
        const PngPicture picture = dumpFrame(
            host, files,
            "--camera synthetic:480x640:00FF00 --camera-template " + quoted(frame.folder()), 3, 2);
        ASSERT_EQ(picture.height, 1280);
        // The template's strip, above the camera.
        const uint8_t* strip = picture.at(360, 20);
        EXPECT_EQ(strip[2], 255);
        EXPECT_EQ(strip[1], 0x64);
        // Fit inside: 480 x 640 at 1.5 covers rows 160 to 1119.
        for (int y : {160, 640, 1119}) EXPECT_TRUE(green(picture, 360, y)) << y;
        for (int y : {40, 159, 1120, 1279}) {
            if (fit == 2) {
                EXPECT_TRUE(black(picture, 360, y)) << y;
            } else {
                EXPECT_TRUE(green(picture, 360, y)) << y;
            }
        }
    }
}

TEST(HostPreviewCamera, CameraTemplateLoopsWithAnInterval) {
    TemplateFolder host, frame;
    host.write("ze.json", kHost);
    frame.write("ze.json", cameraTemplate(2, true));
    CodecScratch files;
    const std::string dump = files.path("dump");
    ASSERT_EQ(runHost("preview " + quoted(host.folder()) +
                          " --camera synthetic:480x640:00FF00 --camera-template " +
                          quoted(frame.folder()) + " --headless --frames 16 --dump " + quoted(dump),
                      files),
              0)
        << files.read("stderr");
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 0};
    for (int k = 0; k < 16; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame-%05d.png", k);
        PngPicture picture;
        ASSERT_TRUE(picture.read(dump + name)) << name;
        EXPECT_EQ(picture.at(360, 20)[2], stripRed(expected[k])) << "frame " << k;
    }
}

TEST(HostPreviewCamera, AFileCameraShowsTheClipsCentre) {
    // 1280 x 720: red left of column 433, blue from 847, green between with a white stripe over
    // columns 636..643. The portrait 720 x 1280 picture keeps the centre 405 columns
    // (437.5..842.5), 16/9 times as wide: green to both edges, the stripe at its centre.
    const std::string clip = MediaTest::tempFile("camera-landscape.mp4");
    {
        Tolvane::Core::MovieWriterSettings settings;
        settings.width = 1280;
        settings.height = 720;
        settings.frameRate = 10;
        settings.videoBitRate = 2000000;
        settings.audio = false;
        Tolvane::Core::MovieWriter writer;
        ASSERT_TRUE(writer.open(clip, settings)) << writer.errorMessage();
        Tolvane::Core::PixelBuffer picture;
        ASSERT_TRUE(picture.allocate(1280, 720, Tolvane::Core::PixelFormat::BGRA));
        for (int y = 0; y < 720; ++y) {
            for (int x = 0; x < 1280; ++x) {
                uint8_t* p = picture.row(y) + x * 4;
                const bool stripe = x >= 636 && x < 644;
                p[0] = stripe || x >= 847 ? 255 : 0;
                p[1] = stripe || (x >= 433 && x < 847) ? 255 : 0;
                p[2] = stripe || x < 433 ? 255 : 0;
                p[3] = 255;
            }
        }
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(writer.appendVideoFrame(picture, Tolvane::Core::MediaTime(k, 10)));
        }
        ASSERT_TRUE(writer.finish()) << writer.errorMessage();
    }
    TemplateFolder host;
    host.write("ze.json", kHost);
    CodecScratch files;
    const PngPicture picture =
        dumpFrame(host, files, "--camera " + quoted("file:" + clip) + " --camera-size 1", 3, 2);
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 1280);
    auto near = [&](int x, int y, int b, int g, int r) {
        const uint8_t* p = picture.at(x, y);
        return std::abs(p[0] - b) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[2] - r) <= 24;
    };
    for (int y : {100, 640, 1200}) {
        EXPECT_TRUE(near(1, y, 0, 255, 0)) << "left edge, row " << y;
        EXPECT_TRUE(near(718, y, 0, 255, 0)) << "right edge, row " << y;
        EXPECT_TRUE(near(340, y, 0, 255, 0)) << "left of the stripe, row " << y;
        EXPECT_TRUE(near(360, y, 255, 255, 255)) << "the stripe, row " << y;
        EXPECT_TRUE(near(380, y, 0, 255, 0)) << "right of the stripe, row " << y;
    }
}

TEST(HostPreviewCamera, MissingCamerasFailWithoutAPicture) {
    TemplateFolder host, normal;
    host.write("ze.json", kHost);
    for (const std::string camera :
         {"file:/nonexistent/clip.mp4", "v4l2:/dev/nonexistent-video9"}) {
        SCOPED_TRACE(camera);
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) + " --camera " + quoted(camera) +
                              " --headless --frames 3 --dump " + quoted(dump),
                          files),
                  1)
            << files.read("stderr");
        EXPECT_FALSE(MediaTest::fileExists(dump));
    }
    // A camera template folder that holds a normal template.
    normal.write("ze.json", kHost);
    CodecScratch files;
    EXPECT_EQ(
        runHost("preview " + quoted(host.folder()) +
                    " --camera synthetic:480x640 --camera-template " + quoted(normal.folder()) +
                    " --headless --frames 3 --dump " + quoted(files.path("dump")),
                files),
        1);
    EXPECT_FALSE(MediaTest::fileExists(files.path("dump")));
}

TEST(HostPreviewCamera, RefusesBadCameraCommandLines) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    const std::string folder = quoted(host.folder());
    const std::string cases[] = {
        "preview " + folder + " --camera webcam:0 --headless --frames 2",
        "preview " + folder + " --camera synthetic:0x10 --headless --frames 2",
        "preview " + folder + " --camera synthetic:8x8:red --headless --frames 2",
        "preview " + folder + " --camera synthetic:8x8 --camera-size 3 --headless --frames 2",
        "preview " + folder + " --mirror --headless --frames 2",
        "preview " + folder + " --camera-template " + folder + " --headless --frames 2",
        "preview " + folder + " --camera synthetic:8x8 --dump /tmp/x",
        "preview " + folder + " --camera synthetic:8x8 --speed 2 --headless --frames 2",
        "preview " + folder + " --camera",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        CodecScratch files;
        EXPECT_EQ(runHost(args, files), 2) << files.read("stderr");
    }
}
