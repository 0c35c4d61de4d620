// The face effects in camera mode, through the real road: the test face-landmark library loaded
// from its absolute path, the camera source's graph fed once per new picture with every frame
// given back, the reshape effect reading the scripted face (a face of 467 points is none), and
// the beauty record reaching the camera picture.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Camera/CameraTemplateManager.h"
#include "Camera/FaceLandmarkLibrary.h"
#include "CameraCanvas.h"
#include "Render/Effects/Face/FaceLandmarkDisplay.h"
#include "Render/Effects/Face/FaceReshape.h"
#include "Render/Sources/SharedFrameBuffer.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::Rgba8;

namespace {

template <typename Function>
Function fakeEntry(const char* name) {
    void* handle = dlopen(TOLVANE_FAKE_FACE_LIB, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

class CameraFaceEffectsTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(FaceLandmarkLibrary::load(TOLVANE_FAKE_FACE_LIB));
        setFaces(1, 468);
    }
    void TearDown() override {
        setFaces(1, 468);
        FaceLandmarkLibrary::unload();
        GLTest::TearDown();
    }
    static void setFaces(int faces, int points) {
        fakeEntry<void (*)(int, int)>("tlze_fake_set_faces")(faces, points);
    }
    static FaceReshape* reshapeOf(CameraCanvas& canvas) {
        const auto layers = canvas.context().cameraTemplateManager()->cameraLayers();
        if (layers.empty()) return nullptr;
        return dynamic_cast<FaceReshape*>(layers[0]->getEffectByName(FaceReshape::kMatchName));
    }
};

}  // namespace

TEST_F(CameraFaceEffectsTest, ReshapeReadsTheLibrarysFaces) {
    const auto processCalls = fakeEntry<int (*)()>("tlze_fake_process_calls");
    const int64_t alive = SharedFrameBuffer::aliveCount();
    {
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
        // The first draw converts the first picture; the graph then sees each later one once.
        canvas.draw();
        FaceReshapeSettings settings;
        settings.enable = true;
        settings.bigEye = 50;
        canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
        const int before = processCalls();
        canvas.draw();
        canvas.draw();
        canvas.draw();
        EXPECT_EQ(processCalls() - before, 3);
        FaceReshape* reshape = reshapeOf(canvas);
        ASSERT_NE(reshape, nullptr);
        EXPECT_EQ(reshape->faceCount(), 1u);
        // Uniform green warps to green.
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), Rgba8{{0, 255, 0, 255}}, 1));

        setFaces(1, 467);
        canvas.draw();
        EXPECT_EQ(reshape->faceCount(), 0u);
        setFaces(3, 468);
        canvas.draw();
        EXPECT_EQ(reshape->faceCount(), 3u);

        settings.enable = false;
        canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
        canvas.draw();
        EXPECT_EQ(reshapeOf(canvas), nullptr);
    }
    EXPECT_EQ(SharedFrameBuffer::aliveCount(), alive);
}

TEST_F(CameraFaceEffectsTest, BeautyAndTouchReachTheCameraPicture) {
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    FaceBeautySettings2 beauty;
    beauty.enable = true;
    beauty.complexion = 100;
    beauty.adjust = 0;
    canvas.context().cameraTemplateManager()->setFaceBeautySettings2(beauty);
    // The first frame has no camera picture yet.
    canvas.draw();
    canvas.draw();
    // Green through the colour table's green corner.
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), Rgba8{{10, 233, 37, 255}}, 2));

    beauty.enable = false;
    canvas.context().cameraTemplateManager()->setFaceBeautySettings2(beauty);
    FaceBeautySettings touch;
    touch.enable = true;
    touch.whiten = 0;
    touch.redden = 0;
    touch.pinking = 100;
    canvas.context().cameraTemplateManager()->setFaceBeautySettings(touch);
    canvas.draw();
    // Pinking green: g' = 0.568 + 0.432 = 1, red and blue stay 0: green stays green.
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), Rgba8{{0, 255, 0, 255}}, 1));
    const auto layers = canvas.context().cameraTemplateManager()->cameraLayers();
    ASSERT_FALSE(layers.empty());
    EXPECT_NE(layers[0]->getEffectByName("ZE_Face_Touch"), nullptr);
    EXPECT_EQ(layers[0]->getEffectByName("ZE_Face_Beauty"), nullptr);
}

TEST_F(CameraFaceEffectsTest, TessellationDrawsTheMeshOfEachFace) {
    // The camera fills a canvas of its own size; a fixture mesh of one edge, cheek to cheek:
    // (0.25, 0.45) to (0.75, 0.45) of the 480 x 640 picture, through (240, 288).
    CameraCanvas canvas(mGL->context(), 480, 640, SyntheticCamera());
    FaceReshapeSettings settings;
    settings.enable = true;
    canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
    canvas.draw();
    const auto layers = canvas.context().cameraTemplateManager()->cameraLayers();
    ASSERT_FALSE(layers.empty());
    auto* mesh = new FaceLandmarkTessellation(layers[0]);
    mesh->setMeshEdges({127, 356});
    ASSERT_TRUE(layers[0]->addEffect(mesh));
    canvas.draw();
    EXPECT_EQ(mesh->faceCount(), 1u);
    const auto red = [](const Rgba8& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    EXPECT_TRUE(red(canvas.at(240, 287)) || red(canvas.at(240, 288)));
    EXPECT_FALSE(red(canvas.at(240, 300)));

    // Without the graph there are no faces: the layer keeps its picture.
    settings.enable = false;
    canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
    canvas.draw();
    EXPECT_EQ(mesh->faceCount(), 0u);
    EXPECT_FALSE(red(canvas.at(240, 287)) || red(canvas.at(240, 288)));
}
