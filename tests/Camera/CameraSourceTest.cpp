// The camera as a frame source of a canvas: one picture requested per drawn frame and shown one
// draw later, the first draw showing nothing; a change of camera position costs one picture, a
// change of mirroring drops one and then turns the picture; matting gets the pictures' real row
// stride. Drawn on a 60 x 80 canvas: the 480 x 640 synthetic camera fills it at scale 1/8, so
// its 16 x 16 numbered block covers the 2 x 2 pixels at the top left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraFrameBuffer.h"
#include "Camera/CameraSourceProvider.h"
#include "CameraCanvas.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "support/FakeCameraDevice.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::FakeCameraDevice;
using TolvaneTest::FakeCameraState;
using TolvaneTest::PixelNear;

namespace {

constexpr int kWidth = 60;
constexpr int kHeight = 80;
const TolvaneTest::Rgba8 kGreen{{0, 255, 0, 255}};

class CameraSourceTest : public TolvaneTest::GLTest {};

// Matting that writes x mod 256 into the alpha byte of every pixel of each row.
bool alphaFromColumn(unsigned char* pixels, int width, int height, int, int, int stride) {
    const int rowBytes = stride != 0 ? stride : width * 4;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) pixels[y * rowBytes + x * 4 + 3] = x % 256;
    }
    return true;
}

}  // namespace

TEST_F(CameraSourceTest, DrawKShowsThePictureOfDrawKMinusOne) {
    CameraCanvas canvas(mGL->context(), kWidth, kHeight, SyntheticCamera());
    // Before the first conversion there is no picture: transparent, and no texture error logged.
    testing::internal::CaptureStdout();
    canvas.draw();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("texture id = 0"), std::string::npos) << log;
    EXPECT_EQ(canvas.at(0, 0)[3], 0);
    EXPECT_EQ(canvas.at(30, 40)[3], 0);
    for (int k = 1; k <= 4; ++k) {
        canvas.draw();
        EXPECT_EQ(BlockNumber(canvas.at(0, 0)), k - 1) << "draw " << k;
        EXPECT_TRUE(PixelNear(canvas.at(30, 40), kGreen, 0)) << "draw " << k;
        EXPECT_TRUE(PixelNear(canvas.at(kWidth - 1, kHeight - 1), kGreen, 0)) << "draw " << k;
    }
}

TEST_F(CameraSourceTest, APositionChangeSkipsOnePicture) {
    CameraCanvas canvas(mGL->context(), kWidth, kHeight, SyntheticCamera());
    for (int k = 0; k < 4; ++k) canvas.draw();
    ASSERT_EQ(BlockNumber(canvas.at(0, 0)), 2);
    canvas.provider().setPosition(true);
    EXPECT_TRUE(canvas.provider().isBack());
    // The picture taken for draw 3 is not converted: the one of draw 2 stays, then draw 4's
    // picture follows.
    std::vector<int> shown;
    for (int k = 4; k < 7; ++k) {
        canvas.draw();
        shown.push_back(BlockNumber(canvas.at(0, 0)));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 5}));
}

TEST_F(CameraSourceTest, MirroringDropsOnePictureThenTurnsTheBlockToTheRight) {
    CameraCanvas canvas(mGL->context(), kWidth, kHeight, SyntheticCamera());
    for (int k = 0; k < 3; ++k) canvas.draw();
    ASSERT_EQ(BlockNumber(canvas.at(0, 0)), 1);
    canvas.provider().videoMirrored(true);
    canvas.draw();  // shows picture 2, asks for the next: picture 3 is dropped, 4 served
    EXPECT_EQ(BlockNumber(canvas.at(0, 0)), 2);
    canvas.draw();
    EXPECT_EQ(BlockNumber(canvas.at(kWidth - 1, 0)), 4);
    EXPECT_TRUE(PixelNear(canvas.at(0, 0), kGreen, 0));
    canvas.draw();
    EXPECT_EQ(BlockNumber(canvas.at(kWidth - 1, 0)), 5);
}

TEST_F(CameraSourceTest, MattingWritesAlphaThroughTheRowStride) {
    FakeCameraDevice::Options options;
    options.width = 300;
    options.height = 4;
    options.padding = 64;
    FakeCameraState state;
    CameraSourceProvider provider(std::make_unique<FakeCameraDevice>(options, state), 10, 0, false,
                                  true);
    ASSERT_TRUE(provider.start());
    provider.setMattingEnabled(true);
    setPortraitMattingFunction(&alphaFromColumn);
    // Enough pictures for every circulating buffer to be filled again.
    for (int k = 0; k < 6; ++k) provider.readNextFrame(nullptr);
    uint8_t* copy = provider.getCurrentFrameData();
    setPortraitMattingFunction(nullptr);
    ASSERT_NE(copy, nullptr);
    bool rightBytes = true;
    for (int y = 0; y < options.height && rightBytes; ++y) {
        for (int x = 0; x < options.width; ++x) {
            const uint8_t* p = copy + (y * options.width + x) * 4;
            if (p[0] != 10 || p[1] != 20 || p[2] != 30 || p[3] != x % 256) {
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1])
                              << " " << int(p[2]) << " " << int(p[3]);
                rightBytes = false;
                break;
            }
        }
    }
    free(copy);
    EXPECT_FALSE(state.paddingTouched);
    EXPECT_GE(state.captures, 4);
}
