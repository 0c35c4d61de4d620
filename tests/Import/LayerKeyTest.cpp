// Layer keys and layer paths of a ZE2 tree: a layer seen through a precomposition layer with id
// 2 in the composition with id 1, itself with id 5 in the composition with id 4.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/CatchLayerProperty.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// The ids 1, 2, 4 and 5 all differ, so a key built from a composition's id, or from the other
// layer's, would not end in the number the test expects.
const char kTemplate[] = R"({"type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [20, 10],
    "assets": [
        {"key": "red", "type": 4, "name": "#FF0000", "size": [10, 10]},
        {"key": "pre", "type": 3, "name": "inner", "size": [20, 10]}
    ],
    "comps": [
        {"name": "inner", "id": 4, "fps": 25, "duration": 50, "size": [20, 10], "layers": [
            {"l": 0, "f": 1, "a": 5, "s": "red", "ui_key": "deep", "r": [0, 0, 2]}]},
        {"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [20, 10], "layers": [
            {"l": 0, "f": 1, "a": 2, "s": "pre", "ui_key": "outer", "r": [0, 0, 2]}]}
    ]})";

class LayerKeyTest : public GLTest {};

// Gives null for no match, for several matches and for a layer that is not a RenderAVLayer, so a
// non-null result also proves the ui key is unique below root. The search goes into
// precompositions: "deep" is found from the main composition.
RenderAVLayer* findLayer(RenderComp& root, const std::string& uiKey) {
    std::vector<RenderLayer*> layers;
    root.digLayersByUIKey(uiKey, layers);
    return layers.size() == 1 ? dynamic_cast<RenderAVLayer*>(layers[0]) : nullptr;
}

}  // namespace

TEST_F(LayerKeyTest, KeysAndPathOfNestedLayers) {
    TemplateFolder folder;
    folder.write("ze.json", kTemplate);
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    ASSERT_TRUE(opened.reader);
    // The context below keeps working on this Config through a pointer, so the Config is declared
    // first and destroyed last.
    Config config(folder.folder(), opened.type, std::move(opened.reader));
    RenderContext context(&config, mGL->context(), false, 0, -1);
    ASSERT_TRUE(context.valid());
    RenderAVLayer* outer = findLayer(context, "outer");
    RenderAVLayer* inner = findLayer(context, "deep");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // The name is read from the tree, not written as "inner", because loading may put a prefix
    // before it. Without an "&", find gives npos, npos + 1 wraps to 0, and the whole name is
    // compared.
    const std::string innerComp = inner->parentComp()->name();
    // Composition names carry the template's key prefix before one "&"; keys drop it.
    EXPECT_EQ(CatchLayerGenerateLayerKey(inner), innerComp.substr(innerComp.find('&') + 1) + ":5");
    EXPECT_EQ(CatchLayerGenerateLayerKey(inner).find('&'), std::string::npos);
    // Just the last two characters are compared, which leaves the composition part of the outer
    // key open.
    EXPECT_EQ(
        CatchLayerGenerateLayerKey(outer).substr(CatchLayerGenerateLayerKey(outer).size() - 2),
        ":2");
    // The path runs from the outermost layer inwards, its keys joined by "||".
    EXPECT_EQ(CatchLayerProperty::CatchLayerParentPath({outer, inner}),
              CatchLayerGenerateLayerKey(outer) + "||" + CatchLayerGenerateLayerKey(inner));
    // An empty list and a null layer both give an empty string.
    EXPECT_EQ(CatchLayerProperty::CatchLayerParentPath({}), "");
    EXPECT_EQ(CatchLayerGenerateLayerKey(nullptr), "");
}
