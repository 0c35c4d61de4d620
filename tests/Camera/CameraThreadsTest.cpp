// A camera paced at 120 pictures per second on its own capture thread, drawn at 30 frames per
// second for 300 frames, with the landmark graph fed from the pictures: the hand-off is checked
// under ThreadSanitizer (this test runs in that build too), and no picture buffer is left
// alive once the camera and its canvas are gone.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Camera/CameraFrameBuffer.h"
#include "Camera/CameraTemplateManager.h"
#include "CameraCanvas.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/SharedFrameBuffer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace CameraTest;

namespace {

int gGraph = 0;
void* createGraph(bool, int) { return &gGraph; }
int startGraph(void*, void*) { return 1; }
void dropGraph(void*) {}
void process(void*, SharedFrameBuffer* frame, int, int) { frame->release(); }

class CameraThreadsTest : public TolvaneTest::GLTest {};

}  // namespace

TEST_F(CameraThreadsTest, PacedCameraDrawnAtAQuarterOfItsRate) {
    const int64_t buffers = CameraFrameBuffer::aliveCount();
    const int64_t shared = SharedFrameBuffer::aliveCount();
    FaceLandmarkFunctions functions;
    functions.createGraph = &createGraph;
    functions.startGraph = &startGraph;
    functions.stopGraph = &dropGraph;
    functions.destroyGraph = &dropGraph;
    functions.processPixelBuffer = &process;
    setFaceLandmarkFunctions(functions);
    int shown = 0;
    {
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera("00FF00", 120, false));
        FaceReshapeSettings reshape;
        reshape.enable = true;
        canvas.context().cameraTemplateManager()->setFaceReshapeSettings(reshape);
        constexpr auto kFrame = std::chrono::microseconds(1000000 / 30);
        auto next = std::chrono::steady_clock::now();
        for (int k = 0; k < 300; ++k) {
            canvas.draw();
            if (BlockNumber(canvas.at(0, 0)) >= 0) ++shown;
            next += kFrame;
            std::this_thread::sleep_until(next);
        }
        // The application's thread meanwhile: the pictures keep coming through a switch.
        canvas.provider().setPosition(true);
        canvas.provider().videoMirrored(true);
        for (int k = 0; k < 10; ++k) canvas.draw();
        canvas.provider().stop();
    }
    setFaceLandmarkFunctions(FaceLandmarkFunctions());
    EXPECT_GT(shown, 0);
    EXPECT_EQ(CameraFrameBuffer::aliveCount(), buffers);
    EXPECT_EQ(SharedFrameBuffer::aliveCount(), shared);
}
