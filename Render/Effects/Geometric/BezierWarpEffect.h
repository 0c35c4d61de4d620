// "ADBE BEZMESH" (also made for "ZE_Bezier_Warp"): warps the layer's picture through a patch
// bounded by four cubic Bezier edges (BezierWarpGrid: 20 x 20 projective cells and an
// anti-aliased outline), and grows the layer's texture to the patch's bounding box. The whole
// input texture, with whatever earlier effects grew it by, is stretched over the patch.
//
// Whatever name made it, its match name is "ADBE BEZMESH". Quality ("-0014") is carried but
// never read. The grid and the cell buffer are rebuilt only after a point changed; the fringe
// follows the layer's scale every frame. Drawing thread only.
#pragma once

#include <memory>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Geometric/BezierWarpGrid.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Effects/Geometric/PixelProjection.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PolygonEdgeBuilder.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class BezierWarpEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE BEZMESH";
    static const ParameterTable<BezierWarpEffect>& Parameters();

    explicit BezierWarpEffect(RenderLayer* layer);
    // Copies the streams; the points are loaded again and the geometry rebuilt.
    BezierWarpEffect(const BezierWarpEffect& other);
    ~BezierWarpEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    // Loads the points, rebuilds the grid when they changed and grows the record to the patch's
    // bounding box (the offset is replaced); collapsed and adjustment layers do not grow.
    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;

    const BezierWarpGrid& grid() const { return mGrid; }

private:
    void deleteBuffers();
    // The loaded points in the grid's order.
    BezierWarpGrid::Points points() const;

    // The points as loaded, in key order ("-0001" to "-0012").
    Vec2T<float> mPoint0, mPoint1, mPoint2, mPoint3, mPoint4, mPoint5;
    Vec2T<float> mPoint6, mPoint7, mPoint8, mPoint9, mPoint10, mPoint11;
    float mQuality = 0.0f;
    bool mChanged = true;
    bool mCellsUploaded = false;
    BezierWarpGrid mGrid;
    PolygonEdgeBuilder mEdges;
    GLuint mCellBuffer = 0;
    GLuint mEdgeBuffer = 0;
    EffectPass mPass;
    PixelProjection mProjection;
    LayerGrowth mGrowth;
};

}  // namespace Tolvane::Core
