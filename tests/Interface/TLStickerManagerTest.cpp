// The sticker interface of a bound handle: only sticker folders are taken; the same folder twice
// answers the same id; hit tests, sizes and transforms answer by id with neutral values for ids
// it does not hold; a removed sticker's description stays with the engine until the sticker is
// freed at the next frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Camera/StickerManager.h"
#include "Render/Import/RenderContext.h"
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
