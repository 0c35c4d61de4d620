// "ADBE Tile" (After Effects' Motion Tile): repeats the layer's picture in a grid of tiles placed
// by a tile centre and scaled by a tile width and height (percent of the layer), optionally on a
// canvas grown by an output width and height (percent), with alternate columns (or rows) shifted
// by a phase and tiles mirrored so that neighbours meet edge to edge. One pass in output pixels.
//
// Growth (Size): the canvas is the output factors times the input size, truncated; the layer's
// origin moves by half the growth, which adds to the offset of earlier effects. Parameters are
// read only where the growth is worked out (prepareForFrame calls it). Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class MotionTileEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ADBE Tile";
    enum Parameter {
        kTileCenter,
        kTileWidth,
        kTileHeight,
        kOutputWidth,
        kOutputHeight,
        kMirrorEdges,
        kPhase,
        kHorizontalPhaseShift,
    };
    static const ParameterTable<MotionTileEffect>& Parameters();

    // The canvas for an input size and the output factors, and the shift of the layer's origin
    // inside it: N = factor x input (truncated), shift = (N - input) / 2 (integer halving).
    struct Size {
        Vec2i size;
        Vec2T<float> shift;
    };
    static Size CanvasSize(const Vec2i& inputSize, float outputWidth, float outputHeight);
    // The tile transform: an output position relative to the layer's origin to a position in the
    // source, ((p - centre) / tile + source / 2) per axis.
    static AffineT<float> TileTransform(const Vec2T<float>& centre, float tileWidth,
                                        float tileHeight, const Vec2T<float>& sourceSize);

    explicit MotionTileEffect(RenderLayer* layer);
    MotionTileEffect(const MotionTileEffect& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;

private:
    Vec2T<float> mTileCenter;
    float mTileWidth = 1.0f;
    float mTileHeight = 1.0f;
    float mOutputWidth = 1.0f;
    float mOutputHeight = 1.0f;
    bool mMirrorEdges = false;
    float mPhase = 0.0f;
    bool mHorizontalPhaseShift = false;
    EffectPass mPass;
    LayerGrowth mGrowth;
    EffectWarning mTileWarning;
};

}  // namespace Tolvane::Core
