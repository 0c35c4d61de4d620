// Layer access of a bound template: compositions and layers by UI key, sizes and descriptions,
// switching layers, and texts painted into the layers a UI key names, with malformed entries
// skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/GLTestContext.h"
#include "support/PngPicture.h"
#include "tolvane/TLCatchEditable.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using TolvaneTest::CodecScratch;

namespace {

// 60 x 30 of opaque black; layer 2 ("title") a transparent 60 x 30 solid whose description
// paints white text of size 24 over the whole layer.
const char kTemplate[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 5,
    "size": [60, 30],
    "assets": [
        {"key": "black", "type": 4, "name": "#FF000000", "size": [60, 30]},
        {"key": "title", "type": 4, "name": "#00000000", "size": [60, 30],
         "ui": {"editSize": [60, 30], "fill": "#FFFFFFFF", "size": 24}}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 5, "size": [60, 30], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "black", "t": [0, 0, 0], "r": [0, 0, 0.5],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [30, 15, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [30, 15, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "title", "ui_key": "title", "t": [0, 0, 0], "r": [0, 0, 0.5],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [30, 15, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [30, 15, 0]}]}]}}
    ]}]})";

// Gives every test its own committed render handle for the template above, with a frame object
// that draws it to a PNG. The tests change layers through the handle and judge the outcome by
// counting bright pixels.
class TLTemplateLayerAccessTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mFiles.write("ze.json", kTemplate);
        mHandle = TLTemplate::create(mFiles.folder(), TLTemplate::kTypeRender);
        // The frame is attached before commit(), so a failed commit can be explained through its
        // error().
        mFrame = TLTemplateFrame::create(mHandle);
        ASSERT_TRUE(mHandle->commit()) << mFrame->error();
    }

    // How many pixels of the frame at 0 s are brighter than mid grey.
    int brightPixels() {
        const std::string path = mFiles.path("frame.png");
        TolvaneTest::PngPicture picture;
        // A failed write or read gives -1, which no real count can equal, so it cannot pass for a
        // black frame with 0 bright pixels.
        if (!mFrame->writePng(0.0, path) || !TolvaneTest::readPngPicture(path, picture)) return -1;
        int count = 0;
        for (int y = 0; y < picture.height; ++y) {
            // One colour channel is enough because the pictures drawn here are black, white or
            // greys between. A value of exactly 128 does not count as bright.
            for (int x = 0; x < picture.width; ++x) count += picture.at(x, y)[1] > 128 ? 1 : 0;
        }
        return count;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the frame and the handle
    // before the folder with their files goes.
    CodecScratch mFiles;
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLTemplateFrame> mFrame;
};

}  // namespace

TEST_F(TLTemplateLayerAccessTest, LayersByUIKeyAndTheirSwitches) {
    // An unknown key gives an empty list, not a null pointer.
    const auto comps = mHandle->getCompsForUIKey("nothing");
    ASSERT_TRUE(comps);
    EXPECT_TRUE(comps->empty());
    // The render context itself serves as the handle of the main composition, so it has to be
    // fetched after the commit in SetUp.
    TLTemplate::CompHandle main =
        reinterpret_cast<TLTemplate::CompHandle>(mHandle->getRenderContext());
    TLTemplate::LayerHandle title = mHandle->getLayerForUIKey("title", main);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(mHandle->getLayerForUIKey("none", main), nullptr);
    // Without a composition nothing is searched, even though the key exists.
    EXPECT_EQ(mHandle->getLayerForUIKey("title", nullptr), nullptr);
    EXPECT_EQ(mHandle->getLayerSize(title).x, 60.0);
    // A null layer is answered with a zero size.
    EXPECT_EQ(mHandle->getLayerSize(nullptr).x, 0.0);
    const std::optional<std::string> json = mHandle->getLayerAssetJson(title);
    // The text carries the asset's "ui" description; editSize appears nowhere else in the
    // template.
    ASSERT_TRUE(json);
    EXPECT_NE(json->find("editSize"), std::string::npos);
    EXPECT_TRUE(mHandle->isLayerEnable(title));
    mHandle->setLayerEnabled(title, false);
    EXPECT_FALSE(mHandle->isLayerEnable(title));
    mHandle->setLayerEnabled(title, true);
}

TEST_F(TLTemplateLayerAccessTest, TextsArePaintedIntoTheLayersTheirKeyNames) {
    // This baseline shows that bright pixels counted later come from what was painted into the
    // title layer.
    EXPECT_EQ(brightPixels(), 0) << "black, with a transparent title";
    // Malformed entries are skipped; the last one paints "I" into the title layer.
    EXPECT_TRUE(mHandle->setDynamicSubTexts(R"([
        7,
        {"d_key_prefix": 3, "d_texts": ["x"]},
        {"d_key_prefix": "title", "d_texts": "x"},
        {"d_key_prefix": "title", "d_texts": []},
        {"d_key_prefix": "title", "img_path": "user.jpg", "d_texts": ["x"]},
        {"d_key_prefix": "title", "d_texts": ["I"]}])"));
    const int lit = brightPixels();
    // A 24-pixel "I" covers a few dozen pixels; the layer would be 1800.
    EXPECT_GT(lit, 20);
    // The upper bound catches a layer filled as a whole, and the lower bound above also catches
    // the -1 of a failed frame.
    EXPECT_LT(lit, 400);
    EXPECT_FALSE(mHandle->setDynamicSubTexts("not an array"));

    // An image replaces it: a 60 x 30 white picture lights every pixel.
    ASSERT_TRUE(TolvaneTest::writePngPicture(mFiles.path("white.png"), 60, 30,
                                             std::vector<uint8_t>(60 * 30 * 4, 255)));
    // With no img_path in the entry, the prefix alone picks the layer, the same one that took the
    // text.
    EXPECT_TRUE(mHandle->setDynamicSubFiles(R"([{"d_key_prefix": "title", "d_img_paths": [")" +
                                            mFiles.path("white.png") + R"("]}])"));
    // The picture matches the layer's size, and anchor and position are both (30, 15), so it
    // covers the frame exactly: 60 * 30 = 1800 pixels, with nothing left of the "I".
    EXPECT_EQ(brightPixels(), 60 * 30);
}

// Only the title asset has a "ui" description, so the black solid yields no entry although its
// layer has the same transform properties.
TEST_F(TLTemplateLayerAccessTest, ReplaceableSourcesListTheTransformStreamsOfTheirLayers) {
    std::shared_ptr<TLCatchEditable> editable = mHandle->catchEditable();
    ASSERT_TRUE(editable);
    const std::vector<TLReplaceableStream> streams = editable->getReplaceStreams();
    ASSERT_EQ(streams.size(), 1u) << "the title asset has a \"ui\" description";
    EXPECT_NE(streams[0].sourceJsonString.find("editSize"), std::string::npos);
    // A stream path starts with the composition name and the layer's number, 2 for the title, and
    // then names each nested group after "$$".
    const std::string group = "main:2$$0:ADBE Transform Group$$0:";
    // The order is part of the check. Scale and rotation are listed although the layer's "ss" data
    // holds only an anchor point and a position, and the anchor point is left out.
    EXPECT_EQ(streams[0].streamPaths,
              (std::vector<std::string>{group + "ADBE Scale", group + "ADBE Position",
                                        group + "ADBE Rotate Z"}));
    // Looking the layer up by its UI key must give the same paths in the same order; an unknown
    // key gives an empty list.
    EXPECT_EQ(editable->getStreamsOfLayerWithUIKey("title"), streams[0].streamPaths);
    EXPECT_TRUE(editable->getStreamsOfLayerWithUIKey("none").empty());
}

TEST_F(TLTemplateLayerAccessTest, FiltersAreAcceptedAndIgnored) {
    EXPECT_FALSE(mHandle->setFilter(nullptr));
    mHandle->setFilterAlpha(0.5f);
    // Every direction, 9 included, gets the same answer. transitToFilter() returns nothing that is
    // checked, so its lack of effect shows only in the null current filter and the black frame
    // below.
    for (unsigned direction : {0u, 1u, 2u, 3u, 9u}) {
        EXPECT_FALSE(mHandle->preloadFilter(nullptr, direction));
        mHandle->transitToFilter(1.0f, direction);
    }
    EXPECT_EQ(mHandle->getCurrentFilter(), nullptr);
    EXPECT_EQ(brightPixels(), 0) << "the picture is unchanged";
}
