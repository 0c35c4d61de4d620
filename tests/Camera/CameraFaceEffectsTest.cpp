// The face effects in camera mode, through the real road: the test face-landmark library loaded
// from its absolute path, the camera source's graph fed once per new picture with every frame
// given back, the reshape effect reading the scripted face (a face of 467 points is none), the
// beauty record reaching the camera picture, the whole face mesh drawn over the face, and face
// stickers following the layers that show the camera.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "Camera/CameraTemplateManager.h"
#include "Camera/FaceLandmarkLibrary.h"
#include "Camera/FaceStickerManager.h"
#include "CameraCanvas.h"
#include "OverlayTemplates.h"
#include "Render/Effects/Face/FaceLandmarkDisplay.h"
#include "Render/Effects/Face/FaceReshape.h"
#include "Render/Effects/Face/FaceSticker.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SharedFrameBuffer.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLDrawRecorder.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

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

TEST(FaceMeshTable, TheWholeTessellationOfTheFaceMesh) {
    const uint32_t* mesh = FaceLandmarkTessellation::MeshIndices();
    ASSERT_NE(mesh, nullptr);
    constexpr size_t n = FaceLandmarkTessellation::kMeshIndexCount;
    EXPECT_EQ(n, 5112u);
    // The list's first three and last three pairs.
    const uint32_t first[] = {127, 34, 34, 139, 139, 127};
    const uint32_t last[] = {339, 448, 448, 255, 255, 339};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh[i], first[i]) << i;
        EXPECT_EQ(mesh[n - 6 + i], last[i]) << i;
    }
    // Every index is a point of the face; the pairs are distinct and come in threes a-b, b-c,
    // c-a, each closing a triangle.
    std::set<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t i = 0; i < n; i += 2) {
        EXPECT_LT(mesh[i], 468u);
        EXPECT_LT(mesh[i + 1], 468u);
        pairs.insert({mesh[i], mesh[i + 1]});
    }
    EXPECT_EQ(pairs.size(), n / 2);
    for (size_t t = 0; t < n; t += 6) {
        EXPECT_EQ(mesh[t + 1], mesh[t + 2]) << t;
        EXPECT_EQ(mesh[t + 3], mesh[t + 4]) << t;
        EXPECT_EQ(mesh[t + 5], mesh[t]) << t;
    }
}

TEST_F(CameraFaceEffectsTest, TessellationDrawsTheMeshOfEachFace) {
    // The camera fills a canvas of its own size, so the scripted face's fractions of the frame
    // are fractions of the canvas.
    constexpr int kWide = 480;
    constexpr int kHigh = 640;
    CameraCanvas canvas(mGL->context(), kWide, kHigh, SyntheticCamera());
    FaceReshapeSettings settings;
    settings.enable = true;
    canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
    canvas.draw();
    const auto layers = canvas.context().cameraTemplateManager()->cameraLayers();
    ASSERT_FALSE(layers.empty());
    auto* mesh = new FaceLandmarkTessellation(layers[0]);
    ASSERT_TRUE(layers[0]->addEffect(mesh));
    {
        // The mesh is drawn through the driver's table, where the GL check sees it.
        TolvaneTest::GLDrawRecorder recorder;
        canvas.draw();
        EXPECT_EQ(recorder.count(GL_LINES,
                                 static_cast<GLsizei>(FaceLandmarkTessellation::kMeshIndexCount)),
                  1);
    }
    EXPECT_EQ(mesh->faceCount(), 1u);
    const auto red = [](const Rgba8& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    // A red pixel within one pixel of the point.
    const auto redNear = [&](double x, double y) {
        const int cx = static_cast<int>(x);
        const int cy = static_cast<int>(y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = cx + dx;
                const int py = cy + dy;
                if (px >= 0 && py >= 0 && px < kWide && py < kHigh && red(canvas.at(px, py)))
                    return true;
            }
        }
        return false;
    };
    // The middle of every edge of the mesh is drawn.
    const auto point = fakeEntry<void (*)(int, int, int, float*, float*)>("tlze_fake_point");
    ASSERT_NE(point, nullptr);
    const uint32_t* indices = FaceLandmarkTessellation::MeshIndices();
    int missed = 0;
    for (size_t i = 0; i < FaceLandmarkTessellation::kMeshIndexCount; i += 2) {
        float ax, ay, bx, by;
        point(0, 1, static_cast<int>(indices[i]), &ax, &ay);
        point(0, 1, static_cast<int>(indices[i + 1]), &bx, &by);
        if (!redNear(0.5 * (ax + bx) * kWide, 0.5 * (ay + by) * kHigh)) ++missed;
    }
    EXPECT_EQ(missed, 0);
    // Outside the face's ellipse nothing is drawn.
    EXPECT_FALSE(redNear(20, 20));
    EXPECT_FALSE(redNear(460, 620));

    // Without the graph there are no faces: the layer keeps its picture.
    settings.enable = false;
    canvas.context().cameraTemplateManager()->setFaceReshapeSettings(settings);
    canvas.draw();
    EXPECT_EQ(mesh->faceCount(), 0u);
    EXPECT_FALSE(redNear(240, 288));
}

TEST_F(CameraFaceEffectsTest, FaceStickersFollowTheCameraLayers) {
    // As the host's face-sticker test: the 16 x 16 red picture at base scale 0.25 covers x
    // 210..270, y 322..382 of the 480 x 640 picture, on the scripted face's nose tip.
    CameraCanvas canvas(mGL->context(), 480, 640, SyntheticCamera());
    FaceStickerManager& stickers = *canvas.context().faceStickerManager();
    const std::string folder = std::string(TOLVANE_FIXTURES_DIR) + "/face";
    EXPECT_EQ(stickers.add("", "[1, 2]", folder), "");
    EXPECT_EQ(stickers.add("", "not json", folder), "");
    const std::string id = stickers.add("", R"({"items": [{"name": "sticker/red.png",
        "position": 1, "baseScale": 0.25, "width": 16, "height": 16, "duration": 0}]})",
                                        folder);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(stickers.count(), 1u);
    const auto red = [](const Rgba8& p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    const auto sticker = [&] {
        return red(canvas.at(240, 352)) && red(canvas.at(213, 325)) && !red(canvas.at(206, 352)) &&
               !red(canvas.at(240, 318));
    };
    canvas.draw();
    canvas.draw();
    EXPECT_TRUE(sticker());
    const auto layers = canvas.context().cameraTemplateManager()->cameraLayers();
    ASSERT_EQ(layers.size(), 1u);
    AVSource* source = layers[0]->layerSource();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(source->faceLandmarkGraph(), nullptr);

    // Inside a camera template the sticker moves to the template's camera layer.
    TolvaneTest::TemplateFolder frame;
    frame.write("ze.json", R"({"config_v": 3, "type": 256, "main": "cam_main", "fps": 10,
        "duration": 100, "size": [480, 640], "camera": {"filling": 2, "camera_Key": "cam"},
        "assets": [{"key": "cam", "type": 4, "name": "#FF000000", "size": [480, 640]}],
        "comps": [{"name": "cam_main", "id": 1, "fps": 10, "duration": 100, "size": [480, 640],
                   "layers": [{"l": 0, "f": 5, "a": 1, "s": "cam", "r": [0, 0, 10]}]}]})");
    std::shared_ptr<Config> config = OpenOverlay(frame);
    ASSERT_TRUE(canvas.context().cameraTemplateManager()->setTemplate(config.get(),
                                                                      std::function<void()>()));
    canvas.draw();
    canvas.draw();
    const auto inTemplate = canvas.context().cameraTemplateManager()->cameraLayers();
    ASSERT_EQ(inTemplate.size(), 1u);
    EXPECT_NE(inTemplate[0], layers[0]);
    EXPECT_NE(inTemplate[0]->getEffectByName(FaceSticker::kMatchName), nullptr);
    EXPECT_TRUE(sticker());

    // Removed: gone at the next frame, with the landmark graph that only it wanted.
    EXPECT_TRUE(stickers.remove(id));
    EXPECT_FALSE(stickers.remove(id));
    EXPECT_EQ(stickers.count(), 0u);
    canvas.draw();
    EXPECT_FALSE(red(canvas.at(240, 352)));
    EXPECT_EQ(inTemplate[0]->getEffectByName(FaceSticker::kMatchName), nullptr);
    EXPECT_EQ(inTemplate[0]->layerSource()->faceLandmarkGraph(), nullptr);
}
