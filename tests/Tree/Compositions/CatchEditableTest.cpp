// The editing access into a render tree: which layers a point hits (masks and turned 3D layers
// worked out by hand), the records reported for them, layer keys, stream paths, enabling and
// the matrices of a layer and of the precomposition layer above it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/BlankConfigUtils.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Shape/PLPath.h"
#include "Render/Sources/CatchEditable.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A blank description whose key prefix is "5&".
class PrefixedBlank : public BlankConfigUtils {
public:
    PrefixedBlank() : BlankConfigUtils(100, 100, 30.0, 30, "5&main", TemplateTypeBlank) {
        setPrefix("5&");
    }
};

class CatchEditableTest : public TreeTest {
protected:
    // A blank 100 x 100 tree whose compositions carry the template's key prefix "5&", as the
    // compositions of a loaded template do; keys and paths name them without it.
    void makePrefixedTree() {
        makeTree(100, 100);
        mManager.reset();
        mConfig = std::make_unique<Config>(::testing::TempDir(), ConfigTypeZE1,
                                           std::make_unique<PrefixedBlank>());
        mConfig->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
        mManager = std::make_unique<RenderManager>(mConfig.get(), mGL->context(), false, 0, -1);
    }

    // A 100 x 100 picture: a full-size background "1"; "2", 40 x 40 at the centre (30..70)
    // masked to its top-left quarter (30..50); "3", 40 x 40 at the centre, a 3D layer turned
    // 60 degrees about y; "4", an adjustment layer over everything.
    void makeScene() {
        makePrefixedTree();
        mBackground = addSolid({0, 0, 1, 1}, 100, 100);
        mBackground->setLayerId("1");
        mMasked = addSolid({1, 0, 0, 1}, 40, 40);
        mMasked->setLayerId("2");
        auto mask = std::make_shared<MaskPath>();
        mask->setPathData(PLPath::rect(RectT<double>(0, 0, 20, 20)));
        mask->setMaskMode(kMaskModeAdd);
        mMasked->maskGroup()->addMask(mask);
        mTurned = addSolid({0, 1, 0, 1}, 40, 40);
        mTurned->setLayerId("3");
        mTurned->addLayerFlags(RenderLayer::kFlag3D);
        mTurned->setRotation(Vec3T<float>(0, 60, 0));
        RenderAVLayer* adjustment = addSolid({1, 1, 1, 1}, 100, 100);
        adjustment->setLayerId("4");
        adjustment->addLayerFlags(RenderLayer::kFlagAdjustment);
    }

    std::vector<std::string> hitKeys(float x, float y) {
        std::vector<CatchLayerProperty> records;
        CatchEditable(mManager.get()).hitPointAVLayer(x, y, records);
        std::vector<std::string> keys;
        for (const auto& record : records) keys.push_back(record.key);
        return keys;
    }

    // The matrix applied to the layer point (x, y, 0, 1), divided by w.
    static Vec2T<float> project(const Mat4T<float>& m, float x, float y) {
        const float* e = m.data();
        const float w = e[3] * x + e[7] * y + e[15];
        return Vec2T<float>((e[0] * x + e[4] * y + e[12]) / w, (e[1] * x + e[5] * y + e[13]) / w);
    }

    RenderAVLayer* mBackground = nullptr;
    RenderAVLayer* mMasked = nullptr;
    RenderAVLayer* mTurned = nullptr;
};

}  // namespace

// The turned layer: a layer point x from its centre goes to x' = x cos 60 = x / 2 at depth
// z' = -x sin 60; the default camera sits f = 50 / tan 19.8 = 138.9 in front, so on screen
// 50 + f x' / (f + z'): the left edge (x = -20) lands at 41.11, the right edge at 61.42.
TEST_F(CatchEditableTest, HitsFollowMasksAndTurnedLayersAndLeaveAdjustmentLayersOut) {
    makeScene();
    struct Case {
        float x, y;
        std::vector<std::string> keys;
    };
    const std::vector<Case> cases = {
        {10, 10, {"main:1"}},                      // background only
        {35, 35, {"main:1", "main:2"}},            // inside the mask, left of the turned layer
        {40, 45, {"main:1", "main:2"}},            // 40 < 41.11
        {45, 45, {"main:1", "main:2", "main:3"}},  // all three
        {55, 55, {"main:1", "main:3"}},            // the mask ends at 50
        {60, 50, {"main:1", "main:3"}},            // 60 < 61.42
        {63, 50, {"main:1"}},                      // a flat 40-wide layer would reach 70
        {150, 50, {}},                             // outside the picture
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitKeys(c.x, c.y), c.keys) << "at " << c.x << ", " << c.y;
    }
}

TEST_F(CatchEditableTest, HitRecordsCarryTheQuadAlphaAndWhatTheLayerShows) {
    makeScene();
    mMasked->setAlpha(0.5f);
    std::vector<CatchLayerProperty> records;
    CatchEditable(mManager.get()).hitPointAVLayer(35, 35, records);
    ASSERT_EQ(records.size(), 2u);
    const CatchLayerProperty& masked = records[1];
    EXPECT_EQ(masked.key, "main:2");
    EXPECT_EQ(masked.type, 4);
    EXPECT_TRUE(masked.enabled);
    EXPECT_EQ(masked.color.r, 1.0f);
    EXPECT_EQ(masked.color.g, 0.0f);
    EXPECT_EQ(masked.size, (Vec2T<float>{40, 40}));
    EXPECT_FLOAT_EQ(masked.alpha, 0.5f);
    // The whole layer rectangle, not the mask: 30..70.
    ASSERT_EQ(masked.multiVertexs.size(), 1u);
    const std::vector<Vec2T<float>> corners = {{30, 30}, {70, 30}, {70, 70}, {30, 70}};
    ASSERT_EQ(masked.multiVertexs[0].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(masked.multiVertexs[0][i].x, corners[i].x, 1e-3f) << i;
        EXPECT_NEAR(masked.multiVertexs[0][i].y, corners[i].y, 1e-3f) << i;
    }
    EXPECT_EQ(masked.alphas, std::vector<float>{0.5f});
    EXPECT_EQ(masked.layerPath, std::vector<std::string>{""});
    // position + R . S . p: the layer's origin at (50, 50) with the anchor taken as (0, 0).
    EXPECT_EQ(masked.transform, (Affinef(1, 0, 50, 0, 1, 50)));
}

TEST_F(CatchEditableTest, KeysStreamsAndEnabling) {
    makeScene();
    CatchEditable editable(mManager.get());
    EXPECT_EQ(editable.getLayerWithKey("main:2"), mMasked);
    EXPECT_EQ(editable.getLayerWithKey("main:2$$0:ADBE Transform Group"), mMasked);
    EXPECT_EQ(editable.getLayerWithKey("main:9"), nullptr);
    EXPECT_EQ(editable.getLayerWithKey("other:2"), nullptr);
    EXPECT_EQ(editable.getLayerWithKey("5&main:2"), mMasked) << "a prefix given is replaced";
    EXPECT_EQ(editable.getLayerWithKey("nonsense"), nullptr);

    const std::string opacity = "main:2$$0:ADBE Transform Group$$0:ADBE Opacity";
    std::vector<std::string> paths{"kept"};
    EXPECT_TRUE(editable.getLayerEditableStream("main:2", paths));
    EXPECT_EQ(paths, (std::vector<std::string>{"kept", opacity}));
    EXPECT_FALSE(editable.getLayerEditableStream("main:9", paths));
    EXPECT_EQ(paths.size(), 2u);

    std::shared_ptr<KeyframeStream> stream = editable.searchKeyframeStreamForPath(opacity);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->matchName(), "ADBE Opacity");
    // Steps after a keyframe stream are ignored; a path that ends on a group gives nothing.
    EXPECT_EQ(editable.searchKeyframeStreamForPath(opacity + "$$0:More"), stream);
    EXPECT_FALSE(editable.searchKeyframeStreamForPath("main:2$$0:ADBE Transform Group"));
    EXPECT_FALSE(editable.searchKeyframeStreamForPath("main:9$$0:ADBE Transform Group"));

    EXPECT_TRUE(editable.setLayerEnabled("main:2", false));
    EXPECT_EQ(hitKeys(35, 35), std::vector<std::string>{"main:1"});
    CatchLayerProperty property;
    ASSERT_TRUE(editable.getLayerProperty("main:2", property));
    EXPECT_FALSE(property.enabled);
    EXPECT_FALSE(editable.setLayerEnabled("main:9", true));
    EXPECT_FALSE(editable.getLayerProperty("main:9", property));

    // Without a render manager everything answers empty.
    CatchEditable none(nullptr);
    EXPECT_EQ(none.getLayerWithKey("main:2"), nullptr);
    EXPECT_FALSE(none.searchKeyframeStreamForPath(opacity));
    std::vector<CatchLayerProperty> records;
    none.hitPointAVLayer(35, 35, records);
    EXPECT_TRUE(records.empty());
}

TEST_F(CatchEditableTest, NestedLayersAreReportedWithTheirWayAndMatrices) {
    makePrefixedTree();
    // A 50 x 50 precomposition shown with its origin at (0, 0), at half opacity; a 10 x 10
    // layer at its centre covers 20..30.
    const std::string name = mManager->createPreComp(50, 50, 300, mFps, "5&inner");
    RenderComp* precomp = mManager->comp(name);
    const std::string id = mManager->createCompSource(precomp, Unique::GenerateID(), "");
    RenderAVLayer* shownBy = mManager->addAVLayer(mManager->source(id));
    shownBy->setLayerId("7");
    shownBy->setPosition(Vec3T<float>(25, 25, 0));
    shownBy->setAlpha(0.5f);
    RenderAVLayer* inner = precomp->addSolid({1, 0, 0, 1}, "", 10, 10);
    inner->setLayerId("8");

    CatchEditable editable(mManager.get());
    std::vector<CatchLayerProperty> records;
    editable.getCurrentAVLayerProperty(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].key, "inner:8");
    EXPECT_EQ(records[1].layerPath, std::vector<std::string>{"main:7"});
    EXPECT_EQ(records[1].alphas, std::vector<float>{0.5f});
    ASSERT_EQ(records[1].multiVertexs.size(), 1u);
    EXPECT_NEAR(records[1].multiVertexs[0][0].x, 20.0f, 1e-3f);
    EXPECT_NEAR(records[1].multiVertexs[0][2].y, 30.0f, 1e-3f);

    // Orthographic levels map composition pixels to -1..1: the inner layer's origin lies at
    // (20, 20) of the 50 x 50 precomposition, the showing layer's at (0, 0) of the main one.
    std::vector<CatchLayerMatrix> matrices;
    RectT<float> rect;
    ASSERT_TRUE(editable.getLayerMatrices("inner:8", "main:7", matrices, rect));
    EXPECT_EQ(rect.width, 10.0f);
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_FALSE(matrices[0].is3D);
    EXPECT_EQ(matrices[0].compSize, (Vec2T<float>{50, 50}));
    EXPECT_EQ(matrices[1].compSize, (Vec2T<float>{100, 100}));
    const Vec2T<float> innerOrigin = project(matrices[0].matrix, 0, 0);
    EXPECT_NEAR(innerOrigin.x, 2 * 20 / 50.0f - 1, 1e-5f);
    EXPECT_NEAR(innerOrigin.y, 2 * 20 / 50.0f - 1, 1e-5f);
    const Vec2T<float> outerCorner = project(matrices[1].matrix, 50, 50);
    EXPECT_NEAR(outerCorner.x, 0.0f, 1e-5f);
    EXPECT_NEAR(outerCorner.y, 0.0f, 1e-5f);
    EXPECT_FALSE(editable.getLayerMatrices("inner:9", "main:7", matrices, rect));
}

TEST(CatchLayerPropertyTest, AssetKeyPrefixIsTakenOut) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"key": "3&photo", "w": 2})", R"({"key":"photo","w":2})"},
        {R"({"key":"&3&photo"})", R"({"key":"photo"})"},      // empty pieces are dropped
        {R"({"key": "photo"})", R"({"key": "photo"})"},       // one piece: unchanged
        {R"({"key": "a&b&c"})", R"({"key": "a&b&c"})"},       // three pieces: unchanged
        {R"({"key": 3, "w": 1.5})", R"({"key":3,"w":1.5})"},  // no text key: rewritten
        {"[1, 2]", "[1, 2]"},
        {"not json", "not json"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CatchLayerProperty::removeAssetKeyPrefix(in), out) << in;
    }
}
