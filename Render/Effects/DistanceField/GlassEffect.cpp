/*
 * Draws a picture as if seen through acrylic, frosted or refracting glass, picking one of four
 * shader programs from the loaded parameters. prepareForFrame() loads the parameter values into
 * members and drawSelf() reads them without loading, so the loading has to come first in a frame.
 * For the blurred acrylic look, drawSelf() first has drawBlurTexture() fill a small scratch
 * texture, which the main pass samples next to the input and an optional picture of another layer.
 * The scratch textures and the colour ramp are made on first need, kept between frames and given
 * up in unprepare(); the next draw makes them again.
 */
#include "Render/Effects/DistanceField/GlassEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Common/GaussianBlurRender.h"
#include "Render/Effects/Common/ResizeEffect.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_DistanceField_GlassCommon_glsl[];
extern const char Render_Effects_DistanceField_GlassAcrylicFragment_glsl[];
extern const char Render_Effects_DistanceField_GlassFrostedFragment_glsl[];
extern const char Render_Effects_DistanceField_GlassRefractionFragment_glsl[];

namespace Tolvane::Core {

namespace {

// Nothing refers to this object by name; constructing it during static initialization is its whole
// use, so it has to stay although it looks idle.
RenderEffectRegistrar<GlassEffect> GlassEffectHelper(GlassEffect::kMatchName);

// Pi / 180, the factor from degrees to radians: 90 degrees become about 1.5708.
constexpr float kDegrees = 0.017453292f;
// The fewest cells per row or column of the frosted look (each cell is the size over this).
constexpr int kMinCells = 1;

// The defines come first because the preprocessor must have seen them before it reaches the common
// code and the fragment that test them. The first operand is made a std::string since two plain
// char pointers cannot be added.
std::string Program(const char* defines, const char* fragment) {
    return std::string(defines) + Render_Effects_DistanceField_GlassCommon_glsl + fragment;
}

// The suffix gives each pass a name of its own, such as ZE_Glass_Noise, even though the acrylic
// and noise passes share one fragment source and differ only in a define.
EffectPass MakePass(const std::string& suffix, const std::string& fragment) {
    return EffectPass(std::string(GlassEffect::kMatchName) + suffix, fragment, EffectPassNaming::kB,
                      Render_Effects_Common_EffectVertexPlainB_glsl);
}

}  // namespace

// Handed to the ramp texture as it lies in memory: two rows of 20 texels with 3 bytes each. A row
// is 60 bytes, a multiple of 4, which fits GL's default unpack alignment without padding; keep
// that in mind when changing kRampWidth.
const uint8_t GlassEffect::kColorRamps[2][kRampWidth][3] = {
    {{84, 125, 128}, {69, 84, 122},  {189, 196, 207}, {207, 148, 54}, {94, 112, 33},
     {0, 46, 184},   {69, 189, 150}, {222, 171, 41},  {227, 31, 110}, {28, 33, 204},
     {0, 153, 71},   {140, 173, 38}, {255, 61, 158},  {135, 38, 150}, {0, 122, 54},
     {46, 158, 97},  {204, 94, 150}, {196, 59, 99},   {69, 97, 82},   {26, 135, 128}},
    {{69, 84, 122},  {189, 196, 207}, {207, 148, 54}, {94, 112, 33},  {0, 46, 184},
     {69, 189, 150}, {222, 171, 41},  {227, 31, 110}, {28, 33, 204},  {0, 153, 71},
     {140, 173, 38}, {255, 61, 158},  {135, 38, 150}, {0, 122, 54},   {46, 158, 97},
     {204, 94, 150}, {196, 59, 99},   {69, 97, 82},   {26, 135, 128}, {84, 125, 128}},
};

// The radius applies to the already reduced copy, so the reach in the full picture is roughly
// radius times factor: 100, 80, 40 and 12 pixels. A higher index therefore means a weaker blur.
const GlassEffect::BlurStep GlassEffect::kBlurSteps[kGrainOnly] = {
    {20.0f, 5}, {20.0f, 4}, {10.0f, 4}, {4.0f, 3}};

const ParameterTable<GlassEffect>& GlassEffect::Parameters() {
    using Row = ParameterTable<GlassEffect>::Row;
    using G = GlassEffect;
    // Built once, on the first call, and shared by all instances. Defaults are in the units of the
    // user interface, not of the members: a percentage of 50.0 stands for 0.5 in its member, and
    // menu choice 1 for a loaded 0.
    static const ParameterTable<GlassEffect> table({
        Row::Menu(2, "Glass Type", &G::mGlassType, 1, 3),
        Row::Layer(3, "Glass Map", &G::mGlassMap),
        Row::Menu(4, "Blur Strength", &G::mBlurStrength, 1, kGrainOnly + 1),
        Row::Percent(5, "Luma Tint", &G::mLumaTint, 50.0),
        Row::Percent(7, "Noise Opacity", &G::mNoiseOpacity, 50.0),
        Row::Percent(6, "Refraction Strength", &G::mRefraction, 50.0),
        Row::Integer(9, "Columns", &G::mColumns, 100, kMinCells),
        Row::Integer(10, "Rows", &G::mRows, 100, kMinCells),
        Row::Percent(11, "Offset X", &G::mOffsetX, 0.0),
        Row::Percent(12, "Offset Y", &G::mOffsetY, 0.0),
        Row::Number(13, "Rotation", &G::mRotation, 0.0),
        Row::Percent(14, "Blur", &G::mBlur, 100.0),
        Row::Percent(15, "Position Random X", &G::mRandomX, 0.0),
        Row::Percent(16, "Position Random Y", &G::mRandomY, 0.0),
        Row::Integer(17, "Position Random Seed", &G::mPatternSeed, 0),
        Row::Integer(18, "Position Random Seed", &G::mColorSeed, 0),
        Row::Number(20, "3D Size", &G::m3DSize, 100.0),
        Row::Percent(21, "Offset Strength", &G::mOffsetStrength, 0.0),
        Row::Percent(22, "Displacement", &G::mDisplacement, 0.0),
        Row::Number(23, "Displacement Evolution", &G::mDisplacementEvolution, 0.0),
        Row::Integer(24, "Displacement Seed", &G::mDisplacementSeed, 0),
        Row::Percent(25, "Chromatic Aberration", &G::mChromaticAberration, 0.0),
        Row::Menu(26, "Reflection Type", &G::mReflectionType, 1, 2),
        Row::Color(28, "Reflection Color", &G::mReflectionColor,
                   ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Layer(27, "Reflection Layer", &G::mReflectionLayer),
        Row::Percent(29, "Reflection Strength", &G::mReflectionStrength, 50.0),
        Row::Percent(30, "Oil Ramp Strength", &G::mOilStrength, 50.0),
        Row::Number(31, "Oil Ramp Evolution", &G::mOilEvolution, 0.0),
        Row::Number(33, "Translate X", &G::mTranslateX, 0.0),
        Row::Number(34, "Translate Y", &G::mTranslateY, 0.0),
        Row::Number(35, "Translate Z", &G::mTranslateZ, 500.0),
        Row::Number(36, "Rotate X", &G::mRotateX, 0.0),
        Row::Number(37, "Rotate Y", &G::mRotateY, 0.0),
        Row::Number(38, "Rotate Z", &G::mRotateZ, 0.0),
        Row::Number(41, "Sphere Mix", &G::mSphereMix, 2.0),
        Row::Checkbox(42, "No Background", &G::mNoBackground, false),
    });
    return table;
}

GlassEffect::GlassEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mAcrylic(MakePass("_Acrylic",
                        Program("", Render_Effects_DistanceField_GlassAcrylicFragment_glsl))),
      mNoise(MakePass("_Noise", Program("#define GLASS_NOISE\n",
                                        Render_Effects_DistanceField_GlassAcrylicFragment_glsl))),
      mFrosted(MakePass("_Frosted",
                        Program("", Render_Effects_DistanceField_GlassFrostedFragment_glsl))),
      mRefractionPass(MakePass(
          "_Refraction", Program("", Render_Effects_DistanceField_GlassRefractionFragment_glsl))),
      mResize(std::make_unique<ResizeEffect>(layer)) {
    Parameters().create(*mStreamGroup, mParameters);
    registerPrograms(layer);
}

// The ramp, scratch textures and blur renderer are not taken over: each instance deletes its own
// mRamp, so a shared id would be deleted twice. The loaded parameter members start at their
// defaults too, until the copy loads them itself.
GlassEffect::GlassEffect(const GlassEffect& other)
    : RenderEffect(other),
      mAcrylic(other.mAcrylic),
      mNoise(other.mNoise),
      mFrosted(other.mFrosted),
      mRefractionPass(other.mRefractionPass),
      mResize(std::make_unique<ResizeEffect>(other.mParent)) {}

// mRamp is a plain handle that has to be deleted by hand, unlike the shared scratch textures.
// After unprepare() it is an empty handle, so the same texture is not deleted a second time.
GlassEffect::~GlassEffect() {
    deleteMipMap();
    DeleteTexture(mRamp);
}

// unprepare() walks the same four passes; a new pass has to be added to both lists.
void GlassEffect::registerPrograms(const RenderLayer* layer) const {
    for (const EffectPass* pass : {&mAcrylic, &mNoise, &mFrosted, &mRefractionPass}) {
        pass->registerProgram(layer);
    }
}

// Both textures go together, so a null mSmall tells drawBlurTexture() that the pair has to be made
// again.
void GlassEffect::deleteMipMap() {
    mSmall.reset();
    mSmallTemp.reset();
}

// Refraction names a layer only when the second reflection choice (loaded value 1) is set; with a
// plain reflection colour the result is empty. generateSourceTime() and drawSelf() both ask here,
// so they agree on which layer is needed.
std::string GlassEffect::mapLayerId() const {
    if (mGlassType == kRefraction) return mReflectionType == 1 ? mReflectionLayer : std::string();
    return mGlassMap;
}

void GlassEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

void GlassEffect::generateSourceTime(const TimeUnit& time,
                                     std::map<std::string, std::vector<double>>& sourceTimes,
                                     std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    // mapLayerId() depends on loaded members, so they are loaded here for the layer's local time
    // instead of relying on an earlier prepareForFrame().
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    const std::string id = mapLayerId();
    if (id.empty()) return;
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(id, time));
    // An effect may name its own layer as the map; without the id comparison this call would lead
    // straight back into the same layer.
    if (layer != nullptr && layer->hasContent() && layer->layerID() != own->layerID()) {
        layer->generateSourceTime(time, sourceTimes, visited);
    }
}

// Takes the size twice: in layer pixels and scaled by the resolution ratio. Textures follow the
// scaled one, the blur is told the unscaled one. For 1920 x 1080 at ratio 0.5 and factor 5, the
// textures are 192 x 108 and the draw size is 384 x 216.
bool GlassEffect::drawBlurTexture(const std::shared_ptr<GLTexture>& input, const Vec2i& size,
                                  const Vec2i& converted) {
    const BlurStep& step = kBlurSteps[std::clamp(mBlurStrength, 0, kGrainOnly - 1)];
    const Vec2i small(size.x / step.factor, size.y / step.factor);
    // Integer division gives 0 for a side shorter than the factor, such as 3 / 5, so each side is
    // kept at 1 or more.
    const Vec2i smallConverted(std::max(converted.x / step.factor, 1),
                               std::max(converted.y / step.factor, 1));
    if (!mSmall || mSmall->width != smallConverted.x || mSmall->height != smallConverted.y) {
        deleteMipMap();
        mSmall = EffectTempTexture(mParent, smallConverted.x, smallConverted.y);
        mSmallTemp = EffectTempTexture(mParent, smallConverted.x, smallConverted.y);
        // A half-made pair is dropped as a whole; otherwise the next call would find a fitting
        // mSmall and go on without its partner.
        if (!mSmall || !mSmallTemp) {
            deleteMipMap();
            return false;
        }
    }
    const Vec2i drawSize(std::max(small.x, 1), std::max(small.y, 1));
    return WithTempTarget(mParent, mSmall, [&] {
        // mSmall is the target here and then also the blur's input: the reduced picture is written
        // first and blurred in place, with mSmallTemp as the intermediate.
        if (!mResize->draw(smallConverted, input)) return false;
        if (!mBlurRender) mBlurRender = std::make_unique<GaussianBlurRender>(false);
        // Scaling the radius by the resolution ratio keeps the blur equally wide relative to the
        // picture when rendering at reduced resolution.
        mBlurRender->setBlurScale(step.radius * mParent->resolutionRatio());
        mBlurRender->setTempTexture(mSmallTemp);
        const bool blurred = mBlurRender->draw(mParent, drawSize, mSmall, 0.0f);
        // Cleared whether or not the blur succeeded, so the renderer does not hold on to a texture
        // that deleteMipMap() gives up.
        mBlurRender->setTempTexture(nullptr);
        return blurred;
    });
}

bool GlassEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    Vec2i size(width(false), height(false));
    if (layer != nullptr && !isSubEffect()) {
        // A top-level effect takes the layer's extended size when both sides are positive; a
        // sub-effect keeps its own width and height.
        const LayerSizeExtendData& data = layer->layerSizeExtendData();
        if (data.size.x > 0 && data.size.y > 0) size = data.size;
    }
    const Vec2i converted(mParent->convertByResolutionRatio(size.x),
                          mParent->convertByResolutionRatio(size.y));
    // A small layer can round to 0 after scaling even though its own size is positive. This check
    // also keeps the divisions by w and h below away from zero.
    if (size.x <= 0 || size.y <= 0 || converted.x <= 0 || converted.y <= 0) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;

    // The blur is drawn while choosing, before pass->begin(), because it uses programs and a
    // target of its own. Blur Strength counts only for the acrylic type: 0..3 blur, 4 takes the
    // noise program and needs no scratch texture.
    EffectPass* pass = &mAcrylic;
    if (mGlassType == kRefraction) {
        pass = &mRefractionPass;
        // GL never hands out texture name 0, so id 0 means not made yet.
        if (mRamp.id == 0) mRamp = CreateTexture(kRampWidth, 2, false, kColorRamps);
    } else if (mGlassType == kFrosted) {
        pass = &mFrosted;
    } else if (mBlurStrength >= kGrainOnly) {
        pass = &mNoise;
    } else if (!drawBlurTexture(input, size, converted)) {
        return false;
    }

    // The map (or reflected) picture; the tree's transparent texture when there is none.
    const std::string mapId = mapLayerId();
    std::shared_ptr<GLTexture> mapPicture;
    if (!mapId.empty()) mapPicture = EffectLayerPicture(*this, mapId, time, input);
    const GLuint mapTexture = mapPicture ? mapPicture->id : settings->mTransparentTexture.id;
    const float mapFlip = mapPicture && mapPicture->upsideDown ? -1.0f : 1.0f;

    GLShader* shader = pass->begin(mParent, *input, true, false, "t0");
    if (shader == nullptr) return false;
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    shader->setUniform2f("viewSize", w, h);
    shader->setUniform2f("viewSizeFactor", 1.0f / w, 1.0f / h);
    shader->setUniform1f("noiseOpacity", mNoiseOpacity);
    shader->setUniform1f("lumaTint", mLumaTint);
    shader->setUniform1f("refraction", mRefraction);
    shader->setUniform1f("t_flip", input->upsideDown ? -1.0f : 1.0f);
    // Depends on the id, not on whether a picture was found. A map that is set but yields no
    // picture counts as present and samples the transparent texture, so it shows no glass, while
    // an empty id means no map at all.
    shader->setUniform1f("hasMap", mapId.empty() ? 0.0f : 1.0f);
    shader->setUniform1f("map_flip", mapFlip);
    pass->bindTexture("map", mapTexture, 1);
    // Compares the pass rather than the glass type: the noise look is acrylic as well, but mSmall
    // may be null there.
    if (pass == &mAcrylic) pass->bindTexture("blur", mSmall->id, 2);
    if (mGlassType == kRefraction) {
        pass->bindTexture("rampMap", mRamp.id, 3);
        shader->setUniform1f("disSeed", static_cast<float>(mDisplacementSeed));
        shader->setUniform1f("offsetStrength", mOffsetStrength);
        shader->setUniform1f("disStrength", mDisplacement);
        shader->setUniform1f("caStrength", mChromaticAberration);
        shader->setUniform1f("relStrength", mReflectionStrength);
        shader->setUniform1f("oilStrength", mOilStrength);
        shader->setUniform1f("disEvolution", mDisplacementEvolution * kDegrees);
        shader->setUniform1f("relType", static_cast<float>(mReflectionType));
        shader->setUniform4f("relColor", mReflectionColor);
        shader->setUniform1f("oilEvolution", mOilEvolution * 0.1f);
        // Rotation x, then y, then z, from half angles.
        const float hx = mRotateX * kDegrees * 0.5f;
        const float hy = mRotateY * kDegrees * 0.5f;
        const float hz = mRotateZ * kDegrees * 0.5f;
        const float s1 = std::sin(hx), c1 = std::cos(hx);
        const float s2 = std::sin(hy), c2 = std::cos(hy);
        const float s3 = std::sin(hz), c3 = std::cos(hz);
        // The product of the three single-axis quaternions, in the order x, y, z, w. With only
        // Rotate X at 90 degrees, s1 and c1 are about 0.7071 and the result is (0.7071, 0, 0,
        // 0.7071).
        const QuaternionT<float> rotation(s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3,
                                          c1 * c2 * s3 + s1 * s2 * c3, c1 * c2 * c3 - s1 * s2 * s3);
        // Offsets in X and Y are measured in fifths of the layer's size: on a layer 1000 wide, a
        // Translate X of 200 moves by 1 unit. Z has a fixed scale, so its default of 500 gives 5.
        Mat4T<float> model;
        model.compose(
            Vec3T<float>(mTranslateX / (0.2f * w), mTranslateY / (0.2f * h), mTranslateZ / 100.0f),
            rotation, Vec3T<float>(1.0f, 1.0f, 1.0f));
        // mTransform is also what objectTransform() returns, so it keeps its value while another
        // glass type is drawn.
        if (!model.getInverse(mTransform)) mTransform = Mat4T<float>();
        shader->setUniformMatrix4f("transform", mTransform);
        // One pixel of the longer side. At 1000 pixels this is 0.001, and the default 3D Size of
        // 100 gives a shapeSize of 1.
        const float epsilon = 1.0f / std::max(w, h);
        shader->setUniform1f("epsilon", epsilon);
        shader->setUniform1f("shapeSize", epsilon * m3DSize * 10.0f);
        shader->setUniform1f("mixStrength", mSphereMix);
        shader->setUniform1f("bgOpacity", mNoBackground ? 0.0f : 1.0f);
    }
    if (mGlassType == kFrosted) {
        shader->setUniform2f("columnsRows", static_cast<float>(mColumns),
                             static_cast<float>(mRows));
        shader->setUniform1f("patternBlur", mBlur);
        shader->setUniform1f("patternRotation", mRotation * kDegrees);
        // The division is done in double: seed 1234 becomes 0.1234, where an integer division
        // would turn every seed below 10000 into 0.
        shader->setUniform1f("colorRandomSeed", static_cast<float>(mColorSeed / 10000.0));
        shader->setUniform2f("patternOffset", mOffsetX, mOffsetY);
        shader->setUniform2f("patternRandom", mRandomX, mRandomY);
        shader->setUniform1f("patternRandomSeed", static_cast<float>(mPatternSeed / 10000.0));
    }
    pass->draw();
    return true;
}

// The empty handle put into mRamp makes the next refraction draw upload the ramp again; the blur
// renderer likewise comes back on demand.
void GlassEffect::unprepare() {
    deleteMipMap();
    DeleteTexture(mRamp);
    mRamp = GLTexture();
    mBlurRender.reset();
    for (EffectPass* pass : {&mAcrylic, &mNoise, &mFrosted, &mRefractionPass}) pass->release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
