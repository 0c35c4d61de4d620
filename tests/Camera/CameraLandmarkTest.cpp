// The face-landmark graph of the camera source: started when reshaping is switched on (with a
// landmark library loaded), fed each new camera picture once with its own reference, stopped
// and destroyed when reshaping goes off; a graph that does not start is destroyed and logged;
// without a library nothing happens. Equal settings cause no work. Face stickers share the
// graph with reshaping: it stays while either wants it, and a refused start is not retried on
// every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/CameraTemplateManager.h"
#include "Camera/FaceStickerManager.h"
#include "CameraCanvas.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/SharedFrameBuffer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace CameraTest;

namespace {

// What the fake landmark library saw.
struct LandmarkCalls {
    int created = 0;
    int started = 0;
    int stopped = 0;
    int destroyed = 0;
    std::vector<int> frameNumbers;  // the block number of each picture processed
    int width = 0;
    int height = 0;
    bool startSucceeds = true;
};
LandmarkCalls gCalls;
int gGraph = 0;

void* createGraph(bool, int) {
    ++gCalls.created;
    return &gGraph;
}
int startGraph(void*, void*) {
    ++gCalls.started;
    return gCalls.startSucceeds ? 1 : 0;
}
void stopGraph(void*) { ++gCalls.stopped; }
void destroyGraph(void*) { ++gCalls.destroyed; }
void process(void*, SharedFrameBuffer* frame, int width, int height) {
    const uint8_t* p = frame->data();
    gCalls.frameNumbers.push_back(p[3] == 255 && p[0] == 255 ? p[2] + 256 * p[1] : -1);
    gCalls.width = width;
    gCalls.height = height;
    frame->release();
}

class CameraLandmarkTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gCalls = LandmarkCalls();
        FaceLandmarkFunctions functions;
        functions.createGraph = &createGraph;
        functions.startGraph = &startGraph;
        functions.stopGraph = &stopGraph;
        functions.destroyGraph = &destroyGraph;
        functions.processPixelBuffer = &process;
        setFaceLandmarkFunctions(functions);
    }
    void TearDown() override {
        setFaceLandmarkFunctions(FaceLandmarkFunctions());
        GLTest::TearDown();
    }

    static void setReshape(CameraCanvas& canvas, bool on, int bigEye = 0) {
        FaceReshapeSettings settings;
        settings.enable = on;
        settings.bigEye = bigEye;
        canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
    }
    static std::string addSticker(CameraCanvas& canvas) {
        return canvas.context().faceStickerManager()->add(
            "", R"({"items": [{"name": "sticker/red.png", "position": 1, "duration": 0}]})",
            std::string(TOLVANE_FIXTURES_DIR) + "/face");
    }
    static AVSource* cameraSource(CameraCanvas& canvas) {
        CameraTemplateManager* manager = canvas.context().cameraTemplateManager();
        return canvas.context().source(manager->cameraSourceId());
    }
};

}  // namespace

TEST_F(CameraLandmarkTest, ReshapeRunsTheGraphOnEachNewPicture) {
    const int64_t shared = SharedFrameBuffer::aliveCount();
    {
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
        canvas.draw();
        EXPECT_EQ(gCalls.created, 0);
        setReshape(canvas, true);
        for (int k = 1; k < 4; ++k) canvas.draw();
        EXPECT_EQ(gCalls.created, 1);
        EXPECT_EQ(gCalls.started, 1);
        // The graph starts in the check before draw 1 and sees the pictures converted for draws
        // 1, 2 and 3, each once.
        EXPECT_EQ(gCalls.frameNumbers, (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(gCalls.width, 480);
        EXPECT_EQ(gCalls.height, 640);
        ASSERT_NE(cameraSource(canvas)->faceLandmarkGraph(), nullptr);

        // The same values again ask for nothing: a graph taken away is not made again.
        cameraSource(canvas)->removeFaceLandmarkDetection();
        setReshape(canvas, true);
        canvas.draw();
        EXPECT_EQ(gCalls.created, 1);
        setReshape(canvas, true, 50);
        canvas.draw();
        EXPECT_EQ(gCalls.created, 2);

        setReshape(canvas, false);
        canvas.draw();
        EXPECT_EQ(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
        EXPECT_EQ(gCalls.stopped, 2);
        EXPECT_EQ(gCalls.destroyed, 2);
    }
    EXPECT_EQ(SharedFrameBuffer::aliveCount(), shared);
}

TEST_F(CameraLandmarkTest, AGraphThatDoesNotStartIsDestroyed) {
    gCalls.startSucceeds = false;
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    setReshape(canvas, true);
    testing::internal::CaptureStdout();
    canvas.draw();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Start face detection failed!"), std::string::npos) << log;
    EXPECT_EQ(gCalls.destroyed, 1);
    EXPECT_EQ(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
}

TEST_F(CameraLandmarkTest, NoLibraryNoGraph) {
    setFaceLandmarkFunctions(FaceLandmarkFunctions());
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    setReshape(canvas, true);
    canvas.draw();
    canvas.draw();
    EXPECT_EQ(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
    EXPECT_EQ(gCalls.created, 0);
}

TEST_F(CameraLandmarkTest, AFaceStickerKeepsTheGraphWhenReshapeGoesOff) {
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    setReshape(canvas, true);
    canvas.draw();
    const std::string id = addSticker(canvas);
    ASSERT_FALSE(id.empty());
    canvas.draw();
    setReshape(canvas, false);
    canvas.draw();
    canvas.draw();
    // One graph throughout: reshaping going off neither stops it nor makes it again.
    EXPECT_NE(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
    EXPECT_EQ(gCalls.created, 1);
    EXPECT_EQ(gCalls.stopped, 0);
    EXPECT_EQ(gCalls.destroyed, 0);

    // Reshaping on and off again while the sticker stays changes nothing either.
    setReshape(canvas, true);
    canvas.draw();
    setReshape(canvas, false);
    canvas.draw();
    EXPECT_EQ(gCalls.created, 1);
    EXPECT_EQ(gCalls.destroyed, 0);

    // The last user gone, the graph goes.
    ASSERT_TRUE(canvas.context().faceStickerManager()->remove(id));
    canvas.draw();
    EXPECT_EQ(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
    EXPECT_EQ(gCalls.stopped, 1);
    EXPECT_EQ(gCalls.destroyed, 1);
}

TEST_F(CameraLandmarkTest, AGraphThatDoesNotStartForAStickerIsTriedOnce) {
    gCalls.startSucceeds = false;
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    ASSERT_FALSE(addSticker(canvas).empty());
    testing::internal::CaptureStdout();
    for (int k = 0; k < 4; ++k) canvas.draw();
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string failed = "Start face detection failed!";
    const size_t first = log.find(failed);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(failed, first + 1), std::string::npos) << log;
    EXPECT_EQ(gCalls.created, 1);
    EXPECT_EQ(gCalls.started, 1);
    EXPECT_EQ(gCalls.destroyed, 1);
    EXPECT_EQ(cameraSource(canvas)->faceLandmarkGraph(), nullptr);
}
