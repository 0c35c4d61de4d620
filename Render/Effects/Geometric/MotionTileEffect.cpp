/*
 * Draws the layer's picture as repeated tiles on a canvas that may be larger or smaller than the
 * layer. willExtendLayerSize loads the parameters and writes the canvas into the layer's size
 * record; prepareForFrame calls it when there is a layer. drawSelf relies on both having happened:
 * it takes the tile values from the members and the canvas from the record, converts lengths to
 * the render resolution and sets the uniforms.
 */
#include "Render/Effects/Geometric/MotionTileEffect.h"

#include <cmath>
#include <cstdint>

#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Geometric_MotionTileFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<MotionTileEffect> MotionTile(MotionTileEffect::kMatchName);

// The smallest tile factor drawn: a tile width or height of 0 would divide by zero; nearer 0
// than this the tiles are drawn at this size (a thousandth of the layer).
constexpr float kMinTileFactor = 0.001f;

// Keeps the sign, so -0.0004 becomes -0.001 while 0 becomes 0.001. NaN fails both comparisons and
// ends as 0.001 too.
float guardedFactor(float factor) {
    if (std::fabs(factor) >= kMinTileFactor) return factor;
    return factor < 0.0f ? -kMinTileFactor : kMinTileFactor;
}

}  // namespace

const ParameterTable<MotionTileEffect>& MotionTileEffect::Parameters() {
    using Row = ParameterTable<MotionTileEffect>::Row;
    using E = MotionTileEffect;
    // Percent rows load as factors, 100 as 1.0, which is why CanvasSize can multiply them by
    // pixels directly. Phase is a plain number in degrees; drawSelf turns it into turns.
    static const ParameterTable<MotionTileEffect> table({
        Row::Point2D(1, "Tile Center", &E::mTileCenter, Vec2T<float>()),
        Row::Percent(2, "Tile Width", &E::mTileWidth, 100.0),
        Row::Percent(3, "Tile Height", &E::mTileHeight, 100.0),
        Row::Percent(4, "Output Width", &E::mOutputWidth, 100.0),
        Row::Percent(5, "Output Height", &E::mOutputHeight, 100.0),
        Row::Checkbox(6, "Mirror Edges", &E::mMirrorEdges, false),
        Row::Number(7, "Phase", &E::mPhase, 0.0),
        Row::Checkbox(8, "Horizontal Phase Shift", &E::mHorizontalPhaseShift, false),
    });
    return table;
}

// Works out the canvas and how far the layer's corner moves inside it when the canvas grows evenly
// on both sides. An input of 1920 x 1080 at 150 and 100 percent gives 2880 x 1080 and a shift of
// 480, 0. A canvas smaller than the input gives a negative shift.
MotionTileEffect::Size MotionTileEffect::CanvasSize(const Vec2i& inputSize, float outputWidth,
                                                    float outputHeight) {
    // An Output Width of 2^31 percent is a size beyond any int: it saturates (and the growth
    // then cuts it to the largest texture), and the shift is taken in 64 bits.
    Size out;
    out.size = Vec2i(SaturatingCast<int>(outputWidth * static_cast<float>(inputSize.x)),
                     SaturatingCast<int>(outputHeight * static_cast<float>(inputSize.y)));
    // Integer division keeps the shift on whole pixels and rounds towards zero: growth by 5 shifts
    // by 2, with the odd pixel left on the far side.
    out.shift = Vec2T<float>(static_cast<float>((int64_t{out.size.x} - inputSize.x) / 2),
                             static_cast<float>((int64_t{out.size.y} - inputSize.y) / 2));
    return out;
}

// Combines a scale by the inverse tile factors and a move to the middle of the source with a move
// by minus the centre. A tile width of 0.5 scales by 2, so the source is passed through in half
// the distance. The factors must not be 0; drawSelf passes guarded ones.
AffineT<float> MotionTileEffect::TileTransform(const Vec2T<float>& centre, float tileWidth,
                                               float tileHeight, const Vec2T<float>& sourceSize) {
    AffineT<float> tile(1.0f / tileWidth, 0.0f, sourceSize.x * 0.5f, 0.0f, 1.0f / tileHeight,
                        sourceSize.y * 0.5f);
    return tile.premultiply(AffineT<float>(1.0f, 0.0f, -centre.x, 0.0f, 1.0f, -centre.y));
}

MotionTileEffect::MotionTileEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Geometric_MotionTileFragment_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    // Checkboxes have no value between on and off, so they keep a keyframe's value until the next.
    for (int row : {kMirrorEdges, kHorizontalPhaseShift}) {
        if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row))
            stream->setHoldOnly(true);
    }
    mPass.registerProgram(layer);
}

// Takes over the loaded values and the pass but not mGrowth, so the copy does not mistake growth
// written by the original for its own.
MotionTileEffect::MotionTileEffect(const MotionTileEffect& other)
    : RenderEffect(other),
      mTileCenter(other.mTileCenter),
      mTileWidth(other.mTileWidth),
      mTileHeight(other.mTileHeight),
      mOutputWidth(other.mOutputWidth),
      mOutputHeight(other.mOutputHeight),
      mMirrorEdges(other.mMirrorEdges),
      mPhase(other.mPhase),
      mHorizontalPhaseShift(other.mHorizontalPhaseShift),
      mPass(other.mPass) {}

// The layer's record is written first, so the canvas is known before the base class prepares.
// Without a layer the parameters are not loaded either, and drawSelf refuses to draw.
void MotionTileEffect::prepareForFrame(const TimeUnit& time) {
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        willExtendLayerSize(layer->layerSizeExtendData(), time);
    }
    RenderEffect::prepareForFrame(time);
}

bool MotionTileEffect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) {
    // Loaded here and not in prepareForFrame because the layer can also ask for the growth
    // directly, and the size depends on these values at the given time.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const Vec2T<float> before = mGrowth.begin(data);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // Such layers keep their size, but none() does not mark the effect as skipped, so a collapsed
    // or adjustment layer is still tiled within it.
    if (layer == nullptr || layer->isCollapse() || layer->isAdjustmentLayer()) {
        return mGrowth.none();
    }
    const Size canvas = CanvasSize(data.inputSize, mOutputWidth, mOutputHeight);
    if (canvas.size == data.inputSize) return mGrowth.none();
    // The shift is added to the offset found before this effect: with 10 already there and a shift
    // of 480, the new offset is 490.
    return mGrowth.grow(data, canvas.size, before + canvas.shift, before, layer->resolutionRatio(),
                        matchName());
}

bool MotionTileEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // skipped() is true after a canvas with a side of 0 or less; the record then holds no size of
    // this effect to draw at.
    if (!input || layer == nullptr || mGrowth.skipped()) return false;
    const LayerSizeExtendData& data = layer->layerSizeExtendData();
    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    Vec2T<float> origin = data.offset;
    Vec2i source = data.inputSize;
    Vec2i view = data.size;
    Vec2T<float> centre = mTileCenter;
    // Record and centre are in layer pixels. All four have to be converted together, or the tiles
    // would sit at the wrong place whenever the ratio is not 1.
    if (settings) {
        origin = settings->convertByResolutionRatio(origin);
        source = settings->convertByResolutionRatio(source);
        view = settings->convertByResolutionRatio(view);
        centre = settings->convertByResolutionRatio(centre);
    }
    // Checked after the conversion, which could bring a small side down to 0.
    if (source.x <= 0 || source.y <= 0) return false;
    const float tileWidth = guardedFactor(mTileWidth);
    const float tileHeight = guardedFactor(mTileHeight);
    if (tileWidth != mTileWidth || tileHeight != mTileHeight) {
        mTileWarning.warn("ADBE Tile: a tile width or height of %g x %g is drawn as %g x %g",
                          mTileWidth, mTileHeight, tileWidth, tileHeight);
    }
    GLShader* shader = mPass.begin(layer, *input);
    if (shader == nullptr) return false;
    const Vec2T<float> sourceSize(static_cast<float>(source.x), static_cast<float>(source.y));
    const AffineT<float> tile = TileTransform(centre, tileWidth, tileHeight, sourceSize);
    // The values go row by row, each row ending in its translation; the shader reads the array by
    // this order.
    const float affine[6] = {tile.a, tile.b, tile.tx, tile.c, tile.d, tile.ty};
    shader->setUniform2f("origin", origin);
    shader->setUniform2f("sourceSize", sourceSize);
    shader->setUniform1fv("affine", affine, 6);
    shader->setUniform2f("center", centre);
    shader->setUniform2f("viewPort", static_cast<float>(view.x), static_cast<float>(view.y));
    // Uses the guarded factors, as the transform does, so both describe the same tile: 0.5 on a
    // 1920 pixel source gives 960.
    shader->setUniform2f("tileSize", tileWidth * sourceSize.x, tileHeight * sourceSize.y);
    // Degrees become turns wrapped into 0 up to 2. fmod keeps the sign of its input, hence the +
    // 2.0 and the second fmod: -90 gives -0.25, then 1.75, while 90 gives 0.25, then 2.25 and 0.25
    // again.
    shader->setUniform1f("offsetPhase",
                         static_cast<float>(std::fmod(std::fmod(mPhase / 360.0, 2.0) + 2.0, 2.0)));
    shader->setUniform1f("direction", mHorizontalPhaseShift ? 1.0f : 0.0f);
    shader->setUniform1f("isMirror", mMirrorEdges ? 1.0f : 0.0f);
    mPass.draw();
    return true;
}

// The effect's own pass is released before the base class lets go of its part.
void MotionTileEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
