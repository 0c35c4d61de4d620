// The dynamic frame in a ZE2 template drawn by the render context on OpenGL ES 2 and 3. A white
// 20 x 20 solid at (20, 20)-(40, 40) over black takes as its frame the 10 x 10 red picture of an
// image layer parked off the canvas, with margins of 5: the layer grows to 30 x 30 while its
// content keeps its place, so the frame is a red ring at (15, 15)-(45, 45). With Content Order 1
// the content lies on the frame; with 2 the frame's stretched middle covers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EffectTestSupport.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

std::string frameTemplate(int contentOrder) {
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
           std::to_string(contentOrder) + "}]}]}]}}]}]}";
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
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 100; ++i) rgba.insert(rgba.end(), {255, 0, 0, 255});
        folder.write("assets/frame.png", "");
        ASSERT_TRUE(writePngPicture(folder.path("assets/frame.png"), 10, 10, rgba));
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
