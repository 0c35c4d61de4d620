/*
 * Blurs a layer with a lens-shaped kernel whose strength can vary by a blur map. prepareForFrame
 * loads the parameters and creates the two helpers; drawSelf then has mScan turn the input into
 * sums, obtains a map by drawing one with mMap or taking another layer's picture, and combines
 * input, sums and map in mPass. The scan has to come first, because the final pass takes its step,
 * block size, scan size and texture from it. generateSourceTime runs apart from drawing and asks
 * the map layer for the source times it needs.
 */
#include "Render/Effects/Blur/CameraBlur.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Blur_CameraBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<CameraBlur> CameraBlurHelper(CameraBlur::kMatchName);

// The shape that the warning in drawSelf calls a hexagon; it equals the table's default for Lens
// Shape.
constexpr int32_t kDefaultShape = 2;

}  // namespace

const ParameterTable<CameraBlur>& CameraBlur::Parameters() {
    using Row = ParameterTable<CameraBlur>::Row;
    static const ParameterTable<CameraBlur> table({
        Row::Integer(1, "Lens Shape", &CameraBlur::mLensShape, 2),
        Row::Integer(2, "Blur Strength", &CameraBlur::mBlurStrength, 20),
        Row::Point2D(10, "Center", &CameraBlur::mCenter, Vec2T<float>(50.0f, 50.0f)),
        Row::Percent(12, "Scale Y", &CameraBlur::mScaleY, 100.0),
        Row::Percent(11, "Scale X", &CameraBlur::mScaleX, 100.0),
        Row::Number(13, "Rotation", &CameraBlur::mRotation, 0.0),
        Row::Percent(14, "Blur Focal Distance", &CameraBlur::mFocalDistance, 0.0),
        Row::Checkbox(15, "Invert", &CameraBlur::mInvert, false),
        Row::Integer(3, "Quality", &CameraBlur::mQuality, 3),
        Row::Layer(8, "Custom Layer ", &CameraBlur::mCustomLayer),
        Row::Integer(7, "Type", &CameraBlur::mType, 1),
        Row::Checkbox(6, "Show", &CameraBlur::mShow, false),
        Row::Number(9, "Feather", &CameraBlur::mFeather, 250.0),
    });
    return table;
}

CameraBlur::CameraBlur(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Blur_CameraBlurFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Common_EffectVertexPlainB_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The helpers are not shared with the original: the copy creates its own on its first
// prepareForFrame or drawSelf, for its own mParent.
CameraBlur::CameraBlur(const CameraBlur& other) : RenderEffect(other), mPass(other.mPass) {}

CameraBlur::~CameraBlur() = default;

void CameraBlur::generateSourceTime(const TimeUnit& time,
                                    std::map<std::string, std::vector<double>>& sourceTimes,
                                    std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    // The incoming time is the parent's, while the parameter streams are read in the layer's local
    // time. This load overwrites the same members as the one in prepareForFrame, so a draw needs
    // prepareForFrame to run after it.
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    if (mType != CameraBlurMapRender::kCustomLayer || mCustomLayer.empty()) return;
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(mCustomLayer, time));
    // The id test keeps a layer that names itself as its map from being asked for its source times
    // through its own effect. The map layer receives the unconverted parent time.
    if (layer != nullptr && layer->hasContent() && layer->layerID() != own->layerID()) {
        layer->generateSourceTime(time, sourceTimes, visited);
    }
}

void CameraBlur::prepareForFrame(const TimeUnit& time) {
    if (!mScan) mScan = std::make_unique<CameraBlurJumpFoldBlur>(mParent);
    if (!mMap) mMap = std::make_unique<CameraBlurMapRender>(mParent);
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool CameraBlur::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (!settings->halfFloatRenderable()) {
        if (!mUnsupportedLogged) {
            ZELogError("%s needs half-float textures OpenGL ES 3 draws into; the layer passes",
                       kMatchName);
        }
        mUnsupportedLogged = true;
        return false;
    }
    // Covers a draw without a prepareForFrame since construction or since unprepare reset the
    // helpers; both are dereferenced below.
    if (!mScan) mScan = std::make_unique<CameraBlurJumpFoldBlur>(mParent);
    if (!mMap) mMap = std::make_unique<CameraBlurMapRender>(mParent);
    int32_t type = mType;
    int32_t shape = mLensShape;
    if (type < CameraBlurMapRender::kFlat || type > CameraBlurMapRender::kCustomLayer ||
        shape < 1 || shape > 3) {
        if (!mValueLogged) {
            ZELogWarn("%s: Type %d or Lens Shape %d unknown; no map and a hexagon are used",
                      kMatchName, type, shape);
        }
        mValueLogged = true;
        // Type and shape are corrected separately, so a bad shape keeps a valid map type. The
        // corrections stay in the locals; the members keep the loaded values.
        if (type < CameraBlurMapRender::kFlat || type > CameraBlurMapRender::kCustomLayer) {
            type = CameraBlurMapRender::kFlat;
        }
        if (shape < 1 || shape > 3) shape = kDefaultShape;
    }

    const Vec2i size = EffectScaledWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    const Vec2T<float> sizeF(static_cast<float>(size.x), static_cast<float>(size.y));
    const float ratio = mParent->resolutionRatio();
    Vec2T<float> offset(0.0f, 0.0f);
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        offset = layer->layerSizeExtendData().offset;
    }
    // Centre and feather are lengths in layer pixels and shrink with the render resolution; scale
    // and rotation have no length in them and pass unchanged.
    mMap->center = Vec2T<float>((mCenter.x + offset.x) * ratio, (mCenter.y + offset.y) * ratio);
    mMap->feather = mFeather * ratio;
    mMap->scale = Vec2T<float>(mScaleX, mScaleY);
    mMap->rotation = mRotation;
    mMap->invert = mInvert;
    // The largest radius in pixels: the blur scale is |1 - focal distance| without a map, and
    // at most the larger of |focal distance| and |1 - focal distance| with one (map weights run
    // from 0 to 1).
    const float blurAmount = static_cast<float>(mParent->convertByResolutionRatio(mBlurStrength));
    // With a blur amount of 20 and focal distance 0.8, no map gives 0.2 and a radius of 4, while a
    // map can reach 0.8 and a radius of 16. Too small a bound here would leave the scan short of
    // what the final pass may reach.
    const float largestScale =
        type == CameraBlurMapRender::kFlat
            ? std::abs(1.0f - mFocalDistance)
            : std::max(std::abs(mFocalDistance), std::abs(1.0f - mFocalDistance));
    // The scan and the map are finished before mPass.begin, so that their own drawing does not
    // fall between begin and draw.
    if (!mScan->draw(input, sizeF, blurAmount * largestScale, mQuality)) return false;

    std::shared_ptr<GLTexture> map;
    if (type == CameraBlurMapRender::kCustomLayer) {
        map = EffectLayerPicture(*this, mCustomLayer, time, input);
        // A layer that is missing or shows nothing maps to nothing: the transparent picture.
        if (!map) map = std::make_shared<GLTexture>(settings->mTransparentTexture);
    } else if (type != CameraBlurMapRender::kFlat) {
        // The remaining types are drawn by mMap at the working size. The shared pointer lives to
        // the end of drawSelf, which keeps the texture held through mPass.draw.
        map = EffectTempTexture(mParent, size.x, size.y);
        if (!map || !WithTempTarget(mParent, map, [&] { return mMap->draw(sizeF, type); })) {
            return false;
        }
    }

    GLShader* shader = mPass.begin(mParent, *input, true, false, "t0");
    if (shader == nullptr) return false;
    // When this is 0 no map exists, and blurMap and blurMapFlip below are left unset.
    shader->setUniform1f("enableBlurMap", type == CameraBlurMapRender::kFlat ? 0.0f : 1.0f);
    shader->setUniform1f("invertValue", mInvert ? 1.0f : 0.0f);
    shader->setUniform1f("showBlurMap", mShow ? 1.0f : 0.0f);
    shader->setUniform1f("blurAmount", blurAmount);
    shader->setUniform1i("shape", shape);
    shader->setUniform1f("focalDistance", mFocalDistance);
    shader->setUniform1f("JDStep", static_cast<float>(mScan->step()));
    shader->setUniform1f("blockSize", static_cast<float>(mScan->blockSize()));
    shader->setUniform2f("viewSize", sizeF.x, sizeF.y);
    shader->setUniform2f("jfMapSize", static_cast<float>(mScan->scanSize().x),
                         static_cast<float>(mScan->scanSize().y));
    // The sums take unit 1 and the map unit 2. The unit given to UnfilteredReads below must match
    // the one used for the sums here.
    mPass.bindTexture("t1", mScan->readTexture()->id, 1);
    if (map) {
        mPass.bindTexture("blurMap", map->id, 2);
        // Tells the shader the map's vertical direction, since a layer's picture may be stored
        // upside down.
        shader->setUniform1f("blurMapFlip", map->upsideDown ? -1.0f : 1.0f);
    }
    // The sums are read at texel centres and mixed in the shader.
    UnfilteredReads unfiltered;
    unfiltered.add(1, mScan->readTexture()->id);
    mPass.draw();
    return true;
}

void CameraBlur::unprepare() {
    mPass.release();
    // Dropping the helpers is fine between frames: prepareForFrame and drawSelf both create them
    // again when they are null.
    mScan.reset();
    mMap.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
