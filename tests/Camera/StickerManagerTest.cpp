// Stickers over a host picture: the queue and removal rules (removal disables at once and frees
// at the next housekeeping; an add of a queued or held id keeps the sticker and its first
// description; wrong kinds and missing neighbours build nothing), placement by anchor code and
// percent positions (converted from the authored values, so a reset or a re-add lands on the
// same point), setters, hit tests, and the pixels of a sticker over the camera picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Camera/StickerManager.h"
#include "CameraCanvas.h"
#include "OverlayTemplates.h"
#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Math/Vec4T.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace CameraTest;
using TolvaneTest::Rgba8;
using TolvaneTest::TemplateFolder;

namespace {

// A 720 x 1280 host without GL: nothing is drawn, the housekeeping runs by hand.
struct Host : OverlayHost {
    Host() : OverlayHost(720, 1280) {}
    StickerManager& stickers() { return *context.stickerManager(); }
};

// A 20 x 20 opaque red sticker whose id is its name. Without a placement it gets the defaults:
// absolute, anchor 0, point (0, 0).
std::string sticker(const std::string& name, StickerPlacement placement = StickerPlacement()) {
    return StickerJson(name, 20, 20, "#FFFF0000", placement);
}

// The range is half open, first included and second not, and its numbers index the list of
// layers() directly. An empty band gives false.
bool inStickerBand(RenderContext& context, RenderAVLayer* layer) {
    const auto band = context.groupRange(GroupSticker);
    const std::vector<RenderLayer*> layers = context.layers();
    for (int32_t i = band.first; i < band.second; ++i) {
        if (layers[static_cast<size_t>(i)] == layer) return true;
    }
    return false;
}

}  // namespace

// Each case adds and enables one sticker on a fresh host, runs its steps, looks at the state
// before the housekeeping and again after it. That gap is where a removed sticker is disabled but
// still held, which is the state the cases differ in.
TEST(StickerManager, QueueAndRemovalRules) {
    using Steps = std::function<void(StickerManager&, const std::shared_ptr<Config>&)>;
    struct Case {
        std::string label;
        Steps steps;
        // False also means that the steps removed the sticker, so its layer must already be
        // disabled before the housekeeping.
        bool heldAfterHousekeeping;
    };
    const Case cases[] = {
        {"added", [](StickerManager&, const std::shared_ptr<Config>&) {}, true},
        {"removed", [](StickerManager& m, const std::shared_ptr<Config>&) { m.remove("star"); },
         false},
        {"removed with every sticker",
         [](StickerManager& m, const std::shared_ptr<Config>&) { m.removeAll(); }, false},
        {"removed twice",
         [](StickerManager& m, const std::shared_ptr<Config>&) {
             m.remove("star");
             // The sticker is still held and queued here, so the second removal meets a known id
             // and must change nothing about the outcome.
             m.remove("star");
         },
         false},
        {"removed, then added again before the next frame",
         [](StickerManager& m, const std::shared_ptr<Config>& c) {
             m.remove("star");
             // The sticker has not been freed yet, so the add must answer with its id and take it
             // off the removal queue; otherwise the housekeeping below would still free it.
             EXPECT_EQ(m.add(c, 0, false), "star");
         },
         true},
    };
    for (const Case& c : cases) {
        Host host;
        Overlay star(sticker("star"));
        ASSERT_EQ(host.stickers().add(star.config, 0, false), "star") << c.label;
        RenderAVLayer* layer = host.stickers().layer("star");
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(layer->enabled()) << c.label << ": made disabled";
        EXPECT_TRUE(inStickerBand(host.context, layer)) << c.label;
        host.stickers().setEnable("star", true);
        // The caller may let go of its description at once: the manager keeps its own share.
        std::weak_ptr<Config> description = star.config;
        // The steps work on this share, since star.config is empty from the reset on and the last
        // case needs the description to add it again.
        const std::shared_ptr<Config> kept = star.config;
        star.config.reset();
        c.steps(host.stickers(), kept);
        if (!c.heldAfterHousekeeping) {
            // The raw layer pointer may still be read here because nothing has been freed. After
            // the housekeeping it can dangle in the removal cases, so the later checks ask the
            // manager by id instead.
            EXPECT_FALSE(layer->enabled()) << c.label << ": removal disables at once";
            EXPECT_EQ(host.stickers().layer("star"), layer) << c.label << ": freed only later";
        }
        // No frame is drawn on this host, so the housekeeping has to be called by hand.
        host.context.stickerManager()->clearRemovedSticker(false);
        EXPECT_EQ(host.stickers().layer("star") != nullptr, c.heldAfterHousekeeping) << c.label;
        EXPECT_FALSE(description.expired());
    }
}

// One refusal for each reason: no description, a filter (type 4) in place of a sticker, and a
// neighbour that is not there. The star itself is a valid sticker, so in the two insert calls only
// the neighbour can be the cause. The layer count is taken after both templates are opened, so it
// covers the add calls alone.
TEST(StickerManager, RefusalsBuildNothing) {
    Host host;
    Overlay filter(FilterJson("wash", 20, 20, "#FFFF0000"));
    Overlay star(sticker("star"));
    const size_t before = host.context.layerCount();
    EXPECT_EQ(host.stickers().add(nullptr, 0, false), "");
    EXPECT_EQ(host.stickers().add(filter.config, 0, false), "");
    EXPECT_EQ(host.stickers().insertAbove(star.config, 0, "nobody"), "");
    EXPECT_EQ(host.stickers().insertBelow(star.config, 0, "nobody"), "");
    EXPECT_EQ(host.context.layerCount(), before);
    EXPECT_EQ(host.stickers().layer("star"), nullptr);
}

TEST(StickerManager, ASecondAddOfAHeldIdKeepsTheFirst) {
    Host host;
    StickerPlacement first;
    first.anchor = 1;
    first.x = 10;
    first.y = 10;
    StickerPlacement second = first;
    second.x = 300;
    Overlay a(sticker("star", first));
    Overlay b(sticker("star", second));
    ASSERT_EQ(host.stickers().add(a.config, 0, false), "star");
    RenderAVLayer* layer = host.stickers().layer("star");
    // Moved away first, so that the check of the position can tell a new placement from one left
    // untouched.
    host.stickers().setTranslate("star", 500, 500);
    // The second description asks for x 300, which would put the centre at 310. The expected 20 is
    // 10 + 10 from the first one, so the add places the held sticker again but reads nothing from
    // the new description.
    EXPECT_EQ(host.stickers().add(b.config, 0, true), "star");
    EXPECT_EQ(host.stickers().layer("star"), layer);
    // Placed anew from the first description: anchor (10, 10) on the point (10, 10).
    EXPECT_FLOAT_EQ(host.stickers().position("star").x, 20.0f);
    std::weak_ptr<Config> secondDescription = b.config;
    // This was the last share outside the manager, so the pointer expires only if the manager did
    // not keep the second description.
    b.config.reset();
    EXPECT_TRUE(secondDescription.expired());
}

// Percent positions are first turned into pixels of the host, then shifted by the anchor. For 25,
// 75 with the right middle code: 25% of 720 is 180 and 75% of 1280 is 960; the anchor point is
// (20, 10), so x is 180 + 10 - 20 = 170 and y is 960 + 10 - 10 = 960. For the bottom right code at
// (100, 200) both axes lose 10, which gives (90, 190).
TEST(StickerManager, PlacementByAnchorAndPercent) {
    struct Case {
        std::string label;
        StickerPlacement placement;
        float x;
        float y;
    };
    // A 20 x 20 sticker; its layer's anchor is its centre (10, 10), so the layer's position is
    // the point plus (10, 10) minus the anchor point the code names.
    const Case cases[] = {
        {"centre", {true, 0, 100, 200}, 100, 200},
        {"top left", {true, 1, 100, 200}, 110, 210},
        {"bottom right", {true, 9, 100, 200}, 90, 190},
        {"top centre", {true, 2, 100, 200}, 100, 210},
        {"percent of 720 x 1280", {false, 0, 50, 50}, 360, 640},
        {"percent, right middle", {false, 6, 25, 75}, 170, 960},
    };
    for (const Case& c : cases) {
        Host host;
        Overlay star(sticker("star", c.placement));
        ASSERT_EQ(host.stickers().add(star.config, 0, false), "star");
        Vec3T<float> p = host.stickers().position("star");
        EXPECT_FLOAT_EQ(p.x, c.x) << c.label;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.label;
        // Moved, reset: the same point; removed and added again: the same point.
        host.stickers().setTranslate("star", 1, 2);
        // Scale and rotation are changed as well as the position, because the reset has to bring
        // back all three: scale 1, rotation 0 and the authored point.
        host.stickers().setScale("star", 2, 3);
        host.stickers().setRotation("star", 30);
        host.stickers().resetTransform("star");
        // Guards against converting a value twice: 50 percent of 720 is 360, and taking that 360
        // as a percentage again would give 2592.
        p = host.stickers().position("star");
        EXPECT_FLOAT_EQ(p.x, c.x) << c.label << " after reset";
        EXPECT_FLOAT_EQ(p.y, c.y) << c.label << " after reset";
        EXPECT_FLOAT_EQ(host.stickers().scale("star").x, 1.0f);
        EXPECT_FLOAT_EQ(host.stickers().rotation("star").z, 0.0f);
        host.stickers().remove("star");
        // No housekeeping runs between the removal and this add, so it is the held sticker that is
        // placed again, not a newly built one.
        ASSERT_EQ(host.stickers().add(star.config, 0, false), "star");
        EXPECT_FLOAT_EQ(host.stickers().position("star").x, c.x) << c.label << " re-added";
        EXPECT_FLOAT_EQ(host.stickers().position("star").y, c.y) << c.label << " re-added";
    }
}

// Each setter is checked through its getter on a held sticker. Then the getters are asked about an
// id nobody has: they must answer with neutral values, so a caller can ask without checking the id
// first.
TEST(StickerManager, SettersAndNeutralAnswers) {
    Host host;
    Overlay star(sticker("star"));
    ASSERT_EQ(host.stickers().add(star.config, 0, false), "star");
    host.stickers().setScale("star", 2, 3);
    const Vec3T<float> scale = host.stickers().scale("star");
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.y, 3.0f);
    // The setter takes x and y only; z has to stay at 1.
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    host.stickers().setAnchor("star", 4, 5);
    EXPECT_FLOAT_EQ(host.stickers().anchor("star").y, 5.0f);
    // It is the layer's position that goes to the middle of the host, 720 / 2 and 1280 / 2. The
    // anchor was moved to (4, 5) just before and does not shift the result.
    host.stickers().moveToCenter("star");
    EXPECT_FLOAT_EQ(host.stickers().position("star").x, 360.0f);
    EXPECT_FLOAT_EQ(host.stickers().position("star").y, 640.0f);
    host.stickers().pause("star");
    EXPECT_TRUE(host.stickers().paused("star"));
    // Restarting also ends the pause, with no separate call to resume.
    host.stickers().restart("star");
    EXPECT_FALSE(host.stickers().paused("star"));
    // Ids of no sticker.
    EXPECT_FLOAT_EQ(host.stickers().scale("none").z, 1.0f);
    EXPECT_FLOAT_EQ(host.stickers().position("none").x, 0.0f);
    EXPECT_FALSE(host.stickers().paused("none"));
    EXPECT_EQ(host.stickers().getReplaceableAssetCount("none"), 0u);
}

// The two boxes share x 110..120, so a point there tells which sticker is on top, while x 105 lies
// in the lower one alone. The later add goes on top. A point outside both gives an empty id.
TEST(StickerManager, HitTestFindsTheUpperSticker) {
    Host host;
    StickerPlacement left{true, 1, 100, 100};
    StickerPlacement right{true, 1, 110, 100};
    Overlay a(sticker("a", left));
    Overlay b(sticker("b", right));
    ASSERT_EQ(host.stickers().add(a.config, 0, false), "a");
    ASSERT_EQ(host.stickers().add(b.config, 0, false), "b");
    // a covers x 100..120, b 110..130; b is on top.
    EXPECT_EQ(host.stickers().getStickerAtPoint(115, 110), "b");
    EXPECT_EQ(host.stickers().getStickerAtPoint(105, 110), "a");
    EXPECT_EQ(host.stickers().getStickerAtPoint(400, 400), "");
    // Swapping exchanges the places of the two in the stacking order, so the same point now finds
    // the other sticker.
    host.stickers().swap("a", "b");
    EXPECT_EQ(host.stickers().getStickerAtPoint(115, 110), "a");
}

namespace {

// These tests draw real frames on a GL context and read pixels back, unlike the Host tests above.
// Here canvas.draw() also does the housekeeping, so nothing calls it by hand.
class StickerPixelTest : public TolvaneTest::GLTest {};

// The colour these tests expect of the synthetic camera, so a green pixel means that no sticker
// covers it.
const Rgba8 kGreen{{0, 255, 0, 255}};
const Rgba8 kRed{{255, 0, 0, 255}};

}  // namespace

TEST_F(StickerPixelTest, AStickerCoversItsBoxOverTheCamera) {
    // A 60 x 80 canvas filled by the green camera; a 20 x 20 red sticker with its top left
    // corner on (10, 10) covers x and y 10..29.
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    Overlay star(sticker("star", StickerPlacement{true, 1, 10, 10}));
    StickerManager& stickers = *canvas.context().stickerManager();
    ASSERT_EQ(stickers.add(star.config, 0, false), "star");
    // A sticker is made disabled, so without this call every probe would show the camera.
    stickers.setEnable("star", true);
    canvas.draw();
    canvas.draw();
    struct Probe {
        int x;
        int y;
        Rgba8 expected;
    };
    // Two probes lie within the box, one of them close to its lower left corner, and three outside
    // it. (31, 20) is just past the right edge at 29, so a box drawn a few pixels too wide would
    // fail there.
    const Probe probes[] = {
        {20, 20, kRed}, {11, 28, kRed}, {5, 5, kGreen}, {40, 60, kGreen}, {31, 20, kGreen}};
    for (const Probe& p : probes) {
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(p.x, p.y), p.expected, 2))
            << p.x << ", " << p.y;
    }
    // Moved by its centre to (45, 60): covers x 35..54, y 50..69.
    stickers.setTranslate("star", 45, 60);
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(20, 20), kGreen, 2));
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(45, 60), kRed, 2));
    // Removed: gone from the next frame.
    stickers.remove("star");
    // The removal only disables and queues the sticker. This frame both stops showing it and frees
    // it, which is why the lookup below finds nothing.
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(45, 60), kGreen, 2));
    EXPECT_EQ(stickers.layer("star"), nullptr);
}

// One thread moves, scales and reads the sticker while this one draws. The setters are called
// without holding the draw lock, so the manager itself has to keep the two apart. No pixel is
// checked during the race, since the position in any one frame depends on timing.
TEST_F(StickerPixelTest, SettersFromAnotherThreadWhileFramesAreDrawn) {
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    Overlay star(sticker("star", StickerPlacement{true, 1, 10, 10}));
    StickerManager& stickers = *canvas.context().stickerManager();
    ASSERT_EQ(stickers.add(star.config, 0, false), "star");
    stickers.setEnable("star", true);
    std::thread setter([&stickers] {
        for (int i = 0; i < 200; ++i) {
            // The remainder keeps x within 0..39, on the 60 pixel wide canvas.
            stickers.setTranslate("star", static_cast<float>(i % 40), 30);
            stickers.setScale("star", 1, 1);
            stickers.setRotation("star", 0);
            (void)stickers.position("star");
        }
        // Set after the loop, so the end state is known however the frames and the setters
        // interleave.
        stickers.setTranslate("star", 30, 40);
    });
    for (int i = 0; i < 10; ++i) canvas.draw();
    // Joined before the last draw, so that frame surely sees the final position. The box is then x
    // 20..39 and y 30..49, which holds (30, 40) and leaves (5, 5) to the camera.
    setter.join();
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(30, 40), kRed, 2));
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(5, 5), kGreen, 2));
}

namespace {

// Writes a picture of one colour, four bytes a pixel. The function returns void because
// ASSERT_TRUE needs that; a failed write marks the test as failed but leaves only this helper, not
// the test that called it.
void writeSolid(const std::string& path, int w, int h, Rgba8 colour) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < w * h; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
    ASSERT_TRUE(TolvaneTest::writePngPicture(path, w, h, rgba));
}

// A 20 x 20 sticker showing the replaceable picture assets/photo.png, top left on (10, 10).
std::string photoSticker() {
    // The id the tests use, "photo", is the name of the main composition, not the name of the
    // picture file. The picture is the only asset and the only layer, so replacing it changes the
    // whole box.
    return R"({"config_v": 3, "type": 128, "main": "photo", "fps": 10, "duration": 20,
        "size": [20, 20], "sticker": {"absolute": true, "anchor": 1, "position": [10.0, 10.0],
                                       "loop": true},
        "assets": [{"key": "pic", "type": 1, "name": "photo.png", "size": [20, 20],
                    "ui": {"type": 1}}],
        "comps": [{"name": "photo", "id": 1, "fps": 10, "duration": 20, "size": [20, 20],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "pic", "r": [0, 0, 2]}]}]})";
}

}  // namespace

// Both ways of replacing must fill the asset's box: with cropping, a 10 x 10 picture is enlarged
// by 20 / 10 = 2; without it, the picture already has the asset's size. A new canvas and folder
// for each case keeps the first replacement out of the second.
TEST_F(StickerPixelTest, ReplacedMediaShowsInTheSticker) {
    struct Case {
        std::string label;
        bool crop;
        int side;
    };
    // A 10 x 10 blue picture cropped to cover the 20 x 20 asset, or a 20 x 20 one shown as is.
    const Case cases[] = {{"cropped", true, 10}, {"as it is", false, 20}};
    for (const Case& c : cases) {
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
        TemplateFolder folder;
        folder.write("ze.json", photoSticker());
        folder.write("assets/.keep", "");
        writeSolid(folder.path("assets/photo.png"), 20, 20, kRed);
        writeSolid(folder.path("blue.png"), c.side, c.side, Rgba8{{0, 0, 255, 255}});
        // Opened only once the json and the pictures are in the folder.
        std::shared_ptr<Config> config = OpenOverlay(folder);
        StickerManager& stickers = *canvas.context().stickerManager();
        ASSERT_EQ(stickers.add(config, 0, false), "photo");
        stickers.setEnable("photo", true);
        // With one replaceable asset, 0 is the only valid index in the calls below.
        EXPECT_EQ(stickers.getReplaceableAssetCount("photo"), 1u);
        canvas.draw();
        canvas.draw();
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(20, 20), kRed, 2)) << c.label;

        // A file that does not exist and an index past the last asset are both refused with false.
        // The second call names a good picture, so the index alone is the reason.
        EXPECT_FALSE(stickers.replaceSource("photo", folder.path("missing.png"), 0, false));
        EXPECT_FALSE(stickers.replaceSource("photo", folder.path("blue.png"), 1, false));
        const bool replaced =
            c.crop ? stickers.replaceSource("photo", folder.path("blue.png"), 0, false)
                   : stickers.replaceSourceWithNoCrop("photo", folder.path("blue.png"), 0);
        ASSERT_TRUE(replaced) << c.label;
        // Only the cropping call makes a crop layer; a picture shown as it is leaves none to ask
        // for.
        EXPECT_EQ(stickers.getCropLayer("photo", 0) != nullptr, c.crop) << c.label;
        EXPECT_EQ(stickers.getReplacedSourcePaths("photo")[0], folder.path("blue.png"));
        canvas.draw();
        // The box covers 10..29 on both axes, so the first and last points sit near opposite
        // corners and would show red or green if the new picture did not fill it.
        for (const auto& p : {std::pair<int, int>{11, 11}, {20, 20}, {28, 28}}) {
            EXPECT_TRUE(
                TolvaneTest::PixelNear(canvas.at(p.first, p.second), Rgba8{{0, 0, 255, 255}}, 2))
                << c.label << " " << p.first << ", " << p.second;
        }
        EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(5, 5), kGreen, 2)) << c.label;
    }
}

TEST_F(StickerPixelTest, TheCropLayerMovesByAMatrix) {
    // The 10 x 10 blue picture covers the 20 x 20 crop (anchor (5, 5), scale 2); the sticker's
    // top left corner is on (10, 10) of the canvas.
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    TemplateFolder folder;
    folder.write("ze.json", photoSticker());
    folder.write("assets/.keep", "");
    writeSolid(folder.path("assets/photo.png"), 20, 20, kRed);
    writeSolid(folder.path("blue.png"), 10, 10, Rgba8{{0, 0, 255, 255}});
    std::shared_ptr<Config> config = OpenOverlay(folder);
    StickerManager& stickers = *canvas.context().stickerManager();
    ASSERT_EQ(stickers.add(config, 0, false), "photo");
    stickers.setEnable("photo", true);
    Mat4T<float> local, world;
    // There is no crop layer until a picture has been replaced with cropping, so both reading and
    // setting its transform are refused.
    EXPECT_FALSE(stickers.getCropLayerTransform("photo", 0, local, world));
    EXPECT_FALSE(stickers.setCropLayerTransform("photo", 0, Mat4T<float>()));
    ASSERT_TRUE(stickers.replaceSource("photo", folder.path("blue.png"), 0, false));
    // After the replacement the asset index and the sticker id still have to match; a wrong one of
    // either gives false.
    EXPECT_FALSE(stickers.getCropLayerTransform("photo", 1, local, world));
    EXPECT_FALSE(stickers.getCropLayerTransform("nobody", 0, local, world));
    canvas.draw();
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(12, 20), Rgba8{{0, 0, 255, 255}}, 2));

    // Moved right by 10 within the crop: its left half shows through to the camera.
    Mat4T<float> moved;
    // Anchor, position, rotation and scale, in that order. The picture is 10 x 2 = 20 wide about
    // its anchor, so with x at 20 it starts at 10 of the crop, which is 20 on the canvas. Hence
    // (14, 20) shows the camera and (25, 20) the picture.
    moved.compose(Vec3T<float>(5, 5, 0), Vec3T<float>(20, 10, 0), QuaternionT<float>(),
                  Vec3T<float>(2, 2, 1));
    ASSERT_TRUE(stickers.setCropLayerTransform("photo", 0, moved));
    ASSERT_TRUE(stickers.getCropLayerTransform("photo", 0, local, world));
    // Compared with a tolerance, since the matrix is rebuilt from the layer's transform and floats
    // need not come back bit for bit.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.elements[i], moved.elements[i], 1e-4) << i;
    // The picture's centre (5, 5) lands on (20, 10) of the crop, (30, 20) of the canvas.
    const Vec4T<float> centre = world * Vec4T<float>(5, 5, 0, 1);
    EXPECT_NEAR(centre.x, 30, 1e-3);
    EXPECT_NEAR(centre.y, 20, 1e-3);
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(14, 20), kGreen, 2));
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(25, 20), Rgba8{{0, 0, 255, 255}}, 2));
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(5, 5), kGreen, 2));

    // A turn about z and a scale come back as they were set; turns about x and y are dropped.
    struct Case {
        const char* label;
        EulerT<float> turn;
        float z;
    };
    // Both cases expect the same z turn of 0.5. In the second the turns about x and y go in as
    // well and must leave no trace in the matrix that comes back.
    const Case cases[] = {{"z only", EulerT<float>(0, 0, 0.5f), 0.5f},
                          {"x, y and z", EulerT<float>(0.3f, -0.2f, 0.5f), 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QuaternionT<float> rotation;
        rotation.setWithEuler(c.turn);
        Mat4T<float> turned;
        // The scale differs between x and y, so a mix-up of the two axes would show in the matrix.
        turned.compose(Vec3T<float>(5, 5, 0), Vec3T<float>(12, 8, 0), rotation,
                       Vec3T<float>(1.5f, 3, 1));
        ASSERT_TRUE(stickers.setCropLayerTransform("photo", 0, turned));
        ASSERT_TRUE(stickers.getCropLayerTransform("photo", 0, local, world));
        QuaternionT<float> zOnly;
        // Built from the z turn alone, with the same anchor, position and scale, this is what the
        // layer can hold of the matrix that was set.
        zOnly.setWithEuler(EulerT<float>(0, 0, c.z));
        Mat4T<float> expected;
        expected.compose(Vec3T<float>(5, 5, 0), Vec3T<float>(12, 8, 0), zOnly,
                         Vec3T<float>(1.5f, 3, 1));
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.elements[i], expected.elements[i], 1e-4);
        // Also checked on the layer itself: the position is the one composed above, and no turn
        // about x or y is left.
        RenderAVLayer* crop = stickers.getCropLayer("photo", 0);
        ASSERT_NE(crop, nullptr);
        EXPECT_NEAR(crop->rotation().x, 0, 1e-6);
        EXPECT_NEAR(crop->rotation().y, 0, 1e-6);
        EXPECT_NEAR(crop->position().x, 12, 1e-4);
        EXPECT_NEAR(crop->position().y, 8, 1e-4);
    }
}

TEST_F(StickerPixelTest, AStickerGoesWhenItsRepetitionsAreOver) {
    // 20 frames, no interval, played once: shown for host frames 0..19, gone from frame 20.
    CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
    TemplateFolder folder;
    std::string json = sticker("once", StickerPlacement{true, 1, 10, 10});
    // The 12 is the length of the text being replaced, which must be spelled exactly as
    // StickerJson writes it. If it were not found, replace would throw std::out_of_range.
    json.replace(json.find(R"("loop": true)"), 12, R"("loop": false, "loop_num": 1)");
    folder.write("ze.json", json);
    StickerManager& stickers = *canvas.context().stickerManager();
    ASSERT_EQ(stickers.add(OpenOverlay(folder), 0, false), "once");
    stickers.setEnable("once", true);
    // Draws frames 0 to 19, the whole of the single repetition, so the sticker must still be held
    // and visible after the last of them.
    for (int frame = 0; frame < 20; ++frame) canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(20, 20), kRed, 2));
    EXPECT_NE(stickers.layer("once"), nullptr);
    canvas.draw();
    // The checks come after two further frames, so they do not pin down which of the two stops
    // showing the sticker and which frees it.
    canvas.draw();
    EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(20, 20), kGreen, 2));
    EXPECT_EQ(stickers.layer("once"), nullptr);
}

namespace {

// A 16 x 8 sticker whose text area (a grey picture) can be replaced, top left on (10, 10).
std::string textSticker() {
    // The replaceable area spans the whole 16 x 8 picture, so a replaced text leaves nothing of
    // the grey around it.
    return R"({"config_v": 3, "type": 128, "main": "label", "fps": 10, "duration": 20,
        "size": [16, 8], "sticker": {"absolute": true, "anchor": 1, "position": [10.0, 10.0],
                                     "loop": true},
        "assets": [{"key": "words", "type": 1, "name": "words.png", "size": [16, 8],
                    "ui": {"type": 2, "area": [0, 0, 16, 8]}}],
        "comps": [{"name": "label", "id": 1, "fps": 10, "duration": 20, "size": [16, 8],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "words", "r": [0, 0, 2]}]}]})";
}

}  // namespace

// The same text is replaced twice: once with a paint function set, which answers with a picture of
// its own, and once without, where the engine draws the text.
TEST_F(StickerPixelTest, ReplacedTextsArePaintedByTheCallerOrTheEngine) {
    for (const bool painted : {true, false}) {
        SCOPED_TRACE(painted);
        CameraCanvas canvas(mGL->context(), 60, 80, SyntheticCamera());
        TemplateFolder folder;
        folder.write("ze.json", textSticker());
        folder.write("assets/.keep", "");
        writeSolid(folder.path("assets/words.png"), 16, 8, Rgba8{{128, 128, 128, 255}});
        writeSolid(folder.path("blue.png"), 16, 8, Rgba8{{0, 0, 255, 255}});
        std::shared_ptr<Config> config = OpenOverlay(folder);
        StickerManager& stickers = *canvas.context().stickerManager();
        ASSERT_EQ(stickers.add(config, 0, false), "label");
        stickers.setEnable("label", true);
        std::vector<std::string> asked;
        if (painted) {
            const std::string blue = folder.path("blue.png");
            // The path is captured by value because the local string ends with this block, while
            // the function is first needed when the frames are drawn. The list is captured by
            // reference so that the test can count the requests.
            stickers.setTextPaintFun([&asked, blue](const std::string& json) {
                asked.push_back(json);
                return std::make_pair(blue, true);
            });
        }
        // The composition's name is taken from the config, since opening with prefixed names means
        // it need not equal the plain id "label".
        RenderComp* main = canvas.context().comp(config->mainCompName());
        ASSERT_NE(main, nullptr);
        // The front layer is the only one in the template, the one showing the words. The cast
        // gives null for another kind of layer, hence the check before it is used.
        auto* shown = dynamic_cast<RenderAVLayer*>(main->layers().front());
        ASSERT_NE(shown, nullptr);
        stickers.setReplaceJson("label", R"([{"type": 2, "attr": {"text": "Hi"}}])");
        // An id of no sticker must be ignored. With a paint function set, the count of requests
        // below would show it if it were not.
        stickers.setReplaceJson("nobody", R"([{"type": 2, "attr": {"text": "Hi"}}])");
        canvas.draw();
        canvas.draw();
        ASSERT_NE(shown->layerSource(), nullptr);
        EXPECT_TRUE(shown->layerSource()->isValid());
        if (painted) {
            // Two frames were drawn but the function was asked once: the painted picture is kept,
            // not requested again for each frame.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_NE(asked[0].find("Hi"), std::string::npos);
            EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(15, 12), Rgba8{{0, 0, 255, 255}}, 2));
        } else {
            // Drawn by the engine: the text on a transparent picture, the camera through it
            // away from the glyphs.
            EXPECT_TRUE(TolvaneTest::PixelNear(canvas.at(24, 16), kGreen, 2));
        }
    }
}
