// The camera interface: sizes and frame rates by code (of the camera and of a camera handle), and
// the controls forwarded to the camera's frame source: focus points as given, a refused position
// change keeping the old side, the torch answering what happened.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Camera/CameraSourceProvider.h"
#include "support/FakeCameraDevice.h"
#include "tolvane/TLCamera.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::CameraSourceProvider;
using TolvaneTest::FakeCameraDevice;
using TolvaneTest::FakeCameraState;

namespace {

// `state` is passed by reference, so a test can read what the device was told after handing the
// device over to the source. The source gets size code 0, and starts on the front side unless
// `back` is set.
std::shared_ptr<CameraSourceProvider> fakeSource(const FakeCameraDevice::Options& options,
                                                 FakeCameraState& state, bool back = false) {
    return std::make_shared<CameraSourceProvider>(
        std::make_unique<FakeCameraDevice>(options, state), 15, 0, back, true);
}

}  // namespace

// One code serves as both size and rate, so each row checks two mappings. Code 3 separates them:
// it is outside the sizes and falls back to 480 x 640, yet as a rate it gives 30. Code 7 falls
// back in both.
TEST(TLCamera, SizesAndFrameRatesByCode) {
    struct Case {
        unsigned code;
        double width;
        double height;
        int rate;
    };
    // Codes outside 0..2 are size 0; the rate codes run 1 20, 2 25, 3 30, else 15.
    const Case cases[] = {{0, 480, 640, 15},
                          {1, 720, 1280, 20},
                          {2, 1080, 1920, 25},
                          {3, 480, 640, 30},
                          {7, 480, 640, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto camera = TLCamera::create(c.code, c.code, TLCamera::kPositionBack, 0);
        EXPECT_EQ(camera->getSizeFromCamera().x, c.width);
        EXPECT_EQ(camera->getSizeFromCamera().y, c.height);
        EXPECT_EQ(camera->getFrameRateFromCamera(), c.rate);
        // A handle made from the camera has to repeat the camera's own size and rate.
        auto handle = TLTemplate::createWithCamera(camera);
        EXPECT_TRUE(handle->isVaild());
        EXPECT_EQ(handle->source(), TLTemplate::kSourceCamera);
        EXPECT_EQ(handle->mainCompWidth(), static_cast<int>(c.width));
        EXPECT_EQ(handle->mainCompHeight(), static_cast<int>(c.height));
        EXPECT_FLOAT_EQ(handle->frameRate(), static_cast<float>(c.rate));
    }
    // The frame source reports the same picture sizes.
    FakeCameraState state;
    // 3 and -1 check the fallback on both sides of the valid range.
    for (int code : {0, 1, 2, 3, -1}) {
        CameraSourceProvider source(
            std::make_unique<FakeCameraDevice>(FakeCameraDevice::Options(), state), 30, code, false,
            true);
        const int width = code == 1 ? 720 : code == 2 ? 1080 : 480;
        EXPECT_EQ(source.getMetadata().width, width) << code;
        // The height is derived from the expected width: 480 goes with 640, 720 with 1280 and 1080
        // with 1920.
        EXPECT_EQ(source.getMetadata().height, width == 480 ? 640 : width == 720 ? 1280 : 1920);
        EXPECT_EQ(source.getMetadata().duration, 0.0);
    }
}

TEST(TLCamera, ControlsReachTheFrameSource) {
    auto camera = TLCamera::create(0, 0, TLCamera::kPositionFront, 0);
    // Without a source every control does nothing.
    EXPECT_FALSE(camera->start());
    EXPECT_FALSE(camera->isMattingEnabled());
    // False even though there is nothing to switch off: with no source the request is not carried
    // out. A source whose torch is already off answers true to the same request.
    EXPECT_FALSE(camera->enableTorch(false));
    camera->focusAt(TLPoint{0.5, 0.5});

    FakeCameraDevice::Options options;
    options.hasTorch = true;
    FakeCameraState state;
    camera->setSourceProvider(fakeSource(options, state));
    EXPECT_TRUE(camera->isValid());
    EXPECT_TRUE(camera->start());
    // The two coordinates differ, so swapping them on the way to the device would show.
    camera->focusAt(TLPoint{0.5, 0.25});
    EXPECT_FLOAT_EQ(state.focusX, 0.5f);
    EXPECT_FLOAT_EQ(state.focusY, 0.25f);
    camera->setMattingEnabled(true);
    EXPECT_TRUE(camera->isMattingEnabled());
    EXPECT_TRUE(camera->enableTorch(true));
    EXPECT_TRUE(state.torch);
    camera->setPosition(TLCamera::kPositionBack);
    // The source was built facing front, so true here can only come from the call above.
    EXPECT_TRUE(camera->sourceProvider()->isBack());
    camera->stop();
    // Stopping leaves the source attached to the camera but no longer valid.
    EXPECT_FALSE(camera->sourceProvider()->isValid());
}

TEST(TLCamera, RefusedChangesAnswerFalseAndKeepTheState) {
    struct Case {
        std::string label;
        bool hasTorch;
        bool torchRefused;
        bool ask;
        bool answer;
    };
    // The third row has a device that refuses torch changes, yet the answer is true: the torch
    // starts off and off is requested, so the wanted state already holds. The second row asks the
    // same device for a real change and gets false.
    const Case cases[] = {
        {"no torch", false, false, true, false},
        {"the device refuses", true, true, true, false},
        {"already off", true, true, false, true},
        {"switched on", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeCameraDevice::Options options;
        options.hasTorch = c.hasTorch;
        options.torchRefused = c.torchRefused;
        FakeCameraState state;
        auto source = fakeSource(options, state);
        EXPECT_EQ(source->enableTorch(c.ask), c.answer);
        // The torch is lit only when on was requested and granted. "already off" gives true &&
        // false, so it stays dark; "switched on" is the one row that ends lit.
        EXPECT_EQ(state.torch, c.answer && c.ask);
    }
    FakeCameraDevice::Options refusing;
    refusing.positionRefused = true;
    FakeCameraState state;
    // Starts on the front side, so a refused move to the back must leave `isBack()` false.
    auto source = fakeSource(refusing, state, false);
    source->setPosition(true);
    EXPECT_FALSE(source->isBack());
}

// Covers a missing file, a missing video device, a malformed synthetic size and an unknown scheme;
// all four must end in the same state.
TEST(TLCamera, ADeviceThatCannotBeOpenedNeverStarts) {
    for (const std::string device : {"file:/nonexistent/clip.mp4", "v4l2:/dev/nonexistent-video",
                                     "synthetic:0x4", "webcam:0"}) {
        SCOPED_TRACE(device);
        auto camera = TLCamera::create(0, 0, TLCamera::kPositionBack, 0);
        Tolvane::Core::CameraSourceOptions options;
        options.device = device;
        // No ready device is handed in, so the source has only the name in `options` to go by.
        camera->setSourceProvider(
            std::make_shared<CameraSourceProvider>(nullptr, 30, 0, true, options));
        // Checked before `start()` as well as after it: the camera is already invalid once the
        // source is set, and a failed start does not change that.
        EXPECT_FALSE(camera->isValid());
        EXPECT_FALSE(camera->start());
        EXPECT_FALSE(camera->sourceProvider()->isValid());
        EXPECT_EQ(camera->sourceProvider()->outputColorFormat(), Tolvane::Core::ColorFormatNone);
    }
}
