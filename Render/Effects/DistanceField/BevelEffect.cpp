/*
 * Shades a layer as a lit bevel in two stages: a height map is made from the picture by
 * BevelDistanceField, then one of several programs, chosen by the Map Type, lights it with two
 * lights. Parameters are loaded into members and adjusted in prepareForFrame, and drawSelf relies
 * on those adjusted values. The field is created on demand and dropped in unprepare. When the map
 * is another layer, generateSourceTime passes the time request on to it, so that its picture can
 * be had at draw time.
 */
#include "Render/Effects/DistanceField/BevelEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Effects/DistanceField/BevelDistanceField.h"
#include "Render/Effects/DistanceField/JumpFlood.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_DistanceField_BevelVertex_glsl[];
extern const char Render_Effects_DistanceField_BevelFragment_glsl[];

namespace Tolvane::Core {

namespace {

// Constructed during static initialisation, which ties the match name to this class.
RenderEffectRegistrar<BevelEffect> BevelEffectHelper(BevelEffect::kMatchName);

// One fragment text serves every map type: type 3 gets "#define BEVEL_MAP 3" in front and a key
// ending in "_3". The keys must differ, because the programs do.
EffectPass MakePass(int mapType) {
    return EffectPass(std::string(BevelEffect::kMatchName) + "_" + std::to_string(mapType),
                      "#define BEVEL_MAP " + std::to_string(mapType) + "\n" +
                          Render_Effects_DistanceField_BevelFragment_glsl,
                      EffectPassNaming::kB, Render_Effects_DistanceField_BevelVertex_glsl);
}

}  // namespace

const ParameterTable<BevelEffect>& BevelEffect::Parameters() {
    using Row = ParameterTable<BevelEffect>::Row;
    using B = BevelEffect;
    // Built on the first call and shared by all instances; rows name members by pointer, so each
    // load writes into the effect it is given. The leading numbers identify the parameters and
    // follow no order, so moving a row must not change its number.
    static const ParameterTable<BevelEffect> table({
        Row::Number(2, "Bevel Start", &B::mBevelStart, 0.0),
        Row::Number(3, "Bevel End", &B::mBevelEnd, 100.0),
        Row::Percent(4, "Bevel Height", &B::mBevelHeight, 100.0),
        Row::Number(5, "Gamma", &B::mGamma, 2.2, kMinGamma),
        Row::Number(6, "Smooth", &B::mSmooth, 0.0),
        Row::Percent(11, "Edge Clip", &B::mEdgeClip, 0.0),
        Row::Percent(12, "Edge Feather", &B::mEdgeFeather, 0.0),
        Row::Integer(15, "Map Type", &B::mMapType, kSolid, kSolid, kMapTypes),
        Row::Percent(20, "Metallic", &B::mMetallic, 100.0),
        Row::Percent(21, "Roughness", &B::mRoughness, 45.0),
        Row::Percent(22, "Ambient", &B::mAmbient, 55.0),
        Row::Layer(17, "Map Layer", &B::mMapLayer),
        Row::Percent(18, "Map Size", &B::mMapSize, 0.0),
        Row::Number(19, "Map Evolution", &B::mMapEvolution, 0.0),
        Row::Color(16, "Color", &B::mColor, ColorT<float>(155.0f, 155.0f, 155.0f, 1.0f)),
        Row::Integer(24, "Quality", &B::mQuality, 0),
        Row::Menu(38, "L1 Type", &B::mLightType1, 1, 2),
        Row::Point2D(26, "L1 Position", &B::mLightPosition1, Vec2T<float>(10.0f, 0.0f)),
        Row::Point2D(39, "L1 Target", &B::mLightTarget1, Vec2T<float>(50.0f, 50.0f)),
        Row::Percent(27, "L1 Height", &B::mLightHeight1, 36.0),
        Row::Color(28, "L1 Color", &B::mLightColor1, ColorT<float>(83.0f, 66.0f, 49.0f, 1.0f)),
        Row::Percent(29, "L1 Intensity", &B::mLightIntensity1, 100.0),
        Row::Menu(40, "L2 Type", &B::mLightType2, 1, 2),
        Row::Point2D(32, "L2 Position", &B::mLightPosition2, Vec2T<float>(90.0f, 100.0f)),
        Row::Point2D(41, "L2 Target", &B::mLightTarget2, Vec2T<float>(50.0f, 50.0f)),
        Row::Percent(33, "L2 Height", &B::mLightHeight2, 80.0),
        Row::Color(34, "L2 Color", &B::mLightColor2, ColorT<float>(10.0f, 30.0f, 80.0f, 1.0f)),
        Row::Percent(35, "L2 Intensity", &B::mLightIntensity2, 100.0),
    });
    return table;
}

BevelEffect::BevelEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPasses{MakePass(1), MakePass(2), MakePass(3), MakePass(4), MakePass(5)} {
    Parameters().create(*mStreamGroup, mParameters);
    for (const EffectPass& pass : mPasses) pass.registerProgram(layer);
}

// The field is not copied; the new effect makes its own when it first prepares or draws.
BevelEffect::BevelEffect(const BevelEffect& other)
    : RenderEffect(other),
      mPasses{other.mPasses[0], other.mPasses[1], other.mPasses[2], other.mPasses[3],
              other.mPasses[4]} {}

BevelEffect::~BevelEffect() = default;

void BevelEffect::prepareForFrame(const TimeUnit& time) {
    // Loading overwrites the members each time, so the changes made in place below, such as the
    // scaling of mSmooth, do not pile up from frame to frame.
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The field and its blur are built from these sizes.
    mBevelStart = EffectHeldSize(mBevelStart, mSizeWarning, kMatchName, "Bevel Start");
    mBevelEnd = EffectHeldSize(mBevelEnd, mSizeWarning, kMatchName, "Bevel End");
    mSmooth = EffectHeldSize(mSmooth, mSizeWarning, kMatchName, "Smooth");
    // Start and End may be given in either order: 80 and 20 become 20 and 80.
    const float start = std::min(mBevelStart, mBevelEnd);
    const float end = std::max(mBevelStart, mBevelEnd);
    mBevelStart = start;
    // drawSelf divides by mBevelEnd, hence the lower bound.
    mBevelEnd = std::max(end, kMinEndDistance);
    // Only the blur size is scaled to the tree's resolution here; Start and End stay as loaded.
    if (mParent != nullptr) mSmooth *= mParent->resolutionRatio();
    if (!mField) mField = std::make_unique<BevelDistanceField>(mParent);
    RenderPass::prepareForFrame(time);
}

// Only the map layer matters here, yet the load refills every parameter member with unadjusted
// values. prepareForFrame has to run again before the next draw.
void BevelEffect::generateSourceTime(const TimeUnit& time,
                                     std::map<std::string, std::vector<double>>& sourceTimes,
                                     std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    if (mMapType != kLayer || mMapLayer.empty()) return;
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(mMapLayer, time));
    // The effect's own layer is passed over, so a layer chosen as its own map does not send the
    // request back to itself.
    if (layer != nullptr && layer->hasContent() && layer->layerID() != own->layerID()) {
        layer->generateSourceTime(time, sourceTimes, visited);
    }
}

// Moves a point from the layer's coordinates into those of the extended picture: (10, 0) with an
// offset of (20, 20) becomes (30, 20). Without a parent layer the point stays as it is.
Vec2T<float> BevelEffect::transitionPosition(const Vec2T<float>& p) const {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return p;
    const Vec2T<float>& offset = layer->layerSizeExtendData().offset;
    return Vec2T<float>(p.x + offset.x, p.y + offset.y);
}

bool BevelEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    if (!JumpFlood::Available(mParent)) {
        // The flag holds the message to one line, as the same check fails again on every frame.
        if (!mUnsupportedLogged) {
            ZELogError("%s needs half-float textures OpenGL ES 3 draws into; the layer passes",
                       kMatchName);
        }
        mUnsupportedLogged = true;
        return false;
    }
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    // Covers a draw that follows unprepare without another prepareForFrame.
    if (!mField) mField = std::make_unique<BevelDistanceField>(mParent);

    std::shared_ptr<GLTexture> colorMap;
    // Other map types, and a layer that yields no picture, leave colorMap null, and the
    // transparent texture is bound instead.
    if (mMapType == kLayer && !mMapLayer.empty()) {
        colorMap = EffectLayerPicture(*this, mMapLayer, time, input);
    }

    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    Vec2T<float> size(static_cast<float>(width(false)), static_cast<float>(height(false)));
    // The extended size is used when both its sides are positive, matching the offset that
    // transitionPosition adds to the lights. A sub-effect keeps its own width and height.
    if (layer != nullptr && !isSubEffect()) {
        const LayerSizeExtendData& data = layer->layerSizeExtendData();
        if (data.size.x > 0 && data.size.y > 0) {
            size = Vec2T<float>(static_cast<float>(data.size.x), static_cast<float>(data.size.y));
        }
    }
    if (size.x <= 0.0f || size.y <= 0.0f) return false;
    const int downsample = JumpFlood::ClampDownsample(mQuality);
    // The end distance is rounded up, 12.3 to 13, so that the flood reaches all of it; the
    // saturating cast keeps a huge value within int.
    const int iterations =
        JumpFlood::CalculateJFAIteration(SaturatingCast<int>(std::ceil(mBevelEnd)), downsample);
    // The field takes derived values. Gamma 2.2 becomes the exponent 0.4545; Start 20 with End 80
    // gives a start clip of 0.25; a member value of 0.5 gives an edge clip of 80 / 100 * 0.5 = 0.4
    // and an edge feather of 0.5 * 0.2 = 0.1.
    if (!mField->draw(input, size, downsample, iterations, mBevelEnd, mSmooth, 1.0f / mGamma,
                      mBevelStart / mBevelEnd, mBevelEnd / 100.0f * mEdgeClip,
                      mEdgeFeather * 0.2f)) {
        return false;
    }
    // Only the texture's id is passed on, so the local colorMap must outlive this call to keep the
    // picture alive.
    return drawBevel(mField->readTexture(),
                     colorMap ? colorMap->id : settings->mTransparentTexture.id,
                     colorMap && colorMap->upsideDown, size);
}

bool BevelEffect::drawBevel(const std::shared_ptr<GLTexture>& heightMap, GLuint colorMap,
                            bool colorMapFlipped, const Vec2T<float>& viewSize) {
    // The program of this frame's Map Type: a change of type changes the program at once.
    EffectPass& pass = mPasses[std::clamp(mMapType, 1, kMapTypes) - 1];
    GLShader* shader = pass.begin(mParent, *heightMap, true, false, "heightMap");
    if (shader == nullptr) return false;
    // The height map occupies unit 0 through begin, so the colour map goes to unit 1.
    pass.bindTexture("colorMap", colorMap, 1);
    // A map stored upside down is signalled by -1; the transparent texture counts as upright.
    shader->setUniform1f("flip", colorMapFlipped ? -1.0f : 1.0f);
    const float w = viewSize.x;
    const float h = viewSize.y;
    // Lights and targets are shifted by the layer's offset first and divided by the view size
    // afterwards: x = 50 with an offset of 10 in a width of 200 gives 0.3. drawSelf has already
    // refused sizes of zero or less.
    const Vec2T<float> p1 = transitionPosition(mLightPosition1);
    const Vec2T<float> t1 = transitionPosition(mLightTarget1);
    const Vec2T<float> p2 = transitionPosition(mLightPosition2);
    const Vec2T<float> t2 = transitionPosition(mLightTarget2);
    shader->setUniform1f("lt1", static_cast<float>(mLightType1));
    // The height enters as negative z while the targets lie at z = 0, so a positive height puts
    // the light on the negative side of the picture's plane.
    shader->setUniform3f("lp1", p1.x / w, p1.y / h, -mLightHeight1);
    shader->setUniform3f("ltarget1", t1.x / w, t1.y / h, 0.0f);
    shader->setUniform4f("specColor1", mLightColor1);
    shader->setUniform1f("specStrength1", mLightIntensity1);
    shader->setUniform1f("lt2", static_cast<float>(mLightType2));
    shader->setUniform3f("lp2", p2.x / w, p2.y / h, -mLightHeight2);
    shader->setUniform3f("ltarget2", t2.x / w, t2.y / h, 0.0f);
    shader->setUniform4f("specColor2", mLightColor2);
    shader->setUniform1f("specStrength2", mLightIntensity2);
    shader->setUniform4f("solidColor", mColor);
    shader->setUniform1f("ambientStrength", mAmbient);
    shader->setUniform1f("mapSize", mMapSize);
    // Scaled down by ten: an evolution of 25 reaches the program as 2.5.
    shader->setUniform1f("mapEvolution", mMapEvolution * 0.1f);
    shader->setUniform1f("roughness", mRoughness);
    shader->setUniform1f("metallic", mMetallic);
    shader->setUniform2f("viewSize", w, h);
    shader->setUniform1f("bevelHeight", mBevelHeight);
    // No parameter drives this uniform; it is fixed at zero.
    shader->setUniform1f("darkenStrength", 0.0f);
    pass.draw();
    return true;
}

void BevelEffect::unprepare() {
    // Every pass is released, not just the current one, since the Map Type may have changed
    // between frames and left several programs cached.
    for (EffectPass& pass : mPasses) pass.release();
    // Destroying the field frees its texture pair and cached programs; the next prepare or draw
    // builds a new one.
    mField.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
