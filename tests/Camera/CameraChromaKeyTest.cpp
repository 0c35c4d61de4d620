// The camera's chroma keying: the record's key colour, similarity, smoothness and spill reduction
// (thousandths of a Cb/Cr distance) key the pure green synthetic camera, shown directly on a
// transparent canvas (keyed pixels keep their colour, pulled to grey, under alpha 0); switching it
// off takes the key effect away and the camera back; the same record again queues nothing.
#include <gtest/gtest.h>

#include <string>

#include "Camera/CameraTemplateManager.h"
#include "CameraCanvas.h"
#include "Render/Effects/Keying/ChromaKeyEffect.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::Rgba8;

namespace {

class CameraChromaKeyTest : public TolvaneTest::GLTest {};

// A pixel well inside the camera picture (away from its numbered block) on the 60 x 80 canvas.
constexpr int kX = 30;
constexpr int kY = 40;
const Rgba8 kGreen{{0, 255, 0, 255}};
// A keyed pixel: transparent, its colour pulled all the way to its luma, 0.7152 x 255.
const Rgba8 kKeyed{{182, 182, 182, 0}};

}  // namespace

TEST_F(CameraChromaKeyTest, KeyValuesReachTheCameraPicture) {
    // Green's chroma (Cb, Cr) is (0.163389, 0.103019). The key (0, 1, 0.2) lies 0.2 blue away:
    // (0.2 x 0.439216, 0.2 x -0.040274), a distance d = 0.088212.
    const ColorT<float> nearGreen(0.0f, 1.0f, 0.2f, 1.0f);
    struct Case {
        std::string label;
        ColorT<float> key;
        uint32_t similarity;
        uint32_t smoothness;
        uint32_t spill;
        Rgba8 expected;
    };
    const Case cases[] = {
        // d = 0: within any similarity.
        {"the camera's own colour", ColorT<float>(0.0f, 1.0f, 0.0f, 1.0f), 70, 50, 50, kKeyed},
        {"d within similarity 0.1", nearGreen, 100, 1, 1, kKeyed},
        // d - 0.05 = 0.038212 is past smoothness and spill of 0.001: untouched.
        {"d past similarity 0.05", nearGreen, 50, 1, 1, kGreen},
        // Spill 1: amount (0.038212 / 1)^1.5 = 0.0074697 of the colour, the rest its luma 0.7152:
        // red and blue 0.7152 x 0.99253 = 0.70986 (181), green 0.70986 + 0.00747 (183).
        {"spill pulls toward grey", nearGreen, 50, 1, 1000, Rgba8{{181, 183, 181, 255}}},
    };
    for (const Case& c : cases) {
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
        CameraTemplateManager* manager = canvas.context().cameraTemplateManager();
        ChromaKeySettings settings;
        settings.enable = true;
        settings.keyColor = c.key;
        settings.similarity = c.similarity;
        settings.smoothness = c.smoothness;
        settings.spillReduction = c.spill;
        manager->setChromaKeySettings(settings);
        // The first frame comes before the camera's first picture.
        canvas.draw();
        canvas.draw();
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(kX, kY), c.expected, 2)) << c.label;
    }
}

TEST_F(CameraChromaKeyTest, SwitchedOffTheCameraComesBack) {
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    CameraTemplateManager* manager = canvas.context().cameraTemplateManager();
    ChromaKeySettings settings;
    settings.enable = true;
    manager->setChromaKeySettings(settings);
    canvas.draw();
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(kX, kY), kKeyed, 2));
    RenderAVLayer* layer = manager->cameraLayer();
    ASSERT_NE(layer, nullptr);
    auto* key = dynamic_cast<ChromaKeyEffect*>(layer->getEffectByName(ChromaKeyEffect::kMatchName));
    ASSERT_NE(key, nullptr);

    // The same record again: no work, the same effect keeps keying.
    manager->setChromaKeySettings(settings);
    EXPECT_EQ(manager->pendingSettings(), 0);
    canvas.draw();
    EXPECT_EQ(layer->getEffectByName(ChromaKeyEffect::kMatchName), key);
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(kX, kY), kKeyed, 2));

    settings.enable = false;
    manager->setChromaKeySettings(settings);
    canvas.draw();
    EXPECT_EQ(layer->getEffectByName(ChromaKeyEffect::kMatchName), nullptr);
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(kX, kY), kGreen, 2));
}
