/*
 * Checks that mask outlines, given as JSON or as ready shapes, become one shape per frame and cut
 * a layer's picture. The loading tests write data files to a scratch folder, load them by name and
 * look shapes up by frame number. Each load replaces the shapes held before, so one MaskRender
 * takes many inputs in turn. The drawing test pushes a texture as the render destination, draws a
 * mask group into it, pops it and compares the pixels read back.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/StencilBuffer.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskRender.h"
#include "support/GLTestContext.h"
#include "support/GLTestTree.h"
#include "support/ScratchFolder.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kSize = 64;

// One square outline per frame, each a different size: frame k is (8, 8)-(8 + 10 (k + 1), ...).
std::string framesJson(int count) {
    std::string frames = "[";
    for (int k = 0; k < count; ++k) {
        // Frame 0 reaches from 8 to 18, a width of 10, and frame 1 from 8 to 28, a width of 20, so
        // a width identifies its frame.
        const int e = 8 + 10 * (k + 1);
        const std::string s = std::to_string(e);
        // Three lines are written: top, right and bottom. The left edge back to (8, 8) is left
        // out, which does not change the bounding box the tests measure.
        frames += std::string(k ? "," : "") + "[{\"lines\":[[[8,8],[" + s + ",8]],[[" + s +
                  ",8],[" + s + "," + s + "]],[[" + s + "," + s + "],[8," + s + "]]]}]";
    }
    return frames + "]";
}

// Width of the shape shown at a frame.
float widthAt(const MaskRender& render, int64_t frame) {
    Shape* shape = render.shapeForFrame(frame);
    // No shape gives -1, which no real width equals, so a missing shape fails the comparison
    // instead of crashing the test.
    return shape ? shape->getBbox().width : -1.0f;
}

// A template folder with its datas sub-folder; path ends with a slash, as the loader takes it.
struct TemplateFolder {
    TemplateFolder() { std::filesystem::create_directory(path + "datas"); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path + name) << text;
    }

    // Must stay declared before path: members are initialised in this order, and path is built
    // from scratch.path().
    ScratchFolder scratch{"masktest"};
    const std::string path = scratch.path() + "/";
};

}  // namespace

TEST(MaskRender, ShapeSequencesFromInlineJsonAndDataFiles) {
    TemplateFolder folder;
    ASSERT_FALSE(folder.path.empty());
    folder.write("datas/mask.json", "{\"index\": 10, \"data\": " + framesJson(3) + "}");
    folder.write("x.json", "{\"index\": 0, \"data\": " + framesJson(1) + "}");
    folder.write("datas/plain.json", "{\"index\": 1.5, \"data\": " + framesJson(2) + "}");
    ASSERT_TRUE(
        FileCodec(FileCodecVersion::Scrambled)
            .createPack(folder.path + "datas", "plain.json", folder.path + "datas/packed.json"));

    MaskRender render(nullptr);
    JsonDocument value;
    value.SetString("mask.json");
    // The name is given without a folder and the template folder is passed apart; the loader
    // itself looks in the datas sub-folder.
    render.loadShapeData(value, folder.path);
    ASSERT_EQ(render.shapeData().size(), 3u);
    EXPECT_EQ(render.startFrame(), 10);
    // Frames up to 10 show the first shape, 11 the second, 12 and later the third.
    const struct {
        int64_t frame;
        float width;
    } frames[] = {{0, 10}, {10, 10}, {11, 20}, {12, 30}, {100, 30}};
    // The shape's index is the frame minus the start, held within 0 and 2: frame 11 gives 1 and a
    // width of 20, frame 100 gives 90, held to 2, and a width of 30.
    for (const auto& f : frames) EXPECT_EQ(widthAt(render, f.frame), f.width) << f.frame;

    // A packed data file reads the same as the plain one; a non-integer index is ignored.
    value.SetString("packed.json");
    render.loadShapeData(value, folder.path);
    EXPECT_EQ(render.shapeData().size(), 2u);
    // This 10 is still the one from mask.json, as the 1.5 in the packed file did not replace it.
    EXPECT_EQ(render.startFrame(), 10);

    // Through the template's configuration, data files are looked up in its own folder.
    {
        std::ifstream description(std::string(TOLVANE_EXAMPLES_DIR) + "/ze1-basic/config.json");
        const std::string text((std::istreambuf_iterator<char>(description)),
                               std::istreambuf_iterator<char>());
        // The description text comes from an example template, but the folder passed with it is
        // the scratch one, so mask.json is found there.
        Config config = TemplateOpener::ConfigFromText(text, folder.path, ConfigTypeZE1);
        MaskRender viaConfig(nullptr);
        value.SetString("mask.json");
        viaConfig.loadFromJson(value, &config);
        EXPECT_EQ(viaConfig.shapeData().size(), 3u);
    }

    // Inline: frame k shows shape k, the last one after the end.
    JsonDocument inlineValue;
    inlineValue.Parse(framesJson(2).c_str());
    render.loadShapeData(inlineValue, folder.path);
    // Inline data carries no index, and the start returns to 0 from the 10 of the earlier loads.
    EXPECT_EQ(render.startFrame(), 0);
    EXPECT_EQ(widthAt(render, 0), 10);
    EXPECT_EQ(widthAt(render, 1), 20);
    EXPECT_EQ(widthAt(render, 7), 20);

    // Names that leave the data folder are refused with a warning and never read, even though
    // "../x.json" names an existing, valid file; so are absolute names.
    for (const char* refused : {"../x.json", "/etc/passwd", "sub/../../x.json"}) {
        value.SetString(refused, static_cast<rapidjson::SizeType>(std::string(refused).size()));
        // The output is captured because an empty result alone would look the same as a file that
        // was not found.
        const std::string log = CapturedStdout([&] { render.loadShapeData(value, folder.path); });
        // On the first pass this also shows that a refused name drops the two shapes left by the
        // inline load.
        EXPECT_TRUE(render.shapeData().empty()) << refused;
        EXPECT_NE(log.find("refused"), std::string::npos) << refused;
    }
    // A NUL byte inside the name.
    const std::string withNul("mask.json\0x", 11);
    // The explicit length of 11 keeps the NUL and the x. Measured as a C string, the name would
    // end at mask.json, which exists and would load. The value points at the bytes of withNul
    // without copying them, so the string has to outlive the load.
    value.SetString(withNul.data(), static_cast<rapidjson::SizeType>(withNul.size()));
    render.loadShapeData(value, folder.path);
    EXPECT_TRUE(render.shapeData().empty());

    // Missing, malformed or empty data: no shapes.
    folder.write("datas/broken.json", "{\"data\": [");
    folder.write("datas/empty.json", "{\"data\": []}");
    // The three fail at different stages: there is no file, the text does not parse, and the text
    // parses but holds no frames.
    for (const char* name : {"missing.json", "broken.json", "empty.json"}) {
        value.SetString(name, static_cast<rapidjson::SizeType>(std::string(name).size()));
        render.loadShapeData(value, folder.path);
        EXPECT_TRUE(render.shapeData().empty()) << name;
    }
}

TEST(MaskRender, CopiesAndShapeData) {
    MaskRender render(nullptr);
    JsonDocument value;
    value.Parse(framesJson(3).c_str());
    render.loadShapeData(value, "");
    render.setShapeInverse(true);
    MaskRender copy(render);
    EXPECT_EQ(copy.shapeData().size(), 3u);
    // The shapes are copied but the inversion is not; the copy starts uninverted.
    EXPECT_FALSE(copy.isShapeInverse());
    // Separate Shape objects, so changing or destroying one render leaves the other's shapes
    // alone.
    EXPECT_NE(copy.shapeData()[0].get(), render.shapeData()[0].get());

    // release() gives up the pointer because the call below, with true, takes ownership of it.
    // Keeping the unique_ptr as well would delete the shape twice.
    std::vector<Shape*> adopted{Shape::createRect(0, 0, 5, 5).release()};
    render.setShapeData(adopted, true);
    EXPECT_EQ(render.shapeData()[0].get(), adopted[0]);
}

namespace {

class TestLayer : public RenderAVLayer {
public:
    // The cast chooses the constructor that takes a composition. There is none here, so the GL
    // settings are handed in and returned by the override below.
    explicit TestLayer(std::shared_ptr<GLGlobalSettings> settings)
        : RenderAVLayer(static_cast<RenderComp*>(nullptr)), mSettings(std::move(settings)) {
        setSize(kSize, kSize);
    }
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override { return mSettings; }

private:
    std::shared_ptr<GLGlobalSettings> mSettings;
};

class CompatibleMaskTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<GLTestTree>(kSize, kSize);
        layer = std::make_unique<TestLayer>(tree->mSettings);
        source = MakeSolidTexture(kSize, kSize, {40, 80, 160, 255});
    }
    // The texture, the layer and the tree go in reverse order of creation and before the base
    // fixture is torn down, so GL objects are released while the test context still exists.
    void TearDown() override {
        source.reset();
        layer.reset();
        tree.reset();
        GLTest::TearDown();
    }
    std::vector<Rgba8> render(MaskGroup& group, int64_t frame) {
        // The target starts at 9 in each channel, not at 0, so an alpha of 0 found later was
        // written by the draw and not left over.
        auto target = MakeSolidTexture(kSize, kSize, {9, 9, 9, 9});
        tree->mSettings->mFrameBufferManager->pushDestination(
            std::make_shared<GLRenderDestination>(target));
        group.draw(source, TimeUnit(frame, 30.0));
        tree->mSettings->mFrameBufferManager->popDestination();
        std::vector<Rgba8> gl = ReadTexture(*target);
        // GL returns the bottom row first. Row 0 of the result is taken from row 63, so that the
        // tests can index pixels with y downwards, as the shapes are laid out.
        std::vector<Rgba8> topDown(gl.size());
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x)
                topDown[y * kSize + x] = gl[(kSize - 1 - y) * kSize + x];
        }
        return topDown;
    }

    std::unique_ptr<GLTestTree> tree;
    std::unique_ptr<TestLayer> layer;
    std::shared_ptr<GLTexture> source;
};

}  // namespace

TEST_F(CompatibleMaskTest, ShapesCutTheLayerFramePerFrame) {
    MaskGroup group(layer.get());
    group.setCompatible(true);
    // An empty list creates no mask render, even in compatible mode.
    group.setMaskShapeData({}, false);
    EXPECT_EQ(group.maskRender(), nullptr);
    auto s0 = Shape::createRect(8, 8, 20, 20);
    auto s1 = Shape::createRect(30, 30, 20, 20);
    group.setMaskShapeData({s0.get(), s1.get()}, false);
    ASSERT_NE(group.maskRender(), nullptr);
    EXPECT_TRUE(group.hasMask());

    const Rgba8 picture = {40, 80, 160, 255};
    auto px = render(group, 0);
    // Frame 0 shows the square from 8 to 28, which holds (10, 10) but not (40, 40). Upside down it
    // would cover rows 36 to 55, and this check would fail.
    EXPECT_TRUE(PixelNear(px[10 * kSize + 10], picture, 1));
    EXPECT_EQ(px[40 * kSize + 40][3], 0);
    EXPECT_EQ(px[7 * kSize + 12][3], 0);    // just outside the edge at y = 8
    EXPECT_EQ(px[8 * kSize + 12][3], 255);  // just inside
    px = render(group, 1);
    EXPECT_EQ(px[10 * kSize + 10][3], 0);
    EXPECT_TRUE(PixelNear(px[40 * kSize + 40], picture, 1));
    StencilBuffer* stencil = group.maskRender()->stencilBuffer();
    ASSERT_NE(stencil, nullptr);
    EXPECT_TRUE(stencil->suitable(kSize, kSize));

    // Frame 1 still selects the second square; inversion only swaps which side of its outline is
    // kept.
    group.setInverse(true);
    px = render(group, 1);
    EXPECT_EQ(px[40 * kSize + 40][3], 0);
    EXPECT_TRUE(PixelNear(px[10 * kSize + 10], picture, 1));

    // The brush holds no reference to the layer's picture between frames.
    EXPECT_EQ(source.use_count(), 1);

    // Gives up the stencil buffer but keeps the mask render, which goes away when compatible mode
    // is switched off.
    group.unprepare();
    EXPECT_EQ(group.maskRender()->stencilBuffer(), nullptr);
    group.setCompatible(false);
    EXPECT_EQ(group.maskRender(), nullptr);
}
