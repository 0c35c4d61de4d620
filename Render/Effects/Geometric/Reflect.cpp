/*
 * Mirrors a layer's picture across a floor line and draws the layer over its own reflection. For
 * each frame willExtendLayerSize loads the parameters, has ReflectGeometry compute the quads and
 * their bounding box, and asks for a texture of the box's size; drawSelf then works from that
 * stored geometry, so the sizing step has to come first. The reflection goes straight to the
 * destination, or through a temporary texture and one or two blur draws. Unless the blend style
 * leaves it out, the layer itself is drawn last.
 */
#include "Render/Effects/Geometric/Reflect.h"

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Geometric_ReflectVertex_glsl[];
extern const char Render_Effects_Geometric_ReflectFragment_glsl[];
extern const char Render_Effects_Geometric_ReflectOriginFragment_glsl[];
extern const char Render_Effects_Geometric_ReflectBlurVertex_glsl[];
extern const char Render_Effects_Geometric_ReflectBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<Reflect> VideoCopilotReflect(Reflect::kMatchName);

// Built during static initialisation, after the registrar above. The constructor joins it with a
// suffix to name each pass, so no Reflect may be constructed before this point is reached.
const std::string kKey = Reflect::kMatchName;

// Four vertices of x, y, u, v: 16 bytes each.
constexpr int kQuadStride = 16;

bool sameValues(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x == b.x && a.y == b.y; }

// Clears the bound destination to transparent white, the colour the blurred reflection is
// drawn over, and puts the clear colour back.
void clearTransparentWhite() {
    OpenGLSuite* gl = Driver::GL();
    gl->glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    // The value put back is a fixed transparent black, not one read on entry, so the surrounding
    // code has to work with that clear colour.
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace

const ParameterTable<Reflect>& Reflect::Parameters() {
    using Row = ParameterTable<Reflect>::Row;
    // The rows stand in the order of enum Parameter, whose values the setters use to find a
    // stream; each row's number is the enum value plus one (kTint is 5, its row 6). Keep the two
    // in step when adding a row.
    static const ParameterTable<Reflect> table({
        Row::Point2D(1, "Floor Position", &Reflect::mFloor, Vec2T<float>()),
        Row::Number(2, "Reflection Angle", &Reflect::mAngle, 0.0),
        Row::Number(3, "Reflection Distance", &Reflect::mDistance, 100.0),
        Row::Number(4, "Reflection Falloff", &Reflect::mFalloff, 0.5),
        // The skew; the template's display name has one f.
        Row::Number(5, "Reflection Fallof", &Reflect::mSkew, 0.0),
        Row::Color(6, "Tint", &Reflect::mTint, ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f)),
        Row::Number(7, "Opacity", &Reflect::mOpacity, 100.0),
        Row::Integer(8, "Blur Type", &Reflect::mBlurType, kBlurOneSided),
        Row::Number(9, "Blur Amount", &Reflect::mBlurAmount, 0.0),
        Row::Number(10, "Blur Offset", &Reflect::mBlurOffset, 0.0),
        Row::Number(11, "Blur Falloff", &Reflect::mBlurFalloff, 0.5),
        Row::Integer(12, "Blend Style", &Reflect::mBlendStyle, kBlendCut),
    });
    return table;
}

Reflect::Reflect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mReflectPass(kKey + "_reflect", Render_Effects_Geometric_ReflectFragment_glsl,
                   EffectPassNaming::kB, Render_Effects_Geometric_ReflectVertex_glsl),
      mBlurPass(kKey + "_blur", Render_Effects_Geometric_ReflectBlurFragment_glsl,
                EffectPassNaming::kB, Render_Effects_Geometric_ReflectBlurVertex_glsl),
      mOriginPass(kKey + "_origin", Render_Effects_Geometric_ReflectOriginFragment_glsl,
                  EffectPassNaming::kB, Render_Effects_Geometric_ReflectVertex_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    // A value between two menu entries is no blend of them: interpolating Blend Style from 1 to 3
    // would pass through 2, which is a different mode. Hold-only streams jump instead.
    for (int row : {kBlurType, kBlendStyle}) {
        if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row))
            stream->setHoldOnly(true);
    }
    for (const EffectPass* pass : {&mReflectPass, &mBlurPass, &mOriginPass})
        pass->registerProgram(layer);
}

// Members missing from this list take their in-class initialisers. mChanged is therefore true,
// which makes the copy's first computeVertex run in full, and mBuffer is 0, so two effects never
// delete the same GL buffer.
Reflect::Reflect(const Reflect& other)
    : RenderEffect(other),
      mFloor(other.mFloor),
      mAngle(other.mAngle),
      mDistance(other.mDistance),
      mFalloff(other.mFalloff),
      mSkew(other.mSkew),
      mTint(other.mTint),
      mOpacity(other.mOpacity),
      mBlurType(other.mBlurType),
      mBlurAmount(other.mBlurAmount),
      mBlurOffset(other.mBlurOffset),
      mBlurFalloff(other.mBlurFalloff),
      mBlendStyle(other.mBlendStyle),
      mReflectPass(other.mReflectPass),
      mBlurPass(other.mBlurPass),
      mOriginPass(other.mOriginPass) {}

Reflect::~Reflect() {
    // Deleting needs the GL context to be current. After unprepare the name is 0 and nothing is
    // left to do here.
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
}

Reflect::Values Reflect::values() const {
    // This is aggregate initialisation, so the order must follow the declaration of Values; two
    // swapped floats would still compile and then compare the wrong fields.
    return {mFloor,   mAngle,    mDistance,   mFalloff,    mSkew,        mTint,
            mOpacity, mBlurType, mBlurAmount, mBlurOffset, mBlurFalloff, mBlendStyle};
}

// Writes the stream's default, not the member, so a new value reaches the drawing only when
// willExtendLayerSize next loads the parameters. A row without a stream is ignored.
void Reflect::setNumber(Parameter row, double value) {
    if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(row))
        stream->setDefaultValue(PropertyValue(value, PropertyValue::kNumber));
}

void Reflect::setFloorPosition(const Vec2T<float>& position) {
    if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(kFloorPosition))
        stream->setDefaultValue(PropertyValue(position, true));
}
void Reflect::setAngle(float degrees) { setNumber(kAngle, degrees); }
void Reflect::setDistance(float percent) { setNumber(kDistance, percent); }
void Reflect::setFalloff(float falloff) { setNumber(kFalloff, falloff); }
void Reflect::setSkew(float degrees) { setNumber(kSkew, degrees); }
void Reflect::setTintColor(const ColorT<float>& tint) {
    if (const std::shared_ptr<KeyframeStream>& stream = mParameters.stream(kTint))
        stream->setDefaultValue(PropertyValue(tint));
}
void Reflect::setAlpha(float percent) { setNumber(kOpacity, percent); }
void Reflect::setBlurType(BlurType type) { setNumber(kBlurType, type); }
void Reflect::setBlurAmount(float percent) { setNumber(kBlurAmount, percent); }
void Reflect::setBlurOffset(float percent) { setNumber(kBlurOffset, percent); }
void Reflect::setBlurFalloff(float falloff) { setNumber(kBlurFalloff, falloff); }
void Reflect::setBlendStyle(BlendStyle style) { setNumber(kBlendStyle, style); }

// The same test decides in ReflectGeometry::Compute whether the box gets a blur margin, so the
// blur draws and the room for them switch on together.
bool Reflect::blurOn() const { return ReflectGeometry::BlurOn(mBlurAmount, mBlurFalloff); }

void Reflect::prepareForFrame(const TimeUnit& time) {
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        // Called for its side effects: it brings values, geometry and growth to this time before
        // drawSelf needs them. The returned flag is not used, and without a parent layer the
        // values loaded earlier stay.
        willExtendLayerSize(layer->layerSizeExtendData(), time);
    }
    RenderEffect::prepareForFrame(time);
}

bool Reflect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) {
    // The values are compared around the load because the load overwrites the members in place.
    // The flag is only raised here and is lowered by computeVertex, so a change stays pending
    // until the geometry has been computed.
    const Values before = values();
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const Values after = values();
    if (!sameValues(before.floor, after.floor) || before.angle != after.angle ||
        before.distance != after.distance || before.falloff != after.falloff ||
        before.skew != after.skew || !before.tint.equal(after.tint) ||
        before.opacity != after.opacity || before.blurType != after.blurType ||
        before.blurAmount != after.blurAmount || before.blurOffset != after.blurOffset ||
        before.blurFalloff != after.blurFalloff || before.blendStyle != after.blendStyle) {
        mChanged = true;
    }
    // Has to come before grow: it returns the offset that stood before this effect, which places
    // the layer's rectangle inside the input texture.
    const Vec2T<float> offsetBefore = mGrowth.begin(data);
    // Runs ahead of the early returns because collapsed and adjustment layers do not grow but are
    // still drawn from these quads.
    computeVertex(data, offsetBefore);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr || layer->isCollapse() || layer->isAdjustmentLayer() ||
        mGeometry.layerQuad.empty()) {
        return mGrowth.none();
    }
    // A box equal to the input needs no new texture. For a 100 x 80 layer with a horizontal floor
    // at y = 40, the mirrored corners fall on the layer's own corners and the box stays (0, 0,
    // 100, 80).
    const float* box = mGeometry.box;
    if (box[0] == 0.0f && box[1] == 0.0f && box[2] == static_cast<float>(data.inputSize.x) &&
        box[3] == static_cast<float>(data.inputSize.y)) {
        return mGrowth.none();
    }
    // The negated box corner becomes the layer's new offset: a box starting at x = -20 puts the
    // layer 20 pixels into the texture. A skew near 90 degrees can make the box huge, and a plain
    // cast of a float beyond the range of int is undefined.
    return mGrowth.grow(data, Vec2i(SaturatingCast<int>(box[2]), SaturatingCast<int>(box[3])),
                        Vec2T<float>(-box[0], -box[1]), offsetBefore, layer->resolutionRatio(),
                        matchName());
}

void Reflect::computeVertex(const LayerSizeExtendData& data, const Vec2T<float>& offsetBefore) {
    // The input texture is laid out by the record as the effect finds it: the offset before this
    // effect and the input size (the size a repeated call finds is this effect's own).
    if (!mChanged && sameValues(offsetBefore, mCachedOffset) && data.inputSize == mCachedInput &&
        data.baseSize == mCachedLayer) {
        return;
    }
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    ReflectGeometry::Input in;
    in.floor = mFloor;
    in.angle = mAngle;
    in.skew = mSkew;
    in.blurAmount = mBlurAmount;
    in.blurFalloff = mBlurFalloff;
    in.layerSize = data.baseSize;
    in.offset = offsetBefore;
    in.textureSize = data.inputSize;
    // Without a parent layer a ratio of 1 leaves the quad positions in layer pixels.
    in.resolutionRatio = layer != nullptr ? layer->resolutionRatio() : 1.0f;
    mGeometry = ReflectGeometry::Compute(in);
    mChanged = false;
    mCachedOffset = offsetBefore;
    mCachedInput = data.inputSize;
    mCachedLayer = data.baseSize;
}

void Reflect::drawQuad(GLShader& shader, const std::vector<float>& quad) {
    OpenGLSuite* gl = Driver::GL();
    if (mBuffer == 0) gl->glGenBuffers(1, &mBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    // The vertices are uploaded anew for each draw, since the reflection and the layer share this
    // one buffer.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.size() * sizeof(float)),
                     quad.data(), GL_DYNAMIC_DRAW);
    // While a buffer is bound, attribute pointers are byte offsets into it: 0 for the position, 8
    // for the texture coordinate after two floats. The buffer must therefore be bound before the
    // attributes are set.
    const char* base = nullptr;
    shader.setAttribute2fv(0, base, kQuadStride);
    shader.setAttribute2fv(1, base + 8, kQuadStride);
    // The corners run round the rectangle, so the fan makes the triangles 0-1-2 and 0-2-3. Sixteen
    // floats give four vertices.
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(quad.size() / 4));
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    // With a buffer left bound, code that passes client memory as an attribute pointer would have
    // it read as an offset.
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool Reflect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr || mGrowth.skipped() || mGeometry.layerQuad.empty()) {
        return false;
    }
    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    std::shared_ptr<GLGlobalSettings> gpu = layer->glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLRenderDestination> destination =
        destinations ? destinations->currentDestination() : nullptr;
    if (!settings || !gpu || !destination) return false;
    const LayerSizeExtendData& data = layer->layerSizeExtendData();
    const Vec2i view = settings->convertByResolutionRatio(data.size);
    float box[4] = {mGeometry.box[0], mGeometry.box[1], mGeometry.box[2], mGeometry.box[3]};
    // These layers kept their size in willExtendLayerSize, so the computed box may not match the
    // texture; the whole canvas stands in for it.
    if (layer->isCollapse() || layer->isAdjustmentLayer()) {
        box[0] = 0.0f;
        box[1] = 0.0f;
        box[2] = static_cast<float>(data.size.x);
        box[3] = static_cast<float>(data.size.y);
    }
    const Mat4T<float>& projection = mProjection.forViewport(view);
    const Vec2T<float> boxPosition =
        settings->convertByResolutionRatio(Vec2T<float>(box[0], box[1]));
    const Vec2T<float> boxSize = settings->convertByResolutionRatio(Vec2T<float>(box[2], box[3]));
    const Vec2T<float> floor = settings->convertByResolutionRatio(mFloor);
    const Vec2i layerSize = settings->convertByResolutionRatio(mCachedLayer);
    const Vec2T<float> sourceSize(static_cast<float>(layerSize.x), static_cast<float>(layerSize.y));
    const float maxDistance = settings->convertByResolutionRatio(mGeometry.maxDistance);
    const bool blur = blurOn();

    std::shared_ptr<GLTexture> reflection;
    if (blur) {
        reflection = EffectTempTexture(layer, view.x, view.y);
        if (!reflection) return false;
        // From here until the matching restore the destination points at the temporary texture, so
        // an early return in between has to restore it first.
        destination->save();
        destination->setTexture(reflection);
    }
    GLShader* shader = mReflectPass.begin(layer, *input);
    if (shader == nullptr) {
        if (blur) destination->restore();
        return false;
    }
    shader->setUniform4f("box", boxPosition.x, boxPosition.y, boxSize.x, boxSize.y);
    shader->setUniformMatrix4f("projection", projection);
    shader->setUniform4f("tintColor", mTint);
    // The members keep percentages as stored, while the shader takes fractions: the default of 100
    // arrives as 1 here and for the distance below.
    shader->setUniform1f("opacity", mOpacity / 100.0f);
    shader->setUniform1f("reflectDistance", mDistance / 100.0f);
    shader->setUniform1f("max_dist", maxDistance);
    shader->setUniform1f("falloff", mFalloff);
    shader->setUniform1f("angle", mAngle);
    shader->setUniform2f("floorPoint", floor);
    shader->setUniform2f("sourceSize", sourceSize);
    drawQuad(*shader, mGeometry.reflectionQuad);

    if (blur) {
        destination->restore();
        // glClear acts on whatever framebuffer is bound, so the restored destination has to be
        // bound before it is cleared.
        destinations->useCurrentDestination(false);
        clearTransparentWhite();
        std::shared_ptr<GLTexture> second;
        if (mBlurType == kBlurTwoPasses) {
            second = EffectTempTexture(layer, view.x, view.y);
            // No restore is needed on this path: the earlier save has been undone and the next one
            // has not happened yet.
            if (!second) return false;
            destination->save();
            destination->setTexture(second);
            destinations->useCurrentDestination(false);
            clearTransparentWhite();
        }
        GLShader* blurShader = mBlurPass.begin(layer, *reflection, false);
        if (blurShader == nullptr) {
            if (second) destination->restore();
            return false;
        }
        blurShader->setUniform2f("viewSize", boxSize);
        blurShader->setUniform1f("max_dist", maxDistance);
        blurShader->setUniform1f("angle", mAngle);
        // Moves the floor point from top-left pixels with y down to the box's centre with y up.
        // For a box at (-10, -30) of 120 x 200 and a floor at (70, 50), x is 70 + 10 - 60 = 20 and
        // y is 100 - (50 + 30) = 20.
        blurShader->setUniform2f(
            "floor_pos",
            static_cast<float>(static_cast<double>(floor.x) - boxPosition.x - boxSize.x * 0.5),
            static_cast<float>(boxSize.y * 0.5 - (static_cast<double>(floor.y) - boxPosition.y)));
        // A Blur Amount of 50 becomes 1.5.
        blurShader->setUniform1f("amount", mBlurAmount / 100.0f * 3.0f);
        blurShader->setUniform1f("offset", mBlurOffset / 100.0f);
        blurShader->setUniform1f("falloff", mBlurFalloff);
        blurShader->setUniform1i("style", 1);
        mBlurPass.draw();
        reflection.reset();
        if (second) {
            // The second draw reads the texture the first one wrote, so the destination must leave
            // it first; sampling a texture while rendering into it is undefined in GL.
            destination->restore();
            blurShader = mBlurPass.begin(layer, *second, true);
            if (blurShader == nullptr) return false;
            // Uniform values stay with a GL program between draws, so only the style is set again
            // for the second draw.
            blurShader->setUniform1i("style", 2);
            mBlurPass.draw();
        }
    }

    if (mBlendStyle != kBlendReflectionOnly) {
        GLShader* origin = mOriginPass.begin(layer, *input, false);
        if (origin == nullptr) return false;
        origin->setUniform4f("box", boxPosition.x, boxPosition.y, boxSize.x, boxSize.y);
        origin->setUniformMatrix4f("projection", projection);
        origin->setUniform1f("angle", mAngle);
        origin->setUniform2f("floorPoint", floor);
        origin->setUniform2f("sourceSize", sourceSize);
        const bool whole = mBlendStyle == kBlendWhole;
        origin->setUniform1i("full", whole ? 1 : 0);
        if (whole) {
            gpu->enableBlend();
            // Colour is weighted by the source alpha, but alpha itself uses GL_ONE so that
            // coverage adds up: 0.5 over 0.5 gives 0.5 + 0.25 = 0.75, where GL_SRC_ALPHA would
            // give 0.5.
            Driver::GL()->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                              GL_ONE_MINUS_SRC_ALPHA);
        }
        drawQuad(*origin, mGeometry.layerQuad);
        if (whole) gpu->disableBlend();
    }
    return true;
}

void Reflect::unprepare() {
    mReflectPass.release();
    mBlurPass.release();
    mOriginPass.release();
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
    // The zero makes drawQuad create a new buffer if the effect is drawn again, and keeps the
    // destructor from deleting this one twice.
    mBuffer = 0;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
