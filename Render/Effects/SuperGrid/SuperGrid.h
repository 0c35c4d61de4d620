// "ZE_SuperGrid": replaces its layer's picture by a photo collage. The picture is divided into
// the cells of one of the built-in collage layouts (SuperGridLayoutManager); each cell shows the
// picture of a layer of the same composition, fitted into the cell, scaled about its centre and
// offset, with the cell's edges inset and its corners rounded. Each cell is drawn as a shape
// filled with an image brush.
//
// Parameters (keys "ZE_SuperGrid-00NN"): Layouts (2: the first layout), Fit Type (1..6, see
// SuperGridPolygonModel::FitKind), Edge Inset (layout units), Round Corner (0..100), Point 1..24
// (the layout's fixed points, in its corner order), Slider 1..9 (the points on vectors, in
// percent along their vector) and per cell 0..8 a Layer, an X and a Y offset and a Scale in
// percent (default 2).
//
// A Layouts value outside the catalogue draws nothing for the effect: the layer shows as
// without it, with one warning. A cell that is not drawn (scale 0, or a cell shrunk below one
// pixel) leaves the other cells drawn. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLTexture;
class PLShape;
class SuperGridLayoutModel;
class SuperGridRenderLayer;

class SuperGrid : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_SuperGrid";
    static constexpr int kPointCount = 24;
    static constexpr int kSliderCount = 9;
    static constexpr int kCellCount = 9;

    // One cell's parameters for the frame.
    struct PolygonParm {
        std::string layerId;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        float scale = 0.0f;  // the integer percentage
    };

    explicit SuperGrid(RenderLayer* layer);
    // Copies the streams; the copy makes its own layout model and cell layer.
    SuperGrid(const SuperGrid& other);
    ~SuperGrid() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;
    void unprepare() override;

    // Rebuilds the model when the Layouts value changed and pushes the frame's points, sliders,
    // cell parameters and edge inset into it.
    void parseParams(const TimeUnit& time, const Vec2T<float>& size);

    // Makes a parameter's value constant (its keyframes removed); false for a value of the
    // wrong kind or a row outside the table. Rows: see pointRow and its siblings.
    bool setParameterValue(size_t row, const PropertyValue& value) {
        return mParameters.setConstant(row, value);
    }
    static constexpr size_t kLayoutsRow = 0;
    static constexpr size_t kFitTypeRow = 1;
    static constexpr size_t kEdgeInsetRow = 2;
    static constexpr size_t kRoundCornerRow = 3;

    // The model of the frame; null before the first frame and for a Layouts value outside the
    // catalogue.
    SuperGridLayoutModel* layoutModel() const { return mLayoutModel.get(); }
    SuperGridRenderLayer* cellLayer() const { return mCellLayer.get(); }
    const std::vector<PolygonParm>& polygonParms() const { return mPolygonParms; }
    // The row of a parameter stream in the effect's table: the four main rows, then the points,
    // the sliders and the cells' rows (Layer, X offset, Y offset, Scale per cell).
    static size_t pointRow(int point) { return 4 + point; }
    static size_t sliderRow(int slider) { return 4 + kPointCount + slider; }
    static size_t cellRow(int cell, int field) {
        return 4 + kPointCount + kSliderCount + 4 * cell + field;
    }

private:
    static const ParameterTable<SuperGrid>& Parameters();
    // Every stream's description: the table's four rows, then points, sliders and cells.
    static const std::vector<ParameterDescription>& AllDescriptions();

    // The size the effect draws at: its own when used inside another, else the layer's extended
    // size, else the layer's size.
    Vec2i effectSize();
    // Makes the cell layer on the composition of the effect's layer when there is none or the
    // layer moved to another composition.
    void ensureCellLayer();
    std::shared_ptr<GLTexture> pictureFor(const std::string& layerId,
                                          const std::shared_ptr<GLTexture>& input,
                                          const TimeUnit& time);

    int32_t mFitType = 1;
    float mEdgeInset = 0.0f;
    float mRoundCorner = 0.0f;
    int32_t mLayouts = 2;
    // The value the model was made for.
    int32_t mModelLayouts = 2;
    bool mLayoutChanged = true;
    bool mWarnedLayouts = false;
    std::unique_ptr<SuperGridLayoutModel> mLayoutModel;
    std::unique_ptr<SuperGridRenderLayer> mCellLayer;
    std::map<std::string, std::shared_ptr<PLShape>> mPolygonShapes;
    std::vector<Vec2T<float>> mPointValues;
    std::vector<float> mSliderValues;
    std::vector<PolygonParm> mPolygonParms;
    // This frame's pictures by layer id (kept between frames to reuse the storage).
    std::map<std::string, std::shared_ptr<GLTexture>> mPictures;
};

}  // namespace Tolvane::Core
