// "ZE_SuperGrid" drawn for real on llvmpipe. The main composition holds a red and a blue solid
// (switched off, so that only the collage shows them) and, on top, a green solid of the
// composition's size carrying the effect. The layouts' fixed points are set to where the
// catalogue puts them, as a template would. Expected pixels follow from the layouts' geometry:
// "1-1" one cell over the frame, "2-1" left and right halves, "2-2" top and bottom halves.
#include <gtest/gtest.h>

#include "Render/Effects/SuperGrid/SuperGrid.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutManager.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kRed{255, 0, 0, 255};
const Rgba8 kBlue{0, 0, 255, 255};
const Rgba8 kGreen{0, 255, 0, 255};
const Rgba8 kClear{0, 0, 0, 0};

class SuperGridEffectTest : public GLTest {
protected:
    void makeTree(int width, int height) {
        mWidth = width;
        mHeight = height;
        mConfig = std::make_unique<Config>(width, height, 30.0, 30, "main", TemplateTypeBlank);
        mConfig->setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
        mManager = std::make_unique<RenderManager>(mConfig.get(), mGL ? mGL->context() : nullptr,
                                                   false, 0, -1);
        ASSERT_TRUE(mManager->valid());
        mRed = addSolid({1, 0, 0, 1});
        mBlue = addSolid({0, 0, 1, 1});
        mRed->setEnabled(false);
        mBlue->setEnabled(false);
        mCollage = addSolid({0, 1, 0, 1});
        mEffect = dynamic_cast<SuperGrid*>(
            RenderEffectManager::createEffect(SuperGrid::kMatchName, mCollage));
        ASSERT_NE(mEffect, nullptr);
        mCollage->addEffect(mEffect);
    }

    void TearDown() override {
        mManager.reset();
        mConfig.reset();
        GLTest::TearDown();
    }

    RenderAVLayer* addSolid(ColorT<float> color) {
        const std::string id =
            mManager->createSolidSource(color, mWidth, mHeight, Unique::GenerateID(), "");
        return mManager->addAVLayer(mManager->source(id));
    }

    void set(size_t row, double value) {
        ASSERT_TRUE(mEffect->setParameterValue(row, PropertyValue(value, PropertyValue::kNumber)))
            << row;
    }

    // The layout, its points where the catalogue puts them and, per cell, a layer at full scale
    // with no offset.
    void useLayout(int layouts, const std::vector<RenderAVLayer*>& cells) {
        set(SuperGrid::kLayoutsRow, layouts);
        auto model = SuperGridLayoutManager::shared().createGridLayout(
            layouts - 2, Vec2T<float>(static_cast<float>(mWidth), static_cast<float>(mHeight)));
        ASSERT_NE(model, nullptr);
        for (size_t j = 0; j < model->numCornerPoints(); ++j) {
            bool valid = false;
            const Vec2T<float> at =
                model->getSourcePointById(model->getCornerPointID(static_cast<int>(j)))
                    ->getPosition(valid);
            ASSERT_TRUE(mEffect->setParameterValue(SuperGrid::pointRow(static_cast<int>(j)),
                                                   PropertyValue(at, true)));
        }
        for (size_t k = 0; k < model->numVectorPoints(); ++k) {
            const float scalar =
                model->getSourcePointById(model->getVectorPointID(static_cast<int>(k)))
                    ->getScalar();
            set(SuperGrid::sliderRow(static_cast<int>(k)), scalar * 100.0);
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            ASSERT_TRUE(mEffect->setParameterValue(SuperGrid::cellRow(static_cast<int>(i), 0),
                                                   PropertyValue(cells[i]->layerID())));
            set(SuperGrid::cellRow(static_cast<int>(i), 1), 0);
            set(SuperGrid::cellRow(static_cast<int>(i), 2), 0);
            set(SuperGrid::cellRow(static_cast<int>(i), 3), 100);
        }
    }

    // The picture of the main composition; pixels addressed from the top left.
    void draw() {
        mManager->draw(nullptr, TimeUnit(0.0, 30.0));
        std::shared_ptr<GLTexture> output = mManager->getOutputTexture();
        ASSERT_TRUE(output);
        mPixels = ReadTexture(*output);
    }
    Rgba8 at(int x, int y) const {
        const size_t index = static_cast<size_t>(mHeight - 1 - y) * mWidth + x;
        return index < mPixels.size() ? mPixels[index] : Rgba8{1, 2, 3, 4};
    }

    struct Probe {
        int x, y;
        Rgba8 colour;
    };
    void expectPixels(const std::vector<Probe>& probes) {
        for (const Probe& p : probes)
            EXPECT_TRUE(PixelNear(at(p.x, p.y), p.colour, 2)) << "at " << p.x << "," << p.y;
    }

    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderManager> mManager;
    RenderAVLayer* mRed = nullptr;
    RenderAVLayer* mBlue = nullptr;
    RenderAVLayer* mCollage = nullptr;
    SuperGrid* mEffect = nullptr;
    std::vector<Rgba8> mPixels;
};

}  // namespace

TEST_F(SuperGridEffectTest, TwoCellsShowTheirLayersSideBySideOrStacked) {
    makeTree(40, 20);
    // "2-1": the divider at x = 20. The right cell is drawn last and, grown by a unit, takes
    // the seam's pixel 19; pixels well inside each half keep their layer's colour.
    useLayout(4, {mRed, mBlue});
    draw();
    expectPixels({{0, 0, kRed},
                  {10, 10, kRed},
                  {17, 19, kRed},
                  {21, 0, kBlue},
                  {30, 10, kBlue},
                  {39, 19, kBlue}});
    // "2-2": the divider at y = 10.
    useLayout(5, {mRed, mBlue});
    draw();
    expectPixels({{0, 0, kRed}, {39, 7, kRed}, {0, 11, kBlue}, {39, 19, kBlue}});
}

TEST_F(SuperGridEffectTest, EdgeInsetLeavesATransparentBorder) {
    makeTree(60, 40);
    useLayout(2, {mRed});
    set(SuperGrid::kEdgeInsetRow, 10);
    draw();
    // The cell spans (10, 10) to (50, 30).
    expectPixels({{0, 0, kClear},
                  {8, 20, kClear},
                  {30, 8, kClear},
                  {51, 20, kClear},
                  {30, 31, kClear},
                  {59, 39, kClear},
                  {11, 11, kRed},
                  {30, 20, kRed},
                  {48, 28, kRed}});
}

TEST_F(SuperGridEffectTest, RoundCornersCutTheCornerPixels) {
    makeTree(40, 40);
    useLayout(2, {mRed});
    // The cell grown by a unit spans (-1, -1) to (41, 41); Round Corner 50 rounds each corner
    // with radius 10.5 about (9.5, 9.5) and its mirror images.
    set(SuperGrid::kRoundCornerRow, 50);
    draw();
    expectPixels({{0, 0, kClear},
                  {1, 1, kClear},
                  {39, 0, kClear},
                  {38, 38, kClear},
                  {0, 39, kClear},
                  {5, 5, kRed},
                  {0, 20, kRed},
                  {20, 0, kRed},
                  {34, 34, kRed}});
    // Above 100 the corners are sharp again.
    set(SuperGrid::kRoundCornerRow, 150);
    draw();
    expectPixels({{0, 0, kRed}, {39, 39, kRed}});
}

TEST_F(SuperGridEffectTest, ASkippedCellLeavesTheOthersDrawn) {
    makeTree(40, 20);
    useLayout(4, {mRed, mBlue});
    // Scale 0 in the first cell: only it stays empty.
    set(SuperGrid::cellRow(0, 3), 0);
    draw();
    expectPixels({{5, 10, kClear}, {30, 10, kBlue}});

    // The first cell squeezed to nothing (its divider moved onto the left edge, then inset):
    // too small to draw, and the second still is.
    useLayout(4, {mRed, mBlue});
    mEffect->unprepare();
    auto model = SuperGridLayoutManager::shared().createGridLayout(2, {40.0f, 20.0f});
    for (const char* id : {"P5", "P6"}) {
        const int j = model->getCornerPointIndex(id);
        ASSERT_GE(j, 0);
        const float y = std::string(id) == "P5" ? 0.0f : 20.0f;
        ASSERT_TRUE(mEffect->setParameterValue(SuperGrid::pointRow(j),
                                               PropertyValue(Vec2T<float>(0.0f, y), true)));
    }
    set(SuperGrid::kEdgeInsetRow, 0.6);
    draw();
    expectPixels({{2, 10, kBlue}, {30, 10, kBlue}});
}

TEST_F(SuperGridEffectTest, ALayoutsValueOutsideTheCatalogueLeavesTheLayerAsItIs) {
    makeTree(20, 10);
    for (double layouts : {1.0, 106.0, -3.0}) {
        SCOPED_TRACE(layouts);
        useLayout(4, {mRed, mBlue});
        set(SuperGrid::kLayoutsRow, layouts);
        draw();
        expectPixels({{2, 5, kGreen}, {17, 5, kGreen}});
        EXPECT_EQ(mEffect->layoutModel(), nullptr);
    }
}

TEST_F(SuperGridEffectTest, FitInsideShowsTheWholePictureCentred) {
    makeTree(40, 20);
    useLayout(4, {mRed, mBlue});
    // Fit 6: the 40 x 20 red picture in the left cell (-1, -1)..(21, 21), 22 x 22: scale 0.55,
    // 22 x 11 centred, rows 4.5 to 15.5.
    set(SuperGrid::kFitTypeRow, 6);
    draw();
    expectPixels({{10, 2, kClear}, {10, 10, kRed}, {10, 17, kClear}});
}

TEST_F(SuperGridEffectTest, CopiesKeepTheParametersAndMakeTheirOwnModel) {
    makeTree(20, 10);
    useLayout(4, {mRed, mBlue});
    draw();
    ASSERT_NE(mEffect->layoutModel(), nullptr);
    std::unique_ptr<RenderEffect> copy(RenderEffectManager::cloneEffect(mEffect, mCollage));
    auto* grid = dynamic_cast<SuperGrid*>(copy.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->layoutModel(), nullptr);
    grid->prepareForFrame(TimeUnit(0.0, 30.0));
    ASSERT_NE(grid->layoutModel(), nullptr);
    EXPECT_EQ(grid->layoutModel()->id(), "2-1");
    ASSERT_EQ(grid->polygonParms().size(), 2u);
    EXPECT_EQ(grid->polygonParms()[1].layerId, mBlue->layerID());
    EXPECT_EQ(grid->polygonParms()[1].scale, 100.0f);
}

TEST_F(SuperGridEffectTest, ACellShowsItsOwnLayerTheRightWayUp) {
    makeTree(20, 10);
    // A 20 x 10 picture, red in its top half and blue in its bottom half (rows bottom first).
    std::vector<Rgba8> rows;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) rows.push_back(y < 5 ? kBlue : kRed);
    }
    const std::string id = mManager->createTextureSource(
        MakeSharedTexture(20, 10, rows), ColorFormatRGBA, 20, 10, Unique::GenerateID());
    RenderAVLayer* picture = mManager->addAVLayer(mManager->source(id));
    auto* grid =
        dynamic_cast<SuperGrid*>(RenderEffectManager::createEffect(SuperGrid::kMatchName, picture));
    ASSERT_NE(grid, nullptr);
    picture->addEffect(grid);
    mEffect = grid;
    // Shown without the effect, and through the one-cell layout naming the layer itself.
    for (double layouts : {1.0, 2.0}) {
        SCOPED_TRACE(layouts);
        useLayout(2, {picture});
        set(SuperGrid::kLayoutsRow, layouts);
        draw();
        expectPixels({{3, 1, kRed}, {16, 3, kRed}, {3, 6, kBlue}, {16, 8, kBlue}});
    }
}
