// `tolvane preview --camera ... --face-lib LIB --seg-lib LIB --seg-model FILE --seg-digest D`:
// the test libraries load from their absolute paths and the camera preview runs; a relative
// library path, a path that is not a regular file (a named pipe, a folder) or a library that does
// not load fails the command (exit 1, nothing dumped), and
// the library options without a camera are a usage error. With the test face library and
// `--camera-set enableFaceReshape=1 --camera-set bigEye=50` a ring round the scripted left eye of
// a file camera grows by the eye warp's amount, and a ring far from the face keeps its size. The
// segmentation library mattes the camera's pictures; a model of another digest, or one the
// library cannot open, fails the command. A face sticker given with --face-sticker lands on the
// scripted face.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"
#include "support/TextCount.h"

using namespace TolvaneTest;

namespace {

const char kHost[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 100,
    "size": [48, 64], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [48, 64],
               "layers": []}]})";

const std::string kModel = std::string(TOLVANE_FIXTURES_DIR) + "/face/model.bin";
const char kModelDigest[] = "e79df26d6345216038fde1828b711ed9b060f9c78fe5781bb59803f1e3ac715e";
// The model the test library refuses to open.
const char kFailingModelDigest[] =
    "fb4844798ee0febf88c617d0fdc4010652a4f0f0e8c812c1733fb67f1b4dd807";

// 480 x 640, the camera's own picture size: the eye warp reaches a third of the eye distance
// (25 px here) and moves the picture by at most 5 % of that, so a smaller picture would move it
// by less than a pixel.
constexpr int kWide = 480;
constexpr int kHigh = 640;

// A camera template whose one layer is the camera, filling the picture, with its effects switched
// on (flag 4).
const char kCameraTemplate[] = R"({"config_v": 3, "type": 256, "main": "cam", "fps": 10,
    "duration": 20, "size": [480, 640], "camera": {"filling": 2, "camera_Key": "paint"},
    "assets": [{"key": "paint", "type": 4, "name": "#FF000000", "size": [480, 640]}],
    "comps": [{"name": "cam", "id": 1, "fps": 10, "duration": 20, "size": [480, 640],
               "layers": [{"l": 0, "f": 5, "a": 1, "s": "paint", "r": [0, 0, 2]}]}]})";

// The test library's left eye: x midway between points 33 and 133 (0.38, 0.46 of the width), y
// midway between points 159 and 145 (0.40, 0.44 of the height); the right eye 0.16 of the width
// further right. The eye warp is centred 5 % of the eye distance towards the other eye and
// reaches a third of that distance.
constexpr double kEyeDistance = 0.16 * kWide;
constexpr double kEyeX = 0.42 * kWide + 0.05 * kEyeDistance;
constexpr double kEyeY = 0.42 * kHigh;
constexpr double kReach = 0.33 * kEyeDistance;
// A control ring far from every landmark the warp reads.
constexpr double kFarX = 240;
constexpr double kFarY = 560;
// The rings' inner and outer edges.
constexpr double kInner = 8.0;
constexpr double kOuter = 13.5;

// Coverage of the ring about (cx, cy) at the pixel centred on (x, y): edges one pixel soft, so
// the half-grey crossing lies on the edge radius.
double ring(double x, double y, double cx, double cy) {
    const double r = std::hypot(x - cx, y - cy);
    const auto ramp = [](double v) { return std::fmin(std::fmax(v + 0.5, 0.0), 1.0); };
    return ramp(r - kInner) * ramp(kOuter - r);
}

// A 3-frame clip of both white rings on black.
void writeRingClip(const std::string& path) {
    Tolvane::Core::MovieWriterSettings settings;
    settings.width = kWide;
    settings.height = kHigh;
    settings.frameRate = 10;
    settings.videoBitRate = 8000000;
    settings.audio = false;
    Tolvane::Core::MovieWriter writer;
    ASSERT_TRUE(writer.open(path, settings)) << writer.errorMessage();
    Tolvane::Core::PixelBuffer picture;
    ASSERT_TRUE(picture.allocate(kWide, kHigh, Tolvane::Core::PixelFormat::BGRA));
    for (int y = 0; y < kHigh; ++y) {
        for (int x = 0; x < kWide; ++x) {
            const double v = std::fmax(ring(x + 0.5, y + 0.5, kEyeX, kEyeY),
                                       ring(x + 0.5, y + 0.5, kFarX, kFarY));
            uint8_t* p = picture.row(y) + x * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(std::lround(255 * v));
            p[3] = 255;
        }
    }
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(writer.appendVideoFrame(picture, Tolvane::Core::MediaTime(k, 10)));
    }
    ASSERT_TRUE(writer.finish()) << writer.errorMessage();
}

struct RingRadii {
    double inner = 0;
    double outer = 0;
};

// The ring's edge radii along the row through its centre: where the green level crosses half
// way, between pixel centres, on both sides of the centre.
RingRadii measureRing(const PngPicture& picture, double cx, double cy) {
    const int y = static_cast<int>(cy);
    const auto level = [&](int x) { return picture.at(x, y)[1] / 255.0; };
    // The position of the n-th half-way crossing from the centre outwards in direction step.
    const auto crossing = [&](int step, int n) {
        int x = static_cast<int>(cx);
        double before = level(x);
        for (int found = 0; x + step >= 0 && x + step < picture.width; x += step) {
            const double after = level(x + step);
            if ((before - 0.5) * (after - 0.5) <= 0 && before != after && ++found == n) {
                return std::fabs(x + 0.5 + step * (before - 0.5) / (before - after) - cx);
            }
            before = after;
        }
        return -1.0;
    };
    return {(crossing(1, 1) + crossing(-1, 1)) / 2, (crossing(1, 2) + crossing(-1, 2)) / 2};
}

// Where the eye warp (strength 1, growing) shows the picture's radius r: the output radius d
// whose sample radius d (1 - 0.12 (1 - (d / reach)^2)) is r, by bisection.
double warpedRadius(double r) {
    double lo = r;
    double hi = kReach;
    for (int i = 0; i < 60; ++i) {
        const double d = (lo + hi) / 2;
        const double w = d / kReach;
        (d * (1 - 0.12 * (1 - w * w)) < r ? lo : hi) = d;
    }
    return (lo + hi) / 2;
}

}  // namespace

TEST(HostPreviewFaceLibraries, BigEyeWidensARingRoundTheEye) {
    const std::string clip = MediaTest::tempFile("camera-eye-ring.mp4");
    writeRingClip(clip);
    TemplateFolder host, frame;
    host.write("ze.json", R"({"config_v": 3, "type": 1, "main": "main", "fps": 10,
        "duration": 100, "size": [480, 640], "assets": [],
        "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [480, 640],
                   "layers": []}]})");
    frame.write("ze.json", kCameraTemplate);
    RingRadii eye[2], far[2];
    for (const bool reshaped : {false, true}) {
        SCOPED_TRACE(reshaped);
        CodecScratch files;
        const std::string dump = files.path("dump");
        ASSERT_EQ(
            runHost(
                "preview " + quoted(host.folder()) + " --camera " + quoted("file:" + clip) +
                    " --camera-template " + quoted(frame.folder()) + " --face-lib " +
                    quoted(TOLVANE_FAKE_FACE_LIB) +
                    (reshaped ? " --camera-set enableFaceReshape=1 --camera-set bigEye=50" : "") +
                    " --headless --frames 3 --dump " + quoted(dump),
                files),
            0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
        ASSERT_EQ(picture.width, kWide);
        ASSERT_EQ(picture.height, kHigh);
        eye[reshaped] = measureRing(picture, kEyeX, kEyeY);
        far[reshaped] = measureRing(picture, kFarX, kFarY);
    }
    // Without the warp the rings keep their drawn edges; with it the eye ring's edges move out
    // to the warped radii (about one pixel); the far ring stays as it was.
    constexpr double kTolerance = 0.3;
    EXPECT_NEAR(eye[0].inner, kInner, kTolerance);
    EXPECT_NEAR(eye[0].outer, kOuter, kTolerance);
    EXPECT_NEAR(eye[1].inner, warpedRadius(kInner), kTolerance);
    EXPECT_NEAR(eye[1].outer, warpedRadius(kOuter), kTolerance);
    EXPECT_GT(eye[1].outer - eye[0].outer, 0.6);
    EXPECT_NEAR(far[0].inner, kInner, kTolerance);
    EXPECT_NEAR(far[0].outer, kOuter, kTolerance);
    EXPECT_NEAR(far[1].inner, far[0].inner, 0.05);
    EXPECT_NEAR(far[1].outer, far[0].outer, 0.05);
}

TEST(HostPreviewFaceLibraries, LoadFromAbsolutePathsOnly) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    // A named pipe where a library should be: opening it would wait for a writer forever.
    CodecScratch pipes;
    const std::string pipe = pipes.path("libpipe.so");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string camera = " --camera synthetic:480x640:00FF00 --headless --frames 3";
    struct Case {
        std::string options;
        int exit;
    };
    const Case cases[] = {
        {" --face-lib " + quoted(TOLVANE_FAKE_FACE_LIB) + " --seg-lib " +
             quoted(TOLVANE_FAKE_SEG_LIB) + " --seg-model " + quoted(kModel) + " --seg-digest " +
             kModelDigest,
         0},
        {" --face-lib libtlze_fakeface.so", 1},
        {" --face-lib /nonexistent/libface.so", 1},
        {" --seg-lib fixtures/libseg.so --seg-model " + quoted(kModel), 1},
        {" --face-lib " + quoted(pipe), 1},
        {" --seg-lib " + quoted(pipe) + " --seg-model " + quoted(kModel), 1},
        {" --face-lib " + quoted(pipes.folder()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) + camera + c.options + " --dump " +
                              quoted(dump),
                          files),
                  c.exit)
            << files.read("stderr");
        if (c.exit == 0) {
            PngPicture picture;
            ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
            const uint8_t* p = picture.at(24, 32);
            EXPECT_EQ(p[1], 255);
        } else {
            EXPECT_FALSE(MediaTest::fileExists(dump));
        }
    }
    CodecScratch files;
    EXPECT_EQ(runHost("preview " + quoted(host.folder()) + " --face-lib " +
                          quoted(TOLVANE_FAKE_FACE_LIB) + " --headless --frames 2",
                      files),
              2);
}

TEST(HostPreviewFaceLibraries, TheSegmentationLibraryMattesTheCamera) {
    // The test library's person is the ellipse inscribed in the picture: on the 48 x 64 canvas
    // the camera keeps its green inside it and the black canvas shows at the corners.
    TemplateFolder host;
    host.write("ze.json", kHost);
    const std::string camera = " --camera synthetic:480x640:00FF00 --headless --frames 3";
    const std::string segmentation = " --seg-lib " + quoted(TOLVANE_FAKE_SEG_LIB) +
                                     " --seg-model " + quoted(kModel) + " --seg-digest ";
    {
        CodecScratch files;
        const std::string dump = files.path("dump");
        ASSERT_EQ(runHost("preview " + quoted(host.folder()) + camera + segmentation +
                              kModelDigest + " --dump " + quoted(dump),
                          files),
                  0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
        for (const auto& [x, y] : {std::pair{24, 32}, std::pair{24, 4}, std::pair{4, 32}}) {
            const uint8_t* p = picture.at(x, y);
            EXPECT_TRUE(p[0] == 0 && p[1] == 255 && p[2] == 0) << x << "," << y;
        }
        for (const auto& [x, y] : {std::pair{47, 0}, std::pair{47, 63}, std::pair{0, 63}}) {
            const uint8_t* p = picture.at(x, y);
            EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
        }
    }
    // A model whose digest is not the one given, or a model the library cannot open: refused
    // with exit 1, nothing dumped.
    const std::string otherDigest(64, 'a');
    const std::string failing = std::string(TOLVANE_FIXTURES_DIR) + "/face/failing-model.bin";
    for (const std::string& options :
         {segmentation + otherDigest, " --seg-lib " + quoted(TOLVANE_FAKE_SEG_LIB) +
                                          " --seg-model " + quoted(failing) + " --seg-digest " +
                                          kFailingModelDigest}) {
        SCOPED_TRACE(options);
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) + camera + options + " --dump " +
                              quoted(dump),
                          files),
                  1);
        EXPECT_NE(files.read("stderr").find("segmentation model"), std::string::npos)
            << files.read("stderr");
        EXPECT_FALSE(MediaTest::fileExists(dump));
    }
}

TEST(HostPreviewFaceLibraries, AFaceStickerLandsOnTheScriptedFace) {
    // The camera fills a canvas of its own size, 480 x 640. The test library's nose tip (point
    // 4) is at (0.50, 0.55) of the picture, (240, 352); its cheeks (127 and 356) are half the
    // width apart, 240 px, so base scale 0.25 makes the 16 x 16 picture 60 px a side: x 210..270,
    // y 322..382.
    TemplateFolder host, sticker;
    host.write("ze.json", R"({"config_v": 3, "type": 1, "main": "main", "fps": 10,
        "duration": 100, "size": [480, 640], "assets": [],
        "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [480, 640],
                   "layers": []}]})");
    sticker.write("hat.json", R"({"items": [{"name": "red.png", "position": 1,
        "baseScale": 0.25, "width": 16, "height": 16, "duration": 0}]})");
    sticker.write("broken.json", "not json");
    std::vector<uint8_t> redPicture;
    for (int i = 0; i < 16 * 16; ++i) redPicture.insert(redPicture.end(), {255, 0, 0, 255});
    ASSERT_TRUE(writePngPicture(sticker.path("red.png"), 16, 16, redPicture));
    const std::string camera = " --camera synthetic:480x640:00FF00 --face-lib " +
                               quoted(TOLVANE_FAKE_FACE_LIB) + " --headless --frames 3";
    {
        CodecScratch files;
        const std::string dump = files.path("dump");
        ASSERT_EQ(runHost("preview " + quoted(host.folder()) + camera + " --face-sticker " +
                              quoted(sticker.path("hat.json")) + " --dump " + quoted(dump),
                          files),
                  0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
        const auto near = [&](int x, int y, std::array<int, 3> expected) {
            const uint8_t* p = picture.at(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(p[c] - expected[c]) > 2) return false;
            }
            return true;
        };
        // The dumped pictures are read as B, G, R, A.
        const std::array<int, 3> red{0, 0, 255}, green{0, 255, 0};
        for (const auto& [x, y] : {std::pair{240, 352}, std::pair{213, 325}, std::pair{267, 379}})
            EXPECT_TRUE(near(x, y, red)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{206, 352}, std::pair{274, 352}, std::pair{240, 318},
                                   std::pair{240, 386}, std::pair{100, 100}})
            EXPECT_TRUE(near(x, y, green)) << x << "," << y;
    }
    // A description that is not JSON fails the command with nothing dumped; without a camera the
    // option is a usage error.
    {
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) + camera + " --face-sticker " +
                              quoted(sticker.path("broken.json")) + " --dump " + quoted(dump),
                          files),
                  1);
        EXPECT_NE(files.read("stderr").find("broken.json"), std::string::npos)
            << files.read("stderr");
        EXPECT_FALSE(MediaTest::fileExists(dump));
    }
    CodecScratch files;
    EXPECT_EQ(runHost("preview " + quoted(host.folder()) + " --face-sticker " +
                          quoted(sticker.path("hat.json")) + " --headless --frames 2",
                      files),
              2);
}

// Every refusal of the segmentation names what failed: the library, the model (missing, not a
// regular file, larger than the bound) or the digest. The model is read in full for its digest,
// so a named pipe or a device in its place is refused without being read (neither would end),
// and a file past the bound unread (a sparse one here, so nothing is written).
TEST(HostPreviewFaceLibraries, SegmentationRefusalsNameWhatFailed) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    CodecScratch scratch;
    const std::string pipe = scratch.path("model.pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string large = scratch.path("large.bin");
    scratch.write("large.bin", "");
    ASSERT_EQ(truncate(large.c_str(), (int64_t{512} << 20) + 1), 0);
    const std::string library = quoted(TOLVANE_FAKE_SEG_LIB);
    const std::string failing = std::string(TOLVANE_FIXTURES_DIR) + "/face/failing-model.bin";
    struct Case {
        std::string library;
        std::string model;
        std::string digest;
        std::string says;
    };
    const Case cases[] = {
        {"/nonexistent/libseg.so", kModel, kModelDigest,
         "cannot load the segmentation library /nonexistent/libseg.so"},
        {TOLVANE_FAKE_SEG_LIB, scratch.path("none.bin"), kModelDigest,
         "the segmentation model " + scratch.path("none.bin") + " is missing"},
        {TOLVANE_FAKE_SEG_LIB, pipe, kModelDigest,
         "cannot read the segmentation model " + pipe + " (a regular file is needed)"},
        {TOLVANE_FAKE_SEG_LIB, "/dev/zero", kModelDigest,
         "cannot read the segmentation model /dev/zero"},
        {TOLVANE_FAKE_SEG_LIB, scratch.folder(), kModelDigest,
         "cannot read the segmentation model " + scratch.folder()},
        {TOLVANE_FAKE_SEG_LIB, large, kModelDigest,
         "the segmentation model " + large + " is larger than 512 MiB"},
        {TOLVANE_FAKE_SEG_LIB, kModel, std::string(64, 'a'),
         "the SHA-256 digest of the segmentation model " + kModel +
             " does not match any --seg-digest"},
        {TOLVANE_FAKE_SEG_LIB, failing, kFailingModelDigest,
         std::string("the segmentation library ") + TOLVANE_FAKE_SEG_LIB +
             " cannot open the segmentation model " + failing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(
            runHost("preview " + quoted(host.folder()) +
                        " --camera synthetic:480x640:00FF00 --headless --frames 3 --seg-lib " +
                        quoted(c.library) + " --seg-model " + quoted(c.model) + " --seg-digest " +
                        c.digest + " --dump " + quoted(dump),
                    files),
            1);
        EXPECT_NE(files.read("stderr").find(c.says), std::string::npos) << files.read("stderr");
        EXPECT_FALSE(MediaTest::fileExists(dump));
    }
}

// A face sticker that cannot show says why, once: with no face-landmark library nothing finds a
// face; an item without a key it needs draws nothing. The camera is shown all the same.
TEST(HostPreviewFaceLibraries, AFaceStickerThatCannotShowSaysWhyOnce) {
    TemplateFolder host, sticker;
    host.write("ze.json", kHost);
    sticker.write("hat.json", R"({"items": [{"name": "red.png", "position": 1,
        "width": 16, "height": 16, "duration": 0}]})");
    sticker.write("flat.json", R"({"items": [{"name": "red.png", "position": 1,
        "width": 16, "duration": 0}]})");
    sticker.write("nameless.json", R"({"items": [{"width": 16, "height": 16}]})");
    sticker.write("none.json", R"({"stickers": []})");
    std::vector<uint8_t> redPicture;
    for (int i = 0; i < 16 * 16; ++i) redPicture.insert(redPicture.end(), {255, 0, 0, 255});
    ASSERT_TRUE(writePngPicture(sticker.path("red.png"), 16, 16, redPicture));
    const std::string faceLibrary = " --face-lib " + quoted(TOLVANE_FAKE_FACE_LIB);
    struct Case {
        std::string file;
        std::string library;
        std::string says;
    };
    const Case cases[] = {
        {"hat.json", "", "no face-landmark library is loaded"},
        {"flat.json", faceLibrary, "item 0 has no \"height\" above 0"},
        {"nameless.json", faceLibrary, "item 0 has no \"name\""},
        {"none.json", faceLibrary, "the description has no \"items\" array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CodecScratch files;
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) +
                              " --camera synthetic:48x64:00FF00 --headless --frames 3" + c.library +
                              " --face-sticker " + quoted(sticker.path(c.file)),
                          files),
                  0)
            << files.read("stderr");
        EXPECT_EQ(CountOccurrences(files.read("stderr"), c.says), 1u) << files.read("stderr");
    }
    // With the library and a whole item, nothing is said.
    CodecScratch files;
    EXPECT_EQ(runHost("preview " + quoted(host.folder()) +
                          " --camera synthetic:48x64:00FF00 --headless --frames 3" + faceLibrary +
                          " --face-sticker " + quoted(sticker.path("hat.json")),
                      files),
              0);
    EXPECT_EQ(files.read("stderr").find("face sticker"), std::string::npos) << files.read("stderr");
}
