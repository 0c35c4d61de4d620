// The dynamic frame in a ZE2 template drawn by the render context on OpenGL ES 2 and 3. A white
// 20 x 20 solid at (20, 20)-(40, 40) over black takes as its frame the 10 x 10 red picture of an
// image layer parked off the canvas, with margins of 5: the layer grows to 30 x 30 while its
// content keeps its place, so the frame is a red ring at (15, 15)-(45, 45). With Content Order 1
// the content lies on the frame; with 2 the frame's stretched middle covers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffect.h"
#include "support/EffectScene.h"
#include "support/EffectTestSupport.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

// after: effects placed after the dynamic frame in the white solid's chain ("" for none).
std::string frameTemplate(int contentOrder, const std::string& after = "") {
    auto transform = [](int anchor, int position) {
        return R"({"m":"ADBE Transform Group","g":1,"gs":[{"m":"ADBE Anchor Point","g":0,"t":1,)"
               R"("v":[)" +
               std::to_string(anchor) + "," + std::to_string(anchor) +
               R"(,0]},{"m":"ADBE Position","g":0,"t":1,"v":[)" + std::to_string(position) + "," +
               std::to_string(position) + ",0]}]}";
    };
    const std::string margins =
        R"({"m":"ZE_Dynamic_Frame-0006","g":0,"t":5,"v":5},{"m":"ZE_Dynamic_Frame-0007","g":0,"t":5,"v":5},)"
        R"({"m":"ZE_Dynamic_Frame-0008","g":0,"t":5,"v":5},{"m":"ZE_Dynamic_Frame-0009","g":0,"t":5,"v":5})";
    return R"({"type":1,"main":"main","fps":25,"duration":25,"size":[60,60],"assets":[
        {"key":"black","type":4,"name":"#000000","size":[60,60]},
        {"key":"frame","type":1,"name":"frame.png","size":[10,10]},
        {"key":"white","type":4,"name":"#FFFFFF","size":[20,20]}],
      "comps":[{"name":"main","id":1,"fps":25,"duration":25,"size":[60,60],"layers":[
        {"l":0,"f":5,"a":1,"s":"black","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[)" +
           transform(30, 30) + R"(]}},
        {"l":0,"f":5,"a":2,"s":"frame","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[)" +
           transform(5, 500) + R"(]}},
        {"l":0,"f":5,"a":3,"s":"white","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[)" +
           transform(10, 30) +
           R"(,{"m":"ADBE Effect Parade","g":2,"gs":[{"m":"ZE_Dynamic_Frame","g":1,"i":0,
             "s":[60,60],"gs":[{"m":"ZE_Dynamic_Frame-0002","g":0,"t":9,"v":2},)" +
           margins + R"(,{"m":"ZE_Dynamic_Frame-0017","g":0,"t":5,"v":1},
             {"m":"ZE_Dynamic_Frame-0018","g":0,"t":5,"v":)" +
           std::to_string(contentOrder) + "}]}" + after + "]}]}}]}]}";
}

// The frame's picture: 10 x 10 of opaque red.
bool writeFramePicture(TemplateFolder& folder) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 100; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255});
    folder.write("assets/frame.png", "");
    return writePngPicture(folder.path("assets/frame.png"), 10, 10, rgba);
}

}  // namespace

TEST_F(GLTest, DynamicFrameGrowsTheLayerAroundItsContent) {
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 white{255, 255, 255, 255};
    const Rgba8 black{0, 0, 0, 255};
    for (int order : {1, 2}) {
        SCOPED_TRACE(order);
        TemplateFolder folder;
        folder.write("ze.json", frameTemplate(order));
        ASSERT_TRUE(writeFramePicture(folder));
        const DrawnPicture frame = DrawTemplateFrame(folder.folder(), mGL->context());
        ASSERT_TRUE(frame.drawn);
        const struct {
            int x, y;
            Rgba8 colour;
        } pixels[] = {{30, 30, order == 1 ? white : red},
                      {21, 38, order == 1 ? white : red},
                      {17, 30, red},
                      {42, 30, red},
                      {30, 16, red},
                      {30, 44, red},
                      {15, 15, red},
                      {12, 30, black},
                      {47, 30, black},
                      {30, 50, black}};
        for (const auto& p : pixels) {
            EXPECT_TRUE(PixelNear(frame.at(p.x, p.y), p.colour, 1)) << p.x << "," << p.y;
        }
    }
}

// A directional blur after the frame smears the grown layer where it lies: smeared vertically,
// the ring's sides and the content keep their columns and nothing moves toward the top left.
TEST_F(GLTest, DirectionalBlurAfterTheDynamicFrameKeepsThePlace) {
    const Rgba8 red{255, 0, 0, 255};
    const Rgba8 white{255, 255, 255, 255};
    const Rgba8 black{0, 0, 0, 255};
    TemplateFolder folder;
    folder.write("ze.json",
                 frameTemplate(1, R"(,{"m":"ADBE Motion Blur","g":1,"i":1,"s":[60,60],"gs":[
                     {"m":"ADBE Motion Blur-0001","g":0,"t":5,"v":0},
                     {"m":"ADBE Motion Blur-0002","g":0,"t":5,"v":6}]})"));
    ASSERT_TRUE(writeFramePicture(folder));
    const DrawnPicture frame = DrawTemplateFrame(folder.folder(), mGL->context());
    ASSERT_TRUE(frame.drawn);
    const struct {
        int x, y;
        Rgba8 colour;
    } pixels[] = {{30, 30, white}, {17, 30, red},   {42, 30, red},   {16, 25, red},
                  {43, 35, red},   {12, 30, black}, {47, 30, black}, {30, 55, black}};
    for (const auto& p : pixels) {
        EXPECT_TRUE(PixelNear(frame.at(p.x, p.y), p.colour, 1))
            << p.x << "," << p.y << " got " << ToString(frame.at(p.x, p.y));
    }
}

// The frame grows its layer within the limits of every grown layer texture: margins of 2000 on a
// 100 x 100 layer grow it to 4100 x 4100; the largest margins (4096, an area of 8292^2 pixels,
// above kMaxGrownLayerPixels) leave the layer as it is and the effect passes.
TEST_F(GLTest, DynamicFrameGrowthIsBounded) {
    const struct {
        double margin;
        Tolvane::Core::Vec2i size;
    } cases[] = {{2000.0, {4100, 4100}}, {4096.0, {100, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.margin);
        EffectScene scene(100, 100);
        Tolvane::Core::RenderAVLayer* layer = scene.addPicture(100, 100, [](int, int) {
            return Rgba8{9, 9, 9, 255};
        });
        Tolvane::Core::RenderEffect* frame = scene.addEffect(layer, "ZE_Dynamic_Frame");
        ASSERT_NE(frame, nullptr);
        SetEffectValue(*frame, "ZE_Dynamic_Frame-0002",
                       Tolvane::Core::PropertyValue(std::string("frame")));
        for (const char* key : {"ZE_Dynamic_Frame-0006", "ZE_Dynamic_Frame-0007",
                                "ZE_Dynamic_Frame-0008", "ZE_Dynamic_Frame-0009"}) {
            SetEffectValue(*frame, key, c.margin);
        }
        const Tolvane::Core::TimeUnit time(0.0, 30.0);
        layer->prepareForFrame(time);
        frame->prepareForFrame(time);
        EXPECT_EQ(layer->layerSizeExtendData().size, c.size);
        EXPECT_LE(static_cast<double>(layer->layerSizeExtendData().size.x) *
                      layer->layerSizeExtendData().size.y,
                  Tolvane::Core::kMaxGrownLayerPixels);
    }
}
