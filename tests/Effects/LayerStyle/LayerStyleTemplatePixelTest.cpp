// The three layer styles in ZE1, ZE2 and Bodymovin templates drawn by the render context on
// OpenGL ES 2 and 3: a white 20 x 20 solid at (40, 40)-(60, 60) over a black 100 x 100 one, with
// pixels worked out by hand over black.
//   Drop shadow (defaults: red, opacity 75, angle 120, distance 5, size 0): the square moved by
//     (2.5, 4.33) under the layer, 0.75 red = 191 where the layer does not cover it.
//   Stroke (defaults: red, size 3, outside): red up to 3 pixels outside the edge.
//   Colour overlay (defaults: red, Normal, opacity 100): the square red.
// ZE2 templates also try other values: a shadow 10 pixels straight down, an inside and a centred
// stroke, an overlay multiplied at half opacity, and a blend mode outside 0..28 (Normal).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/EffectTestSupport.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

enum Format { kZE1, kZE2, kBodymovin };

// The square's layer in ZE2 with the style group of name and streams.
std::string ze2(const std::string& style, const std::string& streams) {
    auto layer = [](int id, const char* source, int anchor, const std::string& extra) {
        return R"({"l":0,"f":5,"a":)" + std::to_string(id) + R"(,"s":")" + source +
               R"(","r":[0,0,1],"ss":{"m":"ADBE AV Layer","g":1,"gs":[{"m":"ADBE Transform Group",)"
               R"("g":1,"gs":[{"m":"ADBE Anchor Point","g":0,"t":1,"v":[)" +
               std::to_string(anchor) + "," + std::to_string(anchor) +
               R"(,0]},{"m":"ADBE Position","g":0,"t":1,"v":[50,50,0]}]})" + extra + "]}}";
    };
    return R"({"type":1,"main":"main","fps":25,"duration":25,"size":[100,100],"assets":[)"
           R"({"key":"black","type":4,"name":"#000000","size":[100,100]},)"
           R"({"key":"white","type":4,"name":"#FFFFFF","size":[20,20]}],"comps":[{"name":"main",)"
           R"("id":1,"fps":25,"duration":25,"size":[100,100],"layers":[)" +
           layer(1, "black", 50, "") + "," +
           layer(2, "white", 10,
                 R"(,{"m":"ADBE Layer Styles","g":1,"gs":[{"m":")" + style + R"(","g":1,"gs":)" +
                     streams + "}]}") +
           "]}]}";
}

std::string ze1(const std::string& style) {
    return R"({"config_v":2,"type":1,"version":"1.5.0","main":"main","fps":25,"duration":25,
        "comps":[{"name":"main","fps":25,"duration":25,"size":[100,100],"layers":[
          {"type":1,"source":"black","range":[0,0,25],"transform":{"p":[50,50,0],"a":[50,50,0]}},
          {"type":1,"source":"white","range":[0,0,25],"transform":{"p":[50,50,0],"a":[10,10,0]},
           "layerStyles":[{"name":")" +
           style + R"("}]}]}],
        "assets":[{"key":"black","type":4,"name":"#FF000000","size":[100,100]},
                  {"key":"white","type":4,"name":"#FFFFFFFF","size":[20,20]}]})";
}

std::string bodymovin(const std::string& style) {
    return R"({"v":"5.7.4","fr":25,"ip":0,"op":25,"w":100,"h":100,"assets":[],"layers":[
        {"ind":1,"ty":1,"sc":"#ffffff","sw":20,"sh":20,"ip":0,"op":25,
         "ks":{"a":{"k":[10,10,0]},"p":{"k":[50,50,0]}},"sy":[{"nm":")" +
           style + R"("}]},
        {"ind":2,"ty":1,"sc":"#000000","sw":100,"sh":100,"ip":0,"op":25,
         "ks":{"a":{"k":[50,50,0]},"p":{"k":[50,50,0]}}}]})";
}

const Rgba8 kBlack{0, 0, 0, 255};
const Rgba8 kWhite{255, 255, 255, 255};
const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kShadow{191, 0, 0, 255};

struct Expect {
    int x, y;
    Rgba8 colour;
};

struct Case {
    const char* what;
    Format format;
    // The registry name, or the Bodymovin style name.
    const char* style;
    std::string streams;
    std::vector<Expect> pixels;
};

const std::vector<Expect> kDefaultShadow = {
    {61, 62, kShadow}, {45, 62, kShadow}, {50, 50, kWhite}, {20, 20, kBlack}, {30, 70, kBlack}};
const std::vector<Expect> kDefaultStroke = {{50, 61, kRed},   {61, 50, kRed},   {38, 50, kRed},
                                            {50, 64, kBlack}, {35, 50, kBlack}, {50, 50, kWhite}};
const std::vector<Expect> kDefaultOverlay = {{50, 50, kRed}, {41, 58, kRed}, {20, 20, kBlack}};

}  // namespace

TEST_F(GLTest, LayerStylesDrawInEveryTemplateFormat) {
    const Case cases[] = {
        {"shadow", kZE1, "dropShadow/enabled", "", kDefaultShadow},
        {"shadow", kZE2, "dropShadow/enabled", "[]", kDefaultShadow},
        {"shadow", kBodymovin, "Drop Shadow", "", kDefaultShadow},
        {"stroke", kZE1, "frameFX/enabled", "", kDefaultStroke},
        {"stroke", kZE2, "frameFX/enabled", "[]", kDefaultStroke},
        {"stroke", kBodymovin, "Stroke", "", kDefaultStroke},
        {"overlay", kZE1, "solidFill/enabled", "", kDefaultOverlay},
        {"overlay", kZE2, "solidFill/enabled", "[]", kDefaultOverlay},
        {"overlay", kBodymovin, "Color Overlay", "", kDefaultOverlay},
        {"shadow 10 down",
         kZE2,
         "dropShadow/enabled",
         R"([{"m":"dropShadow/localLightingAngle","g":0,"t":5,"v":90},
             {"m":"dropShadow/distance","g":0,"t":5,"v":10},
             {"m":"dropShadow/opacity","g":0,"t":5,"v":100}])",
         {{50, 65, kRed}, {45, 68, kRed}, {62, 50, kBlack}, {50, 71, kBlack}}},
        {"stroke inside 4",
         kZE2,
         "frameFX/enabled",
         R"([{"m":"frameFX/style","g":0,"t":5,"v":2},{"m":"frameFX/size","g":0,"t":5,"v":4}])",
         {{57, 50, kRed}, {50, 41, kRed}, {50, 50, kWhite}, {50, 62, kBlack}}},
        {"stroke centred 10",
         kZE2,
         "frameFX/enabled",
         R"([{"m":"frameFX/style","g":0,"t":5,"v":3},{"m":"frameFX/size","g":0,"t":5,"v":10}])",
         {{37, 50, kRed}, {56, 50, kRed}, {50, 50, kWhite}, {50, 66, kBlack}}},
        {"overlay multiply half",
         kZE2,
         "solidFill/enabled",
         R"([{"m":"solidFill/mode2","g":0,"t":5,"v":3},{"m":"solidFill/opacity","g":0,"t":5,"v":50},
             {"m":"solidFill/color","g":0,"t":6,"v":[0,0.5,1,1]}])",
         {{50, 50, {128, 191, 255, 255}}, {20, 20, kBlack}}},
        {"overlay of an unknown mode blends as Normal",
         kZE2,
         "solidFill/enabled",
         R"([{"m":"solidFill/mode2","g":0,"t":5,"v":99}])",
         {{50, 50, kRed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " in format " << c.format);
        TemplateFolder folder;
        switch (c.format) {
            case kZE1:
                folder.write("config.json", ze1(c.style));
                break;
            case kZE2:
                folder.write("ze.json", ze2(c.style, c.streams));
                break;
            case kBodymovin:
                folder.write("data.json", bodymovin(c.style));
                break;
        }
        const DrawnPicture frame = DrawTemplateFrame(folder.folder(), mGL->context());
        ASSERT_TRUE(frame.drawn);
        ASSERT_EQ(frame.width, 100);
        for (const Expect& e : c.pixels) {
            EXPECT_TRUE(PixelNear(frame.at(e.x, e.y), e.colour, 1)) << e.x << "," << e.y;
        }
    }
}
