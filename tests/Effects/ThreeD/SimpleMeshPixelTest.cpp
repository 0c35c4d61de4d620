// The textured box and cylinder in a 128 x 128 ZE2 template drawn by the render context on
// OpenGL ES 2 and 3. The effect's layer shows a 128 x 128 picture, red on its left half and blue
// on its right, with green added on its top half, over a black background layer.
//
// Expected pixels come from the pinhole the default camera makes: it sits at the focal length
// f = 128 * 0.5 / 0.36002216 in front of the composition's centre, so a point (x, y, z) of the
// mesh space (y up, z toward the viewer) lands at column 64 + x f / (f - z) and row
// 64 - y f / (f - z), rows counted from the top.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Render/Effects/ThreeD/SimpleBox.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/EffectTestSupport.h"
#include "support/LayerTestTree.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSide = 128;
constexpr float kFocal = 128.0f * 0.5f / 0.36002216f;

// The template with the effect and its streams (JSON objects, comma separated).
std::string meshTemplate(const std::string& matchName, const std::string& streams) {
    const std::string transform =
        R"({"m":"ADBE Transform Group","g":1,"gs":[{"m":"ADBE Anchor Point","g":0,"t":1,)"
        R"("v":[64,64,0]},{"m":"ADBE Position","g":0,"t":1,"v":[64,64,0]}]})";
    return R"({"type":1,"main":"main","fps":25,"duration":25,"size":[128,128],"assets":[
        {"key":"black","type":4,"name":"#000000","size":[128,128]},
        {"key":"pic","type":1,"name":"pic.png","size":[128,128]}],
      "comps":[{"name":"main","id":1,"fps":25,"duration":25,"size":[128,128],"layers":[
        {"l":0,"f":5,"a":1,"s":"black","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[)" +
           transform + R"(]}},
        {"l":0,"f":5,"a":2,"s":"pic","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[)" +
           transform + R"(,{"m":"ADBE Effect Parade","g":2,"gs":[{"m":")" + matchName +
           R"(","g":1,"i":0,"s":[128,128],"gs":[)" + streams + "]}]}]}}]}]}";
}

std::string number(const std::string& key, double value) {
    return R"({"m":")" + key + R"(","g":0,"t":5,"v":)" + std::to_string(value) + "}";
}

DrawnPicture drawMesh(GLTestContext& gl, const std::string& matchName,
                      const std::vector<std::string>& streams) {
    std::string joined;
    for (const std::string& s : streams) joined += (joined.empty() ? "" : ",") + s;
    TemplateFolder folder;
    folder.write("ze.json", meshTemplate(matchName, joined));
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool left = x < kSide / 2;
            const bool top = y < kSide / 2;
            rgba.insert(rgba.end(), {uint8_t(left ? 255 : 0), uint8_t(top ? 255 : 0),
                                     uint8_t(left ? 0 : 255), 255});
        }
    }
    folder.write("assets/pic.png", "");
    EXPECT_TRUE(writePngPicture(folder.path("assets/pic.png"), kSide, kSide, rgba));
    return DrawTemplateFrame(folder.folder(), gl.context());
}

// The pixel a mesh point lands on.
struct Projected {
    int x, y;
};
Projected project(float x, float y, float z) {
    const float k = kFocal / (kFocal - z);
    return {static_cast<int>(64.0f + x * k), static_cast<int>(64.0f - y * k)};
}

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kYellow{255, 255, 0, 255};
const Rgba8 kCyan{0, 255, 255, 255};
const Rgba8 kBlack{0, 0, 0, 255};

bool painted(const Rgba8& p) { return p[0] > 128 || p[2] > 128; }

}  // namespace

TEST_F(GLTest, SimpleBoxDefaultsShowAClosedCubeFacingTheCamera) {
    const DrawnPicture frame = drawMesh(*mGL, "ZE_Simple_Box", {});
    ASSERT_TRUE(frame.drawn);
    // Edge min(128, 128) / 2 = 64: the front face z = +32 spans x, y = +-32 and hides the rest.
    const float a = 32.0f * kFocal / (kFocal - 32.0f);  // 39.0 px from the centre
    const int in = static_cast<int>(a) - 3;
    const int out = static_cast<int>(a) + 3;
    const struct {
        int x, y;
        Rgba8 colour;
    } pixels[] = {{64 - in, 64 + 10, kRed},    {64 + in, 64 + 10, kBlue},
                  {64 - 10, 64 - in, kYellow}, {64 + 10, 64 - in, kCyan},
                  {64 + 10, 64 + in, kBlue},   {64 - out, 64 - 10, kBlack},
                  {64 + out, 64 + 10, kBlack}, {64 - 10, 64 - out, kBlack},
                  {64 - 10, 64 + out, kBlack}, {4, 4, kBlack}};
    for (const auto& p : pixels) {
        EXPECT_TRUE(PixelNear(frame.at(p.x, p.y), p.colour, 2)) << p.x << "," << p.y;
    }
}

TEST_F(GLTest, SimpleBoxFoldedFlatGivesTheCrossNet) {
    // Every Fold 0 lays the faces in the plane y = -s; Rotation X 90 turns that plane to face
    // the camera at z = -s; Scale 50 makes s 16 and Position Y -16 centres the cross.
    std::vector<std::string> streams;
    for (const char* key : {"ZE_Simple_Box-0005", "ZE_Simple_Box-0010", "ZE_Simple_Box-0015",
                            "ZE_Simple_Box-0020", "ZE_Simple_Box-0025", "ZE_Simple_Box-0030"}) {
        streams.push_back(number(key, 0.0));
    }
    for (const char* key : {"ZE_Simple_Box-0050", "ZE_Simple_Box-0051", "ZE_Simple_Box-0052"}) {
        streams.push_back(number(key, 50.0));
    }
    streams.push_back(number("ZE_Simple_Box-0045", 90.0));
    streams.push_back(number("ZE_Simple_Box-0041", -16.0));
    const DrawnPicture frame = drawMesh(*mGL, "ZE_Simple_Box", streams);
    ASSERT_TRUE(frame.drawn);
    // Face centres of the net (s = 16), then the corners of its bounding box, which stay empty.
    const struct {
        float x, y;
        bool face;
    } points[] = {{0, -16, true},   {-32, -16, true}, {32, -16, true},  {0, -48, true},
                  {0, 16, true},    {0, 48, true},    {-32, 16, false}, {32, 16, false},
                  {-32, 48, false}, {32, -48, false}, {-32, -48, false}};
    for (const auto& p : points) {
        const Projected at = project(p.x, p.y, -16.0f);
        EXPECT_EQ(painted(frame.at(at.x, at.y)), p.face) << p.x << "," << p.y;
    }
}

TEST_F(GLTest, SimpleCylinderConeHasItsApexAtTheTop) {
    // Top Radius 0, Bottom Radius 40 around the picture of the layer itself (id 2, 128 high).
    const DrawnPicture frame = drawMesh(
        *mGL, "ZE_Simple_Cylinder",
        {R"({"m":"ZE_Simple_Cylinder-0001","g":0,"t":9,"v":2})",
         number("ZE_Simple_Cylinder-0003", 40.0), number("ZE_Simple_Cylinder-0004", 64.0)});
    ASSERT_TRUE(frame.drawn);
    // At height y the ring has the radius r(y) = 40 (64 - y) / 128; seen from the eye at distance
    // f from its axis, its outline runs through the tangent points at z = r^2 / f, half a width
    // f r / sqrt(f^2 - r^2) from the centre.
    for (float y : {48.0f, 0.0f, -48.0f}) {
        const float r = 40.0f * (64.0f - y) / 128.0f;
        const Projected centre = project(0.0f, y, r * r / kFocal);
        const float half = kFocal * r / std::sqrt(kFocal * kFocal - r * r);
        EXPECT_TRUE(painted(frame.at(centre.x, centre.y))) << y;
        EXPECT_TRUE(painted(frame.at(static_cast<int>(64.0f - half + 2.0f), centre.y))) << y;
        EXPECT_FALSE(painted(frame.at(static_cast<int>(64.0f - half - 3.0f), centre.y))) << y;
        EXPECT_FALSE(painted(frame.at(static_cast<int>(64.0f + half + 3.0f), centre.y))) << y;
    }
    // Near the apex (y = 64, the top row) the cone is narrow: radius 2.5 at y = 56.
    const Projected tip = project(0.0f, 56.0f, 0.0f);
    EXPECT_TRUE(painted(frame.at(64, tip.y)));
    EXPECT_FALSE(painted(frame.at(64 - 6, tip.y)));
    EXPECT_FALSE(painted(frame.at(64 + 6, tip.y)));
}

TEST_F(GLTest, SimpleCylinderWithoutSegmentsDrawsNothing) {
    const DrawnPicture frame =
        drawMesh(*mGL, "ZE_Simple_Cylinder",
                 {R"({"m":"ZE_Simple_Cylinder-0001","g":0,"t":9,"v":2})",
                  number("ZE_Simple_Cylinder-0002", 40.0), number("ZE_Simple_Cylinder-0003", 40.0),
                  number("ZE_Simple_Cylinder-0005", -0.4)});
    ASSERT_TRUE(frame.drawn);
    for (int y : {10, 64, 110}) EXPECT_TRUE(PixelNear(frame.at(64, y), kBlack, 2)) << y;
}

TEST_F(GLTest, SimpleBoxDepthBufferFollowsTheRenderSize) {
    // An adjustment layer's faces show the effect's input. The same effect draws at 32 and then
    // 64 pixels: the cube (edge side / 2, centred) must be whole both times, so the depth buffer
    // of the first size is not kept for the second.
    LayerTestTree tree(64, 64);
    RenderAdjustmentLayer* layer = tree.add(new RenderAdjustmentLayer(&tree.root()));
    layer->setLayerDuration(TimeUnit(5.0, 25.0));
    SimpleBox box(layer);
    tree.beginFrame();
    const Rgba8 green{0, 255, 0, 255};
    for (int side : {32, 64}) {
        SCOPED_TRACE(side);
        layer->layerSizeExtendData().reset(Vec2i(side, side));
        std::shared_ptr<GLTexture> target = MakePatch(side, side, Rgba8{0, 0, 0, 0});
        auto destination = std::make_shared<GLRenderDestination>(target);
        tree->glGlobalSettings()->mFrameBufferManager->pushDestination(destination);
        EXPECT_TRUE(box.draw(MakePatch(side, side, green), TimeUnit(0.0, 25.0)));
        tree->glGlobalSettings()->mFrameBufferManager->popDestination();
        const std::vector<Rgba8> pixels = ReadTexture(*target);
        // The front face's corner lies (side / 4) f / (f - side / 4) from the centre, with the
        // default camera's focal length f of the layer's width.
        const float f = static_cast<float>(side) * 0.5f / 0.36002216f;
        const float q = static_cast<float>(side) / 4.0f;
        const int reach = static_cast<int>(q * f / (f - q));
        const int centre = side / 2;
        for (int d : {0, reach - 2}) {
            const Rgba8& p = pixels[static_cast<size_t>(centre + d) * side + centre + d];
            EXPECT_TRUE(PixelNear(p, green, 2)) << d;
        }
        const Rgba8& outside =
            pixels[static_cast<size_t>(centre + reach + 3) * side + centre + reach + 3];
        EXPECT_EQ(outside[3], 0);
    }
    // A copy made by the registry draws as its source from its first frame.
    std::unique_ptr<RenderEffect> copy(RenderEffectManager::cloneEffect(&box, layer));
    ASSERT_NE(copy, nullptr);
    std::shared_ptr<GLTexture> target = MakePatch(64, 64, Rgba8{0, 0, 0, 0});
    auto destination = std::make_shared<GLRenderDestination>(target);
    tree->glGlobalSettings()->mFrameBufferManager->pushDestination(destination);
    EXPECT_TRUE(copy->draw(MakePatch(64, 64, green), TimeUnit(0.0, 25.0)));
    tree->glGlobalSettings()->mFrameBufferManager->popDestination();
    const std::vector<Rgba8> pixels = ReadTexture(*target);
    EXPECT_TRUE(PixelNear(pixels[32 * 64 + 32], green, 2));
    EXPECT_EQ(pixels[2 * 64 + 2][3], 0);
}
