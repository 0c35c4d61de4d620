// Every layer that shows the camera in one drawn frame shows the same camera picture, and the
// camera gives one picture per drawn frame: a camera template with two camera layers (one in
// its main composition, one in a precomposition shown over the lower right quarter) and the
// blurred fill of fit 1 behind each, over the numbered synthetic camera on a 480 x 640 canvas.
// The main camera layer's block sits at (0..15, 0..15), the inner one's, halved, at
// (240..247, 320..327).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Camera/CameraTemplateManager.h"
#include "CameraCanvas.h"
#include "OverlayTemplates.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace CameraTest;

namespace {

class CameraFramePerDrawTest : public TolvaneTest::GLTest {};

// A layer of `key` lasting the template, placed by its anchor, position and scale (percent).
std::string layer(int id, const std::string& key, const std::string& anchor,
                  const std::string& position, const std::string& scale) {
    return R"({"l": 0, "f": 5, "a": )" + std::to_string(id) + R"(, "s": ")" + key +
           R"(", "r": [0, 0, 10],
        "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1,
               "gs": [{"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": )" +
           anchor + R"(},
                      {"m": "ADBE Position", "g": 0, "t": 1, "v": )" +
           position + R"(},
                      {"m": "ADBE Scale", "g": 0, "t": 1, "v": )" +
           scale + "}]}]}}";
}

std::string twoCameraTemplate() {
    return R"({"config_v": 3, "type": 256, "main": "cam_main", "fps": 10, "duration": 100,
        "size": [480, 640],
        "camera": {"filling": 1, "loop_type": 1, "camera_Key": "cam"},
        "assets": [{"key": "cam", "type": 4, "name": "#FF000000", "size": [480, 640]},
                   {"key": "inner", "type": 3, "name": "inner", "size": [480, 640]}],
        "comps": [{"name": "inner", "id": 2, "fps": 10, "duration": 100, "size": [480, 640],
                   "layers": [)" +
           layer(1, "cam", "[240, 320, 0]", "[240, 320, 0]", "[100, 100, 100]") + R"(]},
                  {"name": "cam_main", "id": 1, "fps": 10, "duration": 100, "size": [480, 640],
                   "layers": [)" +
           layer(1, "cam", "[240, 320, 0]", "[240, 320, 0]", "[100, 100, 100]") + ", " +
           layer(2, "inner", "[0, 0, 0]", "[240, 320, 0]", "[50, 50, 100]") + "]}]}";
}

}  // namespace

TEST_F(CameraFramePerDrawTest, EveryCameraLayerShowsThePictureOfTheFrame) {
    CameraCanvas canvas(mGL->context(), 480, 640, SyntheticCamera());
    TolvaneTest::TemplateFolder folder;
    folder.write("ze.json", twoCameraTemplate());
    std::shared_ptr<Config> config = OpenOverlay(folder);
    CameraTemplateManager& manager = *canvas.context().cameraTemplateManager();
    ASSERT_TRUE(manager.setTemplate(config.get(), std::function<void()>()));
    // The template is taken up by the first draw; the camera's first picture shows from the
    // second.
    canvas.draw();
    ASSERT_EQ(manager.cameraLayers().size(), 2u);
    int previous = -1;
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        canvas.draw();
        const int main = BlockNumber(canvas.at(4, 4));
        const int inner = BlockNumber(canvas.at(243, 323));
        ASSERT_GE(main, 0);
        EXPECT_EQ(inner, main);
        if (previous >= 0) {
            EXPECT_EQ(main, previous + 1);
        }
        previous = main;
    }
    // Outside the blocks the camera's colour.
    EXPECT_TRUE(
        TolvaneTest::PixelNear(canvas.at(100, 400), TolvaneTest::Rgba8{{0, 255, 0, 255}}, 0));
}
