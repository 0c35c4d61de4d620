// The platform's capture devices: the device descriptions the factory takes, the centre crop of
// pictures of another aspect, the synthetic camera's pictures, a looped video file, and a V4L2
// camera where the machine has one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Camera/CameraDevice.h"
#include "Camera/CameraFrameBuffer.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraDeviceFactory.h"
#include "RenderPlatforms/Linux/Services/Camera/CameraFrameFitter.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;

namespace {

// The default 48 x 64 is the size pictures are delivered in, whatever size the device string
// names.
CameraDeviceRequest request(const std::string& device, int width = 48, int height = 64) {
    CameraDeviceRequest r;
    r.device = device;
    r.width = width;
    r.height = height;
    r.paced = false;
    return r;
}

// Four bytes per pixel in the order B, G, R, A. The row's start comes from row(y), so nothing here
// assumes that rows follow each other without padding.
const uint8_t* pixel(const CameraFrameBuffer& frame, int x, int y) { return frame.row(y) + x * 4; }

}  // namespace

TEST(CameraDevices, DeviceDescriptions) {
    struct Case {
        std::string device;
        bool opens;
    };
    // The colour is optional, but must be six hexadecimal digits when given: GG0000 fails on its
    // digits, 00FF on its length. Missing files and devices already fail here, when the device is
    // made, not at the first capture.
    const Case cases[] = {
        {"synthetic:48x64", true},
        {"synthetic:48x64:00ff80", true},
        {"synthetic:0x64", false},
        {"synthetic:48x64:GG0000", false},
        {"synthetic:48x64:00FF", false},
        {"synthetic:48", false},
        {"file:/nonexistent/camera.mp4", false},
        {"v4l2:/dev/nonexistent-video", false},
        {"webcam:0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // googletest allows one active capture per stream, so both must be started and collected
        // again in every round.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // An ASSERT would leave the test here with both captures still running.
        EXPECT_EQ(MakePlatformCameraDevice(request(c.device)) != nullptr, c.opens) << c.device;
        const std::string log =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        // The V4L2 devices come from a library opened at the first capture: a missing device
        // is the failure, not the library.
        EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << log;
    }
}

TEST(CameraDevices, CentreCropKeepsTheTargetAspect) {
    struct Case {
        int w, h, tw, th;
        int x, y, cw, ch;
    };
    // The crop keeps one side whole and derives the other from the target's aspect. For 1280 x 720
    // to 720 x 1280 the width is 720 x 720 / 1280 = 405 and x is (1280 - 405) / 2 = 437.5, cut to
    // 437. For 100 x 100 to 48 x 64 they are 75 and 12.5, cut to 12.
    const Case cases[] = {
        {1280, 720, 720, 1280, 437, 0, 405, 720},  // a landscape clip loses its sides
        {640, 480, 480, 640, 140, 0, 360, 480},   {480, 640, 480, 640, 0, 0, 480, 640},
        {720, 1280, 1280, 720, 0, 437, 720, 405},  // too tall: rows go
        {100, 100, 48, 64, 12, 0, 75, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " to " << c.tw << "x" << c.th);
        const CameraFrameFitter::Crop crop = CameraFrameFitter::centreCrop(c.w, c.h, c.tw, c.th);
        EXPECT_EQ(crop.x, c.x);
        EXPECT_EQ(crop.y, c.y);
        EXPECT_EQ(crop.width, c.cw);
        EXPECT_EQ(crop.height, c.ch);
    }
}

TEST(CameraDevices, SyntheticPicturesCarryTheirNumber) {
    // Its own size, then twice that size fitted down (the block halves to 8 x 8).
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::string device = "synthetic:" + std::to_string(48 * scale) + "x" +
                                   std::to_string(64 * scale) + ":00FF00";
        std::unique_ptr<CameraDevice> camera = MakePlatformCameraDevice(request(device));
        ASSERT_NE(camera, nullptr);
        CameraFrameBuffer frame;
        // Numbering starts at 0 for each new device, and the same frame buffer is refilled by
        // every capture.
        for (int number = 0; number < 3; ++number) {
            ASSERT_TRUE(camera->capture(frame));
            ASSERT_EQ(frame.width(), 48);
            ASSERT_EQ(frame.height(), 64);
            EXPECT_EQ(frame.frameNumber(), number);
            // The last but one pixel of the block on its diagonal: 14 of 0 to 15 at scale 1, 6 of
            // 0 to 7 at scale 2. Staying off the edge keeps pixels blended by the scaling out of
            // the check.
            const int inside = 16 / scale - 2;
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{inside, inside}}) {
                const uint8_t* p = pixel(frame, x, y);
                EXPECT_EQ(p[0], 255);
                EXPECT_EQ(p[1], 0);
                // The block is blue with the picture's number in its red byte, so this fails if a
                // picture is repeated or skipped.
                EXPECT_EQ(p[2], number);
            }
            // The corner farthest from the block shows the background colour given in the device
            // string, fully opaque.
            const uint8_t* green = pixel(frame, 47, 63);
            EXPECT_EQ(green[0], 0);
            EXPECT_EQ(green[1], 255);
            EXPECT_EQ(green[2], 0);
            EXPECT_EQ(green[3], 255);
        }
    }
}

TEST(CameraDevices, AFileCameraLoopsItsClip) {
    MediaTest::MovieOptions options;
    options.frames = 3;
    options.audio = false;
    const std::string clip = MediaTest::tempFile("camera-loop.mp4");
    MediaTest::writeTestMovie(clip, options);
    std::unique_ptr<CameraDevice> camera = MakePlatformCameraDevice(request("file:" + clip));
    ASSERT_NE(camera, nullptr);
    CameraFrameBuffer frame;
    // The 64 x 48 clip's frames, centre-cropped to 36 x 48 and scaled to 48 x 64, then again.
    for (int k = 0; k < 7; ++k) {
        ASSERT_TRUE(camera->capture(frame));
        // Seven captures of three frames must give 0, 1, 2, 0, 1, 2, 0, so the clip wraps round
        // twice. The picture's centre is read because the crop cuts only the sides.
        EXPECT_EQ(MediaTest::frameNumberOf(pixel(frame, 24, 32)), k % 3) << "picture " << k;
    }
}

TEST(CameraDevices, V4L2CameraWhereThereIsOne) {
    struct stat info {};
    // Only a missing device node skips the test; a node that is there but delivers no picture
    // fails it.
    if (stat("/dev/video0", &info) != 0) GTEST_SKIP() << "no V4L2 device on this machine";
    CameraDeviceRequest r = request("v4l2:/dev/video0", 480, 640);
    r.paced = true;
    std::unique_ptr<CameraDevice> camera = MakePlatformCameraDevice(r);
    ASSERT_NE(camera, nullptr);
    CameraFrameBuffer frame;
    ASSERT_TRUE(camera->capture(frame));
    // The content depends on what the camera sees, so only the size is checked: it must be the
    // requested one, whatever the camera's own.
    EXPECT_EQ(frame.width(), 480);
    EXPECT_EQ(frame.height(), 640);
}
