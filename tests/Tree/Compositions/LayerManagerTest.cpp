// The banded layer list of a composition.
#include <gtest/gtest.h>

#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/LayerAssembly.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"

using namespace Tolvane::Core;

namespace {

// Checks how a manager keeps its layers in one flat list, bottom first, cut into consecutive bands
// whose index ranges shift as layers come and go. Each test builds bare layers on the fixture's
// manager, adds, moves, swaps or removes them, then compares the list, the ranges or a lookup by
// layer ID. Building a layer does not list it, so a test deletes those that end up outside the
// list and leaves listed ones alone. One test concerns something else: the order in which a
// layer's parts are assembled.
class LayerManagerTest : public ::testing::Test {
protected:
    LayerManagerTest()
        : config(4, 4, 30.0, 30, "main", TemplateTypeBlank), manager(&config, false, 0, -1) {}
    RenderNullLayer* make() { return new RenderNullLayer(&manager); }
    // The pair is a begin index and an end index one past the last layer, so equal numbers mean an
    // empty band.
    std::pair<int32_t, int32_t> range(LayerGroupType g) { return manager.groupRange(g); }

    // Declared before the manager, which is given its address: members are built in this order and
    // destroyed in reverse, so the config outlives the manager.
    Config config;
    RenderManager manager;
};

}  // namespace

TEST_F(LayerManagerTest, BandsKeepTheirLayersTogether) {
    for (int g = GroupBottom; g <= GroupWatermark; ++g) {
        EXPECT_EQ(range(static_cast<LayerGroupType>(g)), std::make_pair(0, 0));
    }
    RenderNullLayer* content = make();
    manager.addLayer(content, false, GroupContent);
    EXPECT_EQ(range(GroupCameraTemplate), std::make_pair(0, 0));
    EXPECT_EQ(range(GroupContent), std::make_pair(0, 1));
    // An empty band still has a position: with one content layer at index 0, the watermark band
    // starts and ends at 1.
    EXPECT_EQ(range(GroupWatermark), std::make_pair(1, 1));
    RenderNullLayer* mark = make();
    manager.addLayer(mark, false, GroupWatermark);
    RenderNullLayer* front = make();
    manager.addLayer(front, true, GroupContent);  // below the band's others, above lower bands
    EXPECT_EQ(manager.layers(), (std::vector<RenderLayer*>{front, content, mark}));
    // Adding a listed layer moves it.
    manager.addLayer(front, false, GroupContent);
    EXPECT_EQ(manager.layers(), (std::vector<RenderLayer*>{content, front, mark}));
    // Next steps towards the top of the list and last towards the bottom, crossing bands: from the
    // front layer at index 1, the next one is the watermark layer. Past either end, or for an ID
    // that matches no layer, the result is null.
    EXPECT_EQ(manager.nextLayer(content->layerID()), front);
    EXPECT_EQ(manager.nextLayer(mark->layerID()), nullptr);
    EXPECT_EQ(manager.lastLayer(content->layerID()), nullptr);
    EXPECT_EQ(manager.lastLayer(mark->layerID()), front);
    EXPECT_EQ(manager.nextLayer(""), nullptr);
    EXPECT_EQ(manager.layerGroup(mark->layerID()), GroupWatermark);
}

TEST_F(LayerManagerTest, InsertionsByIndexAndNeighbour) {
    RenderNullLayer* a = make();
    RenderNullLayer* b = make();
    manager.addLayer(a, false, GroupContent);
    manager.addLayer(b, false, GroupContent);
    RenderNullLayer* past = make();
    manager.insertLayerAt(past, 7, GroupContent);  // past the band's end: at its end
    EXPECT_EQ(manager.layers().back(), past);
    RenderNullLayer* above = make();
    manager.insertLayerAbove(above, a);
    EXPECT_EQ(manager.layers(), (std::vector<RenderLayer*>{a, above, b, past}));
    RenderNullLayer* below = make();
    // Directly before its reference, so the new layer takes index 0 and pushes the other four up
    // by one.
    manager.insertLayerBelow(below, a);
    EXPECT_EQ(manager.layers().front(), below);
    // A reference that is not listed: the layer is taken out and not put back.
    RenderNullLayer* stray = make();
    manager.insertLayerAbove(above, stray);
    // Five layers were listed; the failed insertion took one out, and the band's end shrank with
    // it, from 5 to 4.
    EXPECT_EQ(manager.layerCount(), 4u);
    EXPECT_EQ(range(GroupContent), std::make_pair(0, 4));
    // Neither of these is in the list now, so the test has to free both.
    delete above;
    delete stray;
    // Swapping across bands exchanges the bands too.
    RenderNullLayer* mark = make();
    manager.addLayer(mark, false, GroupWatermark);
    manager.swapLayer(below, mark);
    EXPECT_EQ(manager.layerGroup(mark->layerID()), GroupContent);
    EXPECT_EQ(manager.layerGroup(below->layerID()), GroupWatermark);
}

TEST_F(LayerManagerTest, ClearingLeavesTheLayersToTheCaller) {
    std::vector<RenderNullLayer*> made;
    for (LayerGroupType g : {GroupContent, GroupContent, GroupSticker}) {
        made.push_back(make());
        manager.addLayer(made.back(), false, g);
    }
    manager.clearGroup(GroupContent);
    // Only the sticker layer, the third one made, survives the clearing of the content band.
    EXPECT_EQ(manager.layers(), (std::vector<RenderLayer*>{made[2]}));
    EXPECT_EQ(range(GroupSticker), std::make_pair(0, 1));
    manager.clearLayer();
    EXPECT_EQ(manager.layerCount(), 0u);
    EXPECT_EQ(range(GroupWatermark), std::make_pair(0, 0));
    // Works only because clearing drops the pointers without freeing the layers; otherwise each
    // would be deleted twice.
    for (RenderNullLayer* layer : made) delete layer;
}

namespace {

// Replaces each assembly step with one that only notes its name, so the recorded list is the order
// in which the base class calls them.
class RecordingAssembly : public Tolvane::Core::LayerAssembly {
public:
    std::vector<std::string> steps;

protected:
    void content(RenderAVLayer&) override { steps.push_back("content"); }
    void masks(RenderAVLayer&) override { steps.push_back("masks"); }
    void effects(RenderAVLayer&) override { steps.push_back("effects"); }
    void styles(RenderAVLayer&) override { steps.push_back("styles"); }
    void transform(RenderAVLayer&) override { steps.push_back("transform"); }
    void opacity(RenderAVLayer&) override { steps.push_back("opacity"); }
    void blend(RenderAVLayer&) override { steps.push_back("blend"); }
    void matte(RenderAVLayer&) override { steps.push_back("matte"); }
};

}  // namespace

TEST_F(LayerManagerTest, LayerPartsAreAssembledInOneOrder) {
    RecordingAssembly assembly;
    // Lives on the stack and is never added to the list; it is gone before the fixture's manager
    // is destroyed.
    RenderAVLayer layer(&manager);
    assembly.assemble(layer);
    EXPECT_EQ(assembly.steps, (std::vector<std::string>{"content", "masks", "effects", "styles",
                                                        "transform", "opacity", "blend", "matte"}));
}

TEST_F(LayerManagerTest, ALayerNotListedIsNotFoundAndPositionsHoldInLongLists) {
    // Made on the composition but never added: removing it finds nothing.
    RenderNullLayer* loose = make();
    EXPECT_FALSE(manager.removeLayer(loose));
    delete loose;

    // Forty content layers between a bottom and a watermark layer: adding to the top of the
    // content band lands just below the watermark, whichever end the list is walked from.
    RenderNullLayer* bottom = make();
    manager.addLayer(bottom, false, GroupBottom);
    RenderNullLayer* mark = make();
    manager.addLayer(mark, false, GroupWatermark);
    std::vector<RenderLayer*> content;
    for (int i = 0; i < 40; ++i) {
        content.push_back(make());
        manager.addLayer(content.back(), false, GroupContent);
    }
    std::vector<RenderLayer*> expected = {bottom};
    expected.insert(expected.end(), content.begin(), content.end());
    expected.push_back(mark);
    EXPECT_EQ(manager.layers(), expected);

    // Moving a listed layer: it leaves its place and is found at the new one only.
    manager.addLayer(content[5], true, GroupContent);
    // The bottom layer holds index 0, so the lowest content place is 1; the moved layer came from
    // index 6.
    EXPECT_EQ(manager.layers()[1], content[5]);
    // One bottom, forty content and one watermark layer: the move left no second entry behind.
    EXPECT_EQ(manager.layerCount(), 42u);
    EXPECT_TRUE(manager.removeLayer(content[5]));
    EXPECT_FALSE(manager.removeLayer(content[5]));
    delete content[5];
    manager.clearGroup(GroupContent);
    // Clearing a band must also make its layers unfindable, not just shorten the list.
    EXPECT_FALSE(manager.removeLayer(content[0]));
    EXPECT_EQ(manager.layers(), (std::vector<RenderLayer*>{bottom, mark}));
    for (size_t i = 0; i < content.size(); ++i) {
        // The sixth layer was already deleted above, and its pointer in this vector is dangling.
        if (i != 5) delete content[i];
    }
}
