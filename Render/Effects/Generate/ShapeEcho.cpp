/*
 * Cuts the picture with a shape and repeats it as echoes, all in one draw of a program chosen by
 * shape type. prepareForFrame loads the parameters, switches the program when the type changes and
 * bounds the echo count. drawSelf works from that state, so it must follow it; it turns away types
 * without a program and drivers with too few uniforms, then setUniforms converts lengths to canvas
 * pixels and builds the echo matrices.
 */
#include "Render/Effects/Generate/ShapeEcho.h"

#include <cmath>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];
extern const char Render_Effects_Generate_ShapeEchoFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ShapeEcho> ShapeEchoHelper(ShapeEcho::kMatchName);

// Relies on the enumerators running from kCircle to kChevron without a gap.
bool validType(int type) { return type >= ShapeEcho::kCircle && type <= ShapeEcho::kChevron; }

}  // namespace

// The static is filled on the first call, which therefore needs a current GL context; later calls
// return the same number even under another context. A query that writes nothing leaves 0, which
// uniformsFit refuses.
int ShapeEcho::fragmentUniformVectors() const {
    static const int answer = [] {
        GLint value = 0;
        Driver::GL()->glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &value);
        return static_cast<int>(value);
    }();
    return answer;
}

const ParameterTable<ShapeEcho>& ShapeEcho::Parameters() {
    using Row = ParameterTable<ShapeEcho>::Row;
    const ColorT<float> none(0.0f, 0.0f, 0.0f, 0.0f);
    // Built once and shared by all instances, as the rows hold member pointers, not values. The
    // rows stand in the order of the Parameter enumerators, while their numbers are not in
    // sequence (1021 and 1022 come before 23). Percent rows give the default in percent where the
    // field holds a fraction: 40 here, 0.4 in mShadowOpacity.
    static const ParameterTable<ShapeEcho> table({
        Row::Number(1, "Shape Type", &ShapeEcho::mShapeTypeValue, 0.0),
        Row::Number(2, "Shape Size 1", &ShapeEcho::mShapeSize1, 300.0),
        Row::Number(3, "Shape Size 2", &ShapeEcho::mShapeSize2, 50.0),
        Row::Point2D(4, "Center", &ShapeEcho::mCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Number(5, "Rotation", &ShapeEcho::mRotation, 0.0),
        Row::Number(6, "Fill Type", &ShapeEcho::mFillType, 2.0),
        Row::Number(7, "Transparent Background", &ShapeEcho::mTransparentBackground, 0.0),
        Row::Number(9, "Edge Type", &ShapeEcho::mEdgeType, 1.0),
        Row::Number(10, "Shadow Size", &ShapeEcho::mShadowSize, 100.0),
        Row::Color(11, "Shadow Color", &ShapeEcho::mShadowColor, none),
        Row::Percent(12, "Shadow Opacity", &ShapeEcho::mShadowOpacity, 40.0),
        Row::Number(13, "Stroke Size", &ShapeEcho::mStrokeSize, 10.0),
        Row::Color(14, "Stroke Color", &ShapeEcho::mStrokeColor, none),
        Row::Percent(15, "Stroke Opacity", &ShapeEcho::mStrokeOpacity, 100.0),
        Row::Number(18, "Instances", &ShapeEcho::mInstancesValue, 5.0),
        Row::Number(21, "Size 1 Offset", &ShapeEcho::mSize1Offset, 0.0),
        Row::Number(22, "Size 2 Offset", &ShapeEcho::mSize2Offset, 0.0),
        Row::Number(1021, "Pos X Offset", &ShapeEcho::mPosXOffset, 0.0),
        Row::Number(1022, "Pos Y Offset", &ShapeEcho::mPosYOffset, 0.0),
        Row::Percent(23, "Scale X Offset", &ShapeEcho::mScaleXOffset, 10.0),
        Row::Percent(24, "Scale Y Offset", &ShapeEcho::mScaleYOffset, 10.0),
        Row::Number(25, "Rotation Offset", &ShapeEcho::mRotationOffset, 0.0),
        Row::Percent(26, "Opacity Offset", &ShapeEcho::mOpacityOffset, 0.0),
    });
    return table;
}

std::string ShapeEcho::shapeFunc(int type) {
    if (!validType(type)) return std::string();
    return EffectGlslPiece(Render_Effects_Generate_ShapeEchoFragment_glsl,
                           "shape" + std::to_string(type));
}

// For kCross, which is 3, the result is the "common" piece followed by the piece "shape3".
std::string ShapeEcho::fragmentSource(int type) {
    if (!validType(type)) return std::string();
    return EffectGlslPiece(Render_Effects_Generate_ShapeEchoFragment_glsl, "common") +
           shapeFunc(type);
}

std::string ShapeEcho::programKey(int type) {
    return std::string(kMatchName) + "_" + std::to_string(type);
}

ShapeEcho::ShapeEcho(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    for (int type = kCircle; type <= kChevron; ++type) addShaderToManager(type);
    // The pass must start with the program of the initial mShapeType, because prepareForFrame
    // changes it only when the type differs: a first frame of type 1 sets no program.
    mPass.setProgram(nullptr, programKey(mShapeType), fragmentSource(mShapeType),
                     Render_Effects_Common_EffectVertexPlainA_glsl);
}

// The parameters of the frame start afresh; prepareForFrame reads them all.
ShapeEcho::ShapeEcho(const ShapeEcho& other) : RenderEffect(other) {
    // mShapeType is not taken from the source, so the copy starts with the circle program whatever
    // the source was drawing; its first prepareForFrame switches it.
    mPass.setProgram(nullptr, programKey(mShapeType), fragmentSource(mShapeType),
                     Render_Effects_Common_EffectVertexPlainA_glsl);
}

ShapeEcho::~ShapeEcho() = default;

void ShapeEcho::addShaderToManager(int type) const {
    EffectPass(programKey(type), fragmentSource(type), EffectPassNaming::kA,
               Render_Effects_Common_EffectVertexPlainA_glsl)
        .registerProgram(mParent);
}

void ShapeEcho::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const int type = SaturatingCast<int>(mShapeTypeValue);
    // A type outside the range is remembered but leaves the old program in the pass, and drawSelf
    // refuses to draw with it. Going from 3 to 0 and back to 3 sets the program again, since 0 was
    // stored in between.
    if (type != mShapeType) {
        mShapeType = type;
        if (validType(type)) {
            mPass.setProgram(nullptr, programKey(type), fragmentSource(type),
                             Render_Effects_Common_EffectVertexPlainA_glsl);
        }
    }
    const float instances = std::trunc(mInstancesValue);
    // Written as a negation so that NaN, which fails both comparisons, lands here too. 25 becomes
    // 20, while -3 and NaN become 0. The value is squeezed to within 1e9 before the cast for the
    // log, because converting a float outside the range of int is undefined. 20.9 was already cut
    // to 20 and passes without a log line.
    if (!(instances >= 0.0f && instances <= kMaxInstances)) {
        mInstancesLog.once(*this, static_cast<int>(std::fmax(std::fmin(instances, 1e9f), -1e9f)),
                           "Instances %d held to 0..20");
        mInstances = instances > 0.0f ? kMaxInstances : 0;
    } else {
        mInstances = static_cast<int>(instances);
    }
    RenderPass::prepareForFrame(time);
}

void ShapeEcho::setUniforms(GLShader& shader, const Vec2i& canvas) {
    const float ratio = EffectRatio(*this);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    const Vec2T<float> offset =
        layer != nullptr ? layer->layerSizeExtendData().offset : Vec2T<float>(0.0f, 0.0f);
    // The layer's offset is added before scaling, as both are in layer pixels: a centre of (100,
    // 50) with offset (10, 10) and ratio 0.5 gives (55, 30).
    const Vec2T<float> center((mCenter.x + offset.x) * ratio, (mCenter.y + offset.y) * ratio);
    // Only an exact 1 means shadow; every other value gives the stroke. Both share the shadow
    // uniforms below, so the size, opacity and colour must be picked by this same flag.
    const bool shadow = mEdgeType == 1.0f;
    shader.setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    shader.setUniform1f("shapeSize1", mShapeSize1 * ratio);
    shader.setUniform1f("shapeSize2", mShapeSize2 * ratio);
    shader.setUniform2f("center", center);
    shader.setUniform1f("drawShadow", shadow ? 1.0f : 0.0f);
    shader.setUniform1f("shadowSize", (shadow ? mShadowSize : mStrokeSize) * ratio);
    shader.setUniform1f("shadowAlpha", shadow ? mShadowOpacity : mStrokeOpacity);
    shader.setUniform4f("shadowColor", shadow ? mShadowColor : mStrokeColor);
    shader.setUniform1i("instances", mInstances);
    shader.setUniform1f("shapeSize1Offset", mSize1Offset * ratio);
    shader.setUniform1f("shapeSize2Offset", mSize2Offset * ratio);
    shader.setUniform1f("opacityOffset", mOpacityOffset);
    shader.setUniform1f("bgAlpha", mTransparentBackground == 1.0f ? 0.0f : 1.0f);
    shader.setUniform1f("alphaFactor", mFillType == 1.0f ? 1.0f : -1.0f);

    // Echo i moves to C - i PO, scaled by 1 - i times the scale offsets and turned by i times
    // the rotation offset about the centre; the program maps output pixels back through the
    // inverse. The program draws the last echo first and indexes the array by its loop index
    // alone, so the array holds the echoes last first: echo i at slot instances - 1 - i.
    const Vec2T<float> step(mPosXOffset * ratio, mPosYOffset * ratio);
    // With five instances echo 0 goes to slot 4 and echo 4 to slot 0. With scale offsets of 0.1,
    // echo 3 is scaled by 0.7.
    for (int i = 0; i < mInstances; ++i) {
        const float k = static_cast<float>(i);
        AffineT<float> echo;
        echo.set(center, Vec2T<float>(center.x - k * step.x, center.y - k * step.y),
                 Vec2T<float>(1.0f - k * mScaleXOffset, 1.0f - k * mScaleYOffset),
                 k * mRotationOffset);
        mEchoes[mInstances - 1 - i] = echo.getInverse();
    }
    if (mInstances > 0) shader.setUniformMatrix3f("transforms", mEchoes, mInstances);
    AffineT<float> shape;
    // The shape turns about its own centre without moving or scaling. Unlike the echoes, this
    // matrix is sent uninverted.
    shape.set(center, center, Vec2T<float>(1.0f, 1.0f), mRotation);
    shader.setUniformMatrix3f("shapeTransform", &shape, 1);
}

bool ShapeEcho::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    if (!validType(mShapeType)) {
        mTypeLog.once(*this, mShapeType, "Shape Type %d names no shape; the layer is kept");
        return false;
    }
    mTypeLog.clear();
    const int vectors = fragmentUniformVectors();
    // Tested before the pass begins, so a refused draw sets no uniforms: a limit of 64 is refused,
    // 78 is enough.
    if (!uniformsFit(vectors)) {
        mUniformLog.once(*this, vectors,
                         "the driver offers %d fragment uniform vectors, too few for the echoes");
        return false;
    }
    const Vec2i canvas = EffectCanvasSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    setUniforms(*shader, canvas);
    mPass.draw();
    return true;
}

// mShapeType is kept, so a later prepareForFrame with the same type does not call setProgram
// again.
void ShapeEcho::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
