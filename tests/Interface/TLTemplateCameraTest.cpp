// A camera template and the handle that shows it: the template is taken only by a bound handle
// with a camera, the beauty, reshape and chroma values reach the camera-template manager's
// records at once (the basic beauty values only when the template sends them), values are
// truncated toward zero (negative chroma values to 0), and a colour of another model is ignored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Camera/CameraSourceProvider.h"
#include "Camera/CameraTemplateManager.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/FakeCameraDevice.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLCamera.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLTemplate.h"

using namespace Tolvane::Core;
using TolvaneTest::FakeCameraDevice;
using TolvaneTest::FakeCameraState;
using TolvaneTest::TemplateFolder;

namespace {

std::string cameraTemplate(int type) {
    return R"({"config_v": 3, "type": )" + std::to_string(type) +
           R"(, "version": "1.2.0", "description": "Camera frame",
        "main": "main", "fps": 10, "duration": 10, "size": [64, 64],
        "camera": {"filling": 2, "camera_Key": "cam"},
        "assets": [{"key": "cam", "type": 4, "name": "#FF000000", "size": [48, 64]}],
        "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 10, "size": [64, 64],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "cam", "r": [0, 0, 1]}]}]})";
}

// A camera canvas bound to a render context (no GL: nothing is drawn) whose manager has a camera.
struct BoundCanvas {
    BoundCanvas() {
        handle = TLTemplate::createWithSize(64, 64, 10, TLCamera::create(0, 0, 1, 0));
        context = std::make_unique<RenderContext>(handle->getConfigObject(), false, 0u, -1);
        context->cameraTemplateManager()->setProvider(std::make_shared<CameraSourceProvider>(
            std::make_unique<FakeCameraDevice>(FakeCameraDevice::Options(), state), 10, 0, false,
            true));
        handle->setRenderContext(context.get());
    }
    ~BoundCanvas() { handle->clearRenderContext(); }
    CameraTemplateManager& manager() { return *context->cameraTemplateManager(); }

    FakeCameraState state;
    std::shared_ptr<TLTemplate> handle;
    std::unique_ptr<RenderContext> context;
};

}  // namespace

TEST(TLCameraTemplate, OnlyCameraTemplatesOpen) {
    TemplateFolder camera, normal;
    camera.write("ze.json", cameraTemplate(256));
    normal.write("ze.json", cameraTemplate(1));
    EXPECT_EQ(TLCameraTemplate::create(normal.folder()), nullptr);
    EXPECT_EQ(TLCameraTemplate::create("/nonexistent-camera-template"), nullptr);
    auto opened = TLCameraTemplate::create(camera.folder());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->name(), "Camera frame");
    EXPECT_EQ(opened->version(), "1.2.0");
    EXPECT_FLOAT_EQ(opened->chromaSmoothness(), 50);
    opened->setChromaSimilarity(80);
    EXPECT_FLOAT_EQ(opened->chromaSimilarity(), 80);
    EXPECT_FLOAT_EQ(opened->chromaSmoothness(), 50);
}

TEST(TLCameraTemplate, TheHandlePassesTheValuesOn) {
    TemplateFolder folder;
    folder.write("ze.json", cameraTemplate(256));
    auto tpl = TLCameraTemplate::create(folder.folder());
    ASSERT_NE(tpl, nullptr);
    tpl->setEnableBeautyBasic(true);
    tpl->setWhiten(55.9f);
    tpl->setEnableBeauty(true);
    tpl->setComplexion(70);
    tpl->setEnableFaceReshape(true);
    tpl->setBigEye(30);
    tpl->setNoseWidth(-12);
    tpl->setEnableChromaKey(true);
    tpl->setChromaSimilarity(80.9f);
    tpl->setChromaColor(TLColor{{1.0f, 0.0f, 0.0f, 1.0f}});

    // Unbound: nothing is kept.
    auto unbound = TLTemplate::createWithSize(64, 64, 10, TLCamera::create(0, 0, 1, 0));
    unbound->setCameraTemplate(tpl);
    EXPECT_EQ(unbound->cameraTemplate(), nullptr);

    BoundCanvas canvas;
    canvas.handle->setCameraTemplate(tpl);
    ASSERT_EQ(canvas.handle->cameraTemplate(), tpl);
    EXPECT_EQ(tpl->delegate(), canvas.handle);
    CameraTemplateManager& manager = canvas.manager();
    const FaceBeautySettings2 beauty = manager.faceBeautySettings2();
    EXPECT_TRUE(beauty.enable);
    EXPECT_EQ(beauty.complexion, 70);
    EXPECT_EQ(beauty.adjust, 50);
    const FaceReshapeSettings reshape = manager.faceReshapeSettings();
    EXPECT_TRUE(reshape.enable);
    EXPECT_EQ(reshape.bigEye, 30);
    EXPECT_EQ(reshape.noseWidth, -12);
    ChromaKeySettings chroma = manager.chromaKeySettings();
    EXPECT_TRUE(chroma.enable);
    EXPECT_EQ(chroma.similarity, 80u);
    EXPECT_TRUE(chroma.keyColor.equal(ColorT<float>(1, 0, 0, 1)));
    // The basic beauty values wait for the template to send them.
    EXPECT_FALSE(manager.faceBeautySettings().enable);
    tpl->setWhiten(44.7f);
    const FaceBeautySettings skin = manager.faceBeautySettings();
    EXPECT_TRUE(skin.enable);
    EXPECT_EQ(skin.whiten, 44);
    EXPECT_EQ(skin.skinHue, 5);

    // Chroma values one at a time: truncated, negative ones to 0; a grey colour is ignored.
    tpl->setChromaSimilarity(-5);
    tpl->setChromaSmoothness(12.9f);
    tpl->setChromaColor(TLColor{{0.5f, 1.0f}});
    chroma = manager.chromaKeySettings();
    EXPECT_EQ(chroma.similarity, 0u);
    EXPECT_EQ(chroma.smoothness, 12u);
    EXPECT_TRUE(chroma.keyColor.equal(ColorT<float>(1, 0, 0, 1)));

    // Unbinding lets go of the camera template too.
    BoundCanvas other;
    other.handle->setCameraTemplate(tpl);
    ASSERT_EQ(other.handle->cameraTemplate(), tpl);
    other.handle->clearRenderContext();
    EXPECT_EQ(other.handle->cameraTemplate(), nullptr);
    EXPECT_EQ(tpl->delegate(), nullptr);
    canvas.handle->setCameraTemplate(tpl);

    // Taken off: the records go disabled and the template lets go of the handle.
    canvas.handle->setCameraTemplate(nullptr);
    EXPECT_EQ(canvas.handle->cameraTemplate(), nullptr);
    EXPECT_EQ(tpl->delegate(), nullptr);
    EXPECT_FALSE(manager.faceBeautySettings2().enable);
    EXPECT_FALSE(manager.faceReshapeSettings().enable);
    EXPECT_FALSE(manager.chromaKeySettings().enable);
}

TEST(TLCameraTemplate, ALayerShowsALiveCamera) {
    TemplateFolder folder;
    folder.write("ze.json", R"({"config_v": 3, "type": 1, "main": "main", "fps": 10,
        "duration": 10, "size": [64, 64],
        "assets": [{"key": "photo", "type": 4, "name": "#FF0000FF", "size": [64, 64]}],
        "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 10, "size": [64, 64],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "photo", "ui_key": "photo",
                               "r": [0, 0, 1]}]}]})");
    auto handle = TLTemplate::create(folder.folder(), TLTemplate::kTypePlayer);
    ASSERT_TRUE(handle->isVaild());
    RenderContext context(handle->getConfigObject(), false, 0u, -1);
    handle->setRenderContext(&context);
    auto* layer = dynamic_cast<RenderAVLayer*>(handle->getLayerForUIKey("photo", &context));
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(handle->setLayerWithCamera("nothing", "synthetic:48x64"));
    EXPECT_EQ(layer->layerSource()->sourceType(), kAVSourceTypeSolid);
    EXPECT_FALSE(handle->setLayerWithCamera("photo", "synthetic:48x64"));
    AVSource* source = layer->layerSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sourceType(), kAVSourceTypeCustom);
    // The camera runs from the start: nobody else holds it to start it.
    ASSERT_TRUE(source->provider());
    EXPECT_TRUE(source->provider()->isValid());
    handle->clearRenderContext();
}

namespace {

bool openRefused(unsigned) { return false; }
bool openAccepted(unsigned device) { return device == 1; }
bool gradeAccepted(int grade) { return grade >= 0; }

}  // namespace

TEST(TLCameraTemplate, PortraitMattingControls) {
    // Nothing installed: refused.
    EXPECT_FALSE(TLTemplate::openPortaitMatting(1));
    EXPECT_FALSE(TLTemplate::changePortaitLevel(2));
    setPortraitMattingControls(&openAccepted, &gradeAccepted);
    EXPECT_TRUE(TLTemplate::openPortaitMatting(1));
    EXPECT_FALSE(TLTemplate::openPortaitMatting(0));
    EXPECT_TRUE(TLTemplate::changePortaitLevel(2));
    EXPECT_FALSE(TLTemplate::changePortaitLevel(-1));
    setPortraitMattingControls(&openRefused, nullptr);
    EXPECT_FALSE(TLTemplate::openPortaitMatting(1));
    EXPECT_FALSE(TLTemplate::changePortaitLevel(2));
    setPortraitMattingControls(nullptr, nullptr);
}
