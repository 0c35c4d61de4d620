// The sticker interface of a bound handle: only sticker folders are taken; the same folder twice
// answers the same id; hit tests, sizes and transforms answer by id with neutral values for ids
// it does not hold; a removed sticker's description stays with the engine until the sticker is
// freed at the next frame; replaced media is placed in its crop by one matrix.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Camera/StickerManager.h"
#include "Render/Import/RenderContext.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLStickerManager.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::RenderContext;
using TolvaneTest::TemplateFolder;

namespace {

std::string stickerJson(int type) {
    return R"({"config_v": 3, "type": )" + std::to_string(type) +
           R"(, "main": "star", "fps": 10, "duration": 10, "size": [20, 30],
        "sticker": {"absolute": false, "anchor": 1, "position": [50.0, 50.0], "loop": true},
        "assets": [{"key": "paint", "type": 4, "name": "#FFFF0000", "size": [20, 30]}],
        "comps": [{"name": "star", "id": 1, "fps": 10, "duration": 10, "size": [20, 30],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "paint", "r": [0, 0, 1]}]}]})";
}

// A bound 720 x 1280 canvas without GL: nothing is drawn.
struct BoundCanvas {
    BoundCanvas() {
        handle = TLTemplate::createWithSize(720, 1280, 10, nullptr);
        context = std::make_unique<RenderContext>(handle->getConfigObject(), false, 0u, -1);
        handle->setRenderContext(context.get());
    }
    ~BoundCanvas() { handle->clearRenderContext(); }
    TLStickerManager& stickers() { return *handle->stickerManager(); }
    std::shared_ptr<TLTemplate> handle;
    std::unique_ptr<RenderContext> context;
};

}  // namespace

TEST(TLStickerManager, AddsStickersByFolder) {
    TemplateFolder sticker, normal;
    sticker.write("ze.json", stickerJson(128));
    normal.write("ze.json", stickerJson(1));
    BoundCanvas canvas;
    ASSERT_NE(canvas.handle->stickerManager(), nullptr);
    EXPECT_EQ(canvas.stickers().addSticker(normal.folder()), std::nullopt);
    EXPECT_EQ(canvas.stickers().addSticker("/nonexistent-sticker"), std::nullopt);
    EXPECT_EQ(canvas.stickers().getStickerAtPoint(TLPoint{360, 640}), "");
    const auto id = canvas.stickers().addSticker(sticker.folder());
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, "star");
    Tolvane::Core::Config* first = canvas.stickers().getFirstStickerConfig();
    EXPECT_EQ(canvas.stickers().addSticker(sticker.folder()), id);
    EXPECT_EQ(canvas.stickers().getFirstStickerConfig(), first);

    // Its top left corner on the middle of the output, shown at once.
    const TLPoint size = canvas.stickers().getStickerOriginalSize("star");
    EXPECT_DOUBLE_EQ(size.x, 20);
    EXPECT_DOUBLE_EQ(size.y, 30);
    EXPECT_DOUBLE_EQ(canvas.stickers().getStickerPositon("star").x, 370);
    EXPECT_DOUBLE_EQ(canvas.stickers().getStickerPositon("star").y, 655);
    EXPECT_EQ(canvas.stickers().getStickerAtPoint(TLPoint{365, 645}), "star");
    const TLRect box = canvas.stickers().getBoundingBox("star");
    EXPECT_DOUBLE_EQ(box.x, 360);
    EXPECT_DOUBLE_EQ(box.y, 640);
    EXPECT_DOUBLE_EQ(box.width, 20);
    EXPECT_DOUBLE_EQ(box.height, 30);

    canvas.stickers().setStickerScale("star", 2, 4);
    EXPECT_DOUBLE_EQ(canvas.stickers().getStickerScale("star").y, 4);
    canvas.stickers().setStickerRotate("star", 45);
    EXPECT_FLOAT_EQ(canvas.stickers().getStickerRotation("star"), 45.0f);
    canvas.stickers().pauseSticker("star");
    EXPECT_TRUE(canvas.stickers().getStickerPaused("star"));
    canvas.stickers().resumeSticker("star");
    EXPECT_FALSE(canvas.stickers().getStickerPaused("star"));
}

TEST(TLStickerManager, ARemovedStickerKeepsItsDescriptionUntilFreed) {
    TemplateFolder sticker;
    sticker.write("ze.json", stickerJson(128));
    BoundCanvas canvas;
    ASSERT_TRUE(canvas.stickers().addSticker(sticker.folder()));
    canvas.stickers().removeSticker("star");
    EXPECT_EQ(canvas.stickers().getFirstStickerConfig(), nullptr);
    EXPECT_DOUBLE_EQ(canvas.stickers().getStickerOriginalSize("star").x, 0);
    // Still in the tree until the next frame's housekeeping, which reads its description.
    EXPECT_NE(canvas.context->stickerManager()->layer("star"), nullptr);
    canvas.context->stickerManager()->clearRemovedSticker(false);
    EXPECT_EQ(canvas.context->stickerManager()->layer("star"), nullptr);
    EXPECT_DOUBLE_EQ(canvas.stickers().getStickerScale("star").x, 1);
    EXPECT_EQ(canvas.stickers().getStickerAtPoint(TLPoint{365, 645}), "");
}

TEST(TLStickerManager, UnboundItAnswersNeutralValues) {
    TemplateFolder sticker;
    sticker.write("ze.json", stickerJson(128));
    BoundCanvas canvas;
    std::shared_ptr<TLStickerManager> kept = canvas.handle->stickerManager();
    canvas.handle->clearRenderContext();
    EXPECT_EQ(canvas.handle->stickerManager(), nullptr);
    EXPECT_EQ(kept->addSticker(sticker.folder()), std::nullopt);
    EXPECT_DOUBLE_EQ(kept->getStickerScale("star").x, 1);
    canvas.handle->setRenderContext(canvas.context.get());
}

TEST(TLStickerManager, TheCropOfReplacedMediaAsOneMatrix) {
    // A 20 x 20 sticker whose replaceable picture is replaced by a 10 x 10 one (cropped to cover
    // it: anchor (5, 5), scale 2).
    TemplateFolder sticker;
    sticker.write("ze.json",
                  R"({"config_v": 3, "type": 128, "main": "photo", "fps": 10, "duration": 20,
        "size": [20, 20], "sticker": {"absolute": true, "anchor": 1, "position": [10, 10]},
        "assets": [{"key": "pic", "type": 1, "name": "photo.png", "size": [20, 20],
                    "ui": {"type": 1}}],
        "comps": [{"name": "photo", "id": 1, "fps": 10, "duration": 20, "size": [20, 20],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "pic", "r": [0, 0, 2]}]}]})");
    sticker.write("assets/.keep", "");
    const std::vector<uint8_t> red(20 * 20 * 4, 255), blue(10 * 10 * 4, 255);
    ASSERT_TRUE(TolvaneTest::writePngPicture(sticker.path("assets/photo.png"), 20, 20, red));
    ASSERT_TRUE(TolvaneTest::writePngPicture(sticker.path("blue.png"), 10, 10, blue));
    BoundCanvas canvas;
    ASSERT_EQ(canvas.stickers().addSticker(sticker.folder()), std::string("photo"));
    TLMatrix4 local, world;
    EXPECT_FALSE(canvas.stickers().getCropLayerTransform("photo", 0, local, world));
    EXPECT_FALSE(canvas.stickers().setCropLayerTransform("photo", 0, TLMatrix4()));
    ASSERT_TRUE(canvas.stickers().replaceSource("photo", 0, sticker.path("blue.png")));
    ASSERT_TRUE(canvas.stickers().getCropLayerTransform("photo", 0, local, world));
    // Scale 2 about the anchor (5, 5) onto the crop's centre (10, 10).
    const float placed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(local.elements[i], placed[i], 1e-5) << i;
    EXPECT_NEAR(local.elements[12], 0, 1e-4);
    EXPECT_NEAR(local.elements[13], 0, 1e-4);

    // Turned a quarter about z, halved, its anchor on (4, 6): read back as set.
    TLMatrix4 turned;
    turned.elements = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i : {0, 1, 4, 5}) turned.elements[i] *= 0.5f;
    // Translation = (4, 6) minus the turned, halved anchor (5, 5): (4 + 2.5, 6 - 2.5).
    turned.elements[12] = 6.5f;
    turned.elements[13] = 3.5f;
    ASSERT_TRUE(canvas.stickers().setCropLayerTransform("photo", 0, turned));
    ASSERT_TRUE(canvas.stickers().getCropLayerTransform("photo", 0, local, world));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(local.elements[i], turned.elements[i], 1e-5) << i;
    EXPECT_NEAR(canvas.stickers().getSourcePositon("photo", 0).x, 4, 1e-5);
    EXPECT_NEAR(canvas.stickers().getSourcePositon("photo", 0).y, 6, 1e-5);
    EXPECT_NEAR(canvas.stickers().getSourceRotation("photo", 0), 90, 1e-3);
    EXPECT_NEAR(canvas.stickers().getSourceScale("photo", 0).x, 0.5, 1e-5);
    // On the output the sticker's corner is on (10, 10): the anchor lands on (14, 16).
    const float x = world.elements[0] * 5 + world.elements[4] * 5 + world.elements[12];
    const float y = world.elements[1] * 5 + world.elements[5] * 5 + world.elements[13];
    EXPECT_NEAR(x, 14, 1e-4);
    EXPECT_NEAR(y, 16, 1e-4);
}
