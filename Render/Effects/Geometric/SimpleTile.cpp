/*
 * Fills the output with repeated or mirrored copies of another layer's picture, set out by an
 * anchor, position, scale and rotation. prepareForFrame loads the parameters; drawSelf then
 * fetches the custom layer's picture, inverts the placement and hands it to a single shader pass.
 * If that layer, its picture or its size is missing, drawSelf returns false without drawing.
 * generateSourceTime works apart from this path and reads the layer parameter for itself.
 */
#include "Render/Effects/Geometric/SimpleTile.h"

#include <algorithm>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Effects/Geometric/EffectDrawSize.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Geometric_SimpleTileFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SimpleTile> Tile(SimpleTile::kMatchName);

// The smallest scale factor: 0 would make the placement singular.
constexpr float kMinScale = 0.01f;
// Tile modes 1 (repeat) and 2 (mirror), 0-based.
constexpr int kLastTileMode = 1;

// Keeps the sign, so a negative scale still flips the tile: 0 becomes 0.01 and -0.005 becomes
// -0.01.
float awayFromZero(float factor) {
    return factor >= 0.0f ? std::max(factor, kMinScale) : std::min(factor, -kMinScale);
}

}  // namespace

const ParameterTable<SimpleTile>& SimpleTile::Parameters() {
    using Row = ParameterTable<SimpleTile>::Row;
    using E = SimpleTile;
    static const ParameterTable<SimpleTile> table({
        Row::Layer(1, "Custom Layer", &E::mCustomLayer),
        Row::Point2D(2, "Anchor", &E::mAnchor, Vec2T<float>()),
        Row::Point2D(3, "Position", &E::mPosition, Vec2T<float>()),
        Row::Checkbox(4, "Constrain Scale", &E::mConstrainScale, true),
        Row::Percent(5, "Scale", &E::mScale, 100.0),
        Row::Percent(6, "Scale X", &E::mScaleX, 100.0),
        Row::Percent(7, "Scale Y", &E::mScaleY, 100.0),
        Row::Number(8, "Rotation", &E::mRotation, 0.0),
        Row::Scalar(ParameterKind::kMenu, 9, "Tile Mode", &E::mTileMode, 1, {}, {}),
    });
    return table;
}

AffineT<float> SimpleTile::Placement(const Vec2T<float>& anchor, const Vec2T<float>& position,
                                     Vec2T<float> scale, float degrees) {
    // Both axes are limited before the matrix is built, because drawSelf inverts it and a zero
    // scale has no inverse.
    scale = Vec2T<float>(awayFromZero(scale.x), awayFromZero(scale.y));
    AffineT<float> placement;
    placement.set(anchor, position, scale, degrees);
    return placement;
}

SimpleTile::SimpleTile(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Geometric_SimpleTileFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The loaded values are not copied; the copy gets its own from its streams in prepareForFrame,
// which must run before it draws.
SimpleTile::SimpleTile(const SimpleTile& other) : RenderEffect(other), mPass(other.mPass) {}

void SimpleTile::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
}

bool SimpleTile::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr || isSubEffect()) return false;
    // The tile is the custom layer's picture: without one there is nothing to draw.
    RenderLayer* custom = getLayerFromParam(mCustomLayer, layer->localTimeToParentTime(time));
    std::shared_ptr<GLTexture> picture = EffectLayerPicture(*this, mCustomLayer, time, input);
    if (custom == nullptr || !picture || picture->id == 0) return false;
    const Vec2i tileSize(custom->width(false), custom->height(false));
    if (tileSize.x <= 0 || tileSize.y <= 0) return false;
    // The stored mode is 0-based, while the warning and the shader count from 1. A stored 2 is
    // drawn as 1 and reported as mode 3 replaced by 2.
    const int mode = std::clamp(mTileMode, 0, kLastTileMode);
    if (mode != mTileMode) {
        mTileModeWarning.warn("ZE_Simple_Tile: Tile Mode %d is out of range; %d is used",
                              mTileMode + 1, mode + 1);
    }
    // With Constrain Scale on, Scale drives both axes and the separate X and Y values have no
    // effect.
    const Vec2T<float> scale =
        mConstrainScale ? Vec2T<float>(mScale, mScale) : Vec2T<float>(mScaleX, mScaleY);
    // The placement leads from tile to output, but the shader starts at an output pixel and needs
    // the tile position under it, hence the inverse.
    const AffineT<float> inverse = Placement(mAnchor, mPosition, scale, mRotation).getInverse();
    const Vec2i view = EffectDrawSize(*this);
    GLShader* shader = mPass.begin(layer, *picture, true, false, "source");
    if (shader == nullptr) return false;
    // Two rows of three, each ending in its translation; the fragment shader depends on this
    // order.
    const float affine[6] = {inverse.a, inverse.b, inverse.tx, inverse.c, inverse.d, inverse.ty};
    shader->setUniform2f("viewPort", static_cast<float>(view.x), static_cast<float>(view.y));
    shader->setUniform2f("sourceSize", static_cast<float>(tileSize.x),
                         static_cast<float>(tileSize.y));
    shader->setUniform1f("tileMode", static_cast<float>(mode + 1));
    shader->setUniform1fv("affine", affine, 6);
    mPass.draw();
    return true;
}

void SimpleTile::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

void SimpleTile::generateSourceTime(const TimeUnit& time,
                                    std::map<std::string, std::vector<double>>& sourceTimes,
                                    std::set<std::string>& visited) {
    std::string id;
    // Reads the id for the requested time into a local string, so the value loaded for the frame
    // being drawn in mCustomLayer stays untouched.
    KeyframeStream::LoadValueForTime(mParameters.stream(kCustomLayer),
                                     ZeSeconds2Milli(time.seconds()), id);
    EffectLayerSourceTime(*this, getLayerFromParam(id, time), time, sourceTimes, visited);
}

}  // namespace Tolvane::Core
