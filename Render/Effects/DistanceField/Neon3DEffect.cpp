/*
 * Turns a layer's picture into ray-marched 3D neon tubes. prepareForFrame loads the frame's
 * parameter values into the members and limits the sizes, and drawSelf and copyToLocal then read
 * those members, so it has to run first for each frame. drawSelf has mField build the distance
 * field from the picture, then hands the field, the colours, the camera and one inverse matrix per
 * copy to a single marching pass. unprepare drops the field, and the next prepareForFrame or
 * drawSelf creates it again.
 */
#include "Render/Effects/DistanceField/Neon3DEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectSizeLimit.h"
#include "Render/Effects/DistanceField/Neon3DDistanceField.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_DistanceField_Neon3DVertex_glsl[];
extern const char Render_Effects_DistanceField_Neon3DMarchFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<Neon3DEffect> Neon3DEffectHelper(Neon3DEffect::kMatchName);

// The ray marcher: its bounds as numbers, then its pieces.
std::string MarchFragment() {
    const char* text = Render_Effects_DistanceField_Neon3DMarchFragment_glsl;
    // GLSL macros must be defined before they are used, so the bounds stand ahead of the pieces.
    // MAX_ARRAY_SIZE comes from the same kMaxCopies that sizes mTransforms and bounds the upload
    // in drawSelf, which keeps the two arrays equally long.
    std::string source = "#define MAX_ARRAY_SIZE " + std::to_string(Neon3DEffect::kMaxCopies) +
                         "\n#define MARCH_STEPS " + std::to_string(Neon3DEffect::kMarchSteps) +
                         "\n#define MARCH_FAR " + EffectGlslFloat(Neon3DEffect::kMarchFar) + "\n";
    // The order matters: GLSL needs a name declared before its use, so the declarations lead and
    // main closes the program.
    for (const char* piece : {"declarations", "field", "march", "main"}) {
        source += EffectGlslPiece(text, piece);
    }
    return source;
}

// A copy's scale factor on one axis: the first scale times the step to the copy's index,
// computed in double and kept within +-kMaxCopyScale so that no matrix holds an infinity.
float CopyScale(float first, float step, int index) {
    // Index 0 gives a power of 1 for any step, even 0, so the first copy keeps its own scale. With
    // first 1 and step -0.5 the copies get 1, -0.5, 0.25, -0.125: a negative step mirrors every
    // other copy.
    const double scale = std::pow(static_cast<double>(step), index) * first;
    // A huge step can overflow even a double, and infinity times a first scale of 0 is NaN, which
    // std::clamp would pass through. Hence this test comes before the clamp and keeps just the
    // sign.
    if (!std::isfinite(scale))
        return static_cast<float>(std::copysign(Neon3DEffect::kMaxCopyScale, scale));
    // Step 10 at index 5 with first 1 gives 100000, which is held at 10000.
    return static_cast<float>(
        std::clamp(scale, -Neon3DEffect::kMaxCopyScale, Neon3DEffect::kMaxCopyScale));
}

}  // namespace

// Step rows reuse the names of the first copy's rows ("Translate X" is both 25 and 35), so the
// number tells them apart, not the name. Defaults are written in the parameter's units, while the
// members hold converted values: 30 percent pairs with the initial 0.3 of mGlowOpacity, and choice
// 4 of Quality with the initial 3 of mQuality.
const ParameterTable<Neon3DEffect>& Neon3DEffect::Parameters() {
    using Row = ParameterTable<Neon3DEffect>::Row;
    const ColorT<float> blue(0.098f, 0.098f, 1.0f, 1.0f);
    // A function-local static is built once, on the first call; the member pointers let one table
    // serve every instance.
    static const ParameterTable<Neon3DEffect> table({
        Row::Number(2, "Stroke Width", &Neon3DEffect::mStrokeWidth, 5.0),
        Row::Integer(3, "Z Copies", &Neon3DEffect::mCopyCount, 1, 1, kMaxCopies),
        Row::Number(4, "Smooth", &Neon3DEffect::mSmooth, 2.0),
        Row::Menu(5, "Quality", &Neon3DEffect::mQuality, 4, 4),
        Row::Number(8, "Glow Size", &Neon3DEffect::mGlowSize, 30.0, kMinGlowSize),
        Row::Percent(9, "Glow Opacity", &Neon3DEffect::mGlowOpacity, 30.0),
        Row::Menu(12, "Color Type", &Neon3DEffect::mColorType, 1, 4),
        Row::Integer(13, "Color Count", &Neon3DEffect::mColorCount, 1, 1, kMaxColorCount),
        Row::Color(14, "Color 1", &Neon3DEffect::mColor1,
                   ColorT<float>(0.2745f, 0.7843f, 1.0f, 1.0f)),
        Row::Color(15, "Color 2", &Neon3DEffect::mColor2,
                   ColorT<float>(1.0f, 0.098f, 0.098f, 1.0f)),
        Row::Color(16, "Color 3", &Neon3DEffect::mColor3,
                   ColorT<float>(0.098f, 1.0f, 0.098f, 1.0f)),
        Row::Color(17, "Color 4", &Neon3DEffect::mColor4, blue),
        Row::Color(18, "Color 5", &Neon3DEffect::mColor5, blue),
        Row::Color(19, "Color 6", &Neon3DEffect::mColor6, blue),
        Row::Color(20, "Color 7", &Neon3DEffect::mColor7, blue),
        Row::Color(21, "Color 8", &Neon3DEffect::mColor8, blue),
        Row::Integer(22, "Random Seed", &Neon3DEffect::mRandomSeed, 0),
        Row::Number(25, "Translate X", &Neon3DEffect::mTranslateX, 0.0),
        Row::Number(26, "Translate Y", &Neon3DEffect::mTranslateY, 0.0),
        Row::Number(27, "Translate Z", &Neon3DEffect::mTranslateZ, 0.0),
        Row::Number(28, "Rotate X", &Neon3DEffect::mRotateX, 0.0),
        Row::Number(29, "Rotate Y", &Neon3DEffect::mRotateY, 0.0),
        Row::Number(30, "Rotate Z", &Neon3DEffect::mRotateZ, 0.0),
        Row::Percent(31, "Scale X", &Neon3DEffect::mScaleX, 100.0),
        Row::Percent(32, "Scale Y", &Neon3DEffect::mScaleY, 100.0),
        Row::Percent(33, "Scale Z", &Neon3DEffect::mScaleZ, 100.0),
        Row::Number(35, "Translate X", &Neon3DEffect::mStepTranslateX, 0.0),
        Row::Number(36, "Translate Y", &Neon3DEffect::mStepTranslateY, 0.0),
        Row::Number(37, "Translate Z", &Neon3DEffect::mStepTranslateZ, -100.0),
        Row::Number(38, "Rotate X", &Neon3DEffect::mStepRotateX, 0.0),
        Row::Number(39, "Rotate Y", &Neon3DEffect::mStepRotateY, 0.0),
        Row::Number(40, "Rotate Z", &Neon3DEffect::mStepRotateZ, 0.0),
        Row::Percent(41, "Scale X", &Neon3DEffect::mStepScaleX, 100.0),
        Row::Percent(42, "Scale Y", &Neon3DEffect::mStepScaleY, 100.0),
        Row::Percent(43, "Scale Z", &Neon3DEffect::mStepScaleZ, 100.0),
    });
    return table;
}

Neon3DEffect::Neon3DEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, MarchFragment(), EffectPassNaming::kB,
            Render_Effects_DistanceField_Neon3DVertex_glsl, true),
      mCamera(layer) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// The parameter members and mField are not taken from the other effect: they start at the header's
// initial values and null, and prepareForFrame fills them.
Neon3DEffect::Neon3DEffect(const Neon3DEffect& other)
    : RenderEffect(other), mPass(other.mPass), mCamera(other.mCamera) {}

// Defaulted here because the header merely forward-declares Neon3DDistanceField, and unique_ptr
// needs the complete type to delete it.
Neon3DEffect::~Neon3DEffect() = default;

Mat4T<float> Neon3DEffect::copyToLocal(int index) const {
    const float f = static_cast<float>(index);
    // Y is negated to turn the parameter's Y direction round. Such a mirroring also reverses turns
    // about X and Z but not about Y, which is why the angles below negate those two alone.
    // Placement grows linearly: with the default Z step of -100, copy 2 sits at Z -200.
    const Vec3T<float> position(mTranslateX + f * mStepTranslateX,
                                -mTranslateY - f * mStepTranslateY,
                                mTranslateZ + f * mStepTranslateZ);
    const Vec3T<float> degrees(-(mRotateX + f * mStepRotateX), mRotateY + f * mStepRotateY,
                               -(mRotateZ + f * mStepRotateZ));
    // Unlike position and angle, scale is compounded per copy: a step of 0.9 gives copy 2 a factor
    // of 0.81 of the first, not 0.8.
    const Vec3T<float> scale(CopyScale(mScaleX, mStepScaleX, index),
                             CopyScale(mScaleY, mStepScaleY, index),
                             CopyScale(mScaleZ, mStepScaleZ, index));
    // A copy scaled to 0 has no inverse: inverted() then gives the identity.
    return SimpleMeshCamera::modelMatrix(position, degrees, scale).inverted();
}

void Neon3DEffect::prepareForFrame(const TimeUnit& time) {
    // The load overwrites the members with the raw values, so the limits below must follow it in
    // every frame. The three sizes share one warning object.
    Parameters().load(mParameters, time.millSeconds(), *this);
    // The field, the tube and the glow are built from these sizes.
    mStrokeWidth = EffectHeldSize(mStrokeWidth, mSizeWarning, kMatchName, "Stroke Width");
    mSmooth = EffectHeldSize(mSmooth, mSizeWarning, kMatchName, "Smooth");
    mGlowSize = EffectHeldSize(mGlowSize, mSizeWarning, kMatchName, "Glow Size");
    if (!mField && mParent != nullptr) mField = std::make_unique<Neon3DDistanceField>(mParent);
    RenderPass::prepareForFrame(time);
}

bool Neon3DEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || mParent == nullptr || layer == nullptr) return false;
    // Needed again here because unprepare resets the field, and prepareForFrame skips the creation
    // while there is no parent.
    if (!mField) mField = std::make_unique<Neon3DDistanceField>(mParent);
    const Vec2i size = EffectWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    // mQuality counts from 0, so 0 floods at full resolution and the initial 3 at a downsample of
    // 4. Without a field there is nothing to march, and false is returned before the pass begins.
    if (!mField->draw(input, Vec2T<float>(w, h), mQuality + 1, kFieldDistance, mSmooth)) {
        return false;
    }

    // Holding a shared_ptr copy keeps the texture alive until the pass has drawn. The field, not
    // the layer's picture, is this pass's input; the picture's colours reach it through the
    // field's g, b and a.
    const std::shared_ptr<GLTexture> field = mField->readTexture();
    GLShader* shader = mPass.begin(mParent, *field, true, false, "t0");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", w, h);
    shader->setUniform2f("viewSizeFactor", static_cast<float>(1.0 / size.x),
                         static_cast<float>(1.0 / size.y));
    // The field measures in pixels of the layer at the tree's resolution; the march in pixels of
    // the layer itself.
    const float ratio = std::max(mParent->resolutionRatio(), 1e-6f);
    // At a ratio of 0.5, a field value of 1 stands for 2049 / 0.5 = 4098 layer pixels.
    shader->setUniform1f("shapeRange", kFieldDistance / ratio);
    // Glow size and stroke width go in unscaled, since the march already works in layer pixels.
    shader->setUniform1f("glowSize", mGlowSize);
    shader->setUniform1f("glowOpacity", mGlowOpacity);
    shader->setUniform1i("zCount", mCopyCount);
    shader->setUniform1f("outlineSize", mStrokeWidth);
    shader->setUniform1i("colorCount", mColorCount);
    shader->setUniform1i("colorType", mColorType);
    const ColorT<float>* colors[kMaxColorCount] = {&mColor1, &mColor2, &mColor3, &mColor4,
                                                   &mColor5, &mColor6, &mColor7, &mColor8};
    // All eight colours are packed whatever mColorCount says; colour i takes floats i * 4 to i * 4
    // + 3, so Color 3 starts at 8.
    float packed[kMaxColorCount * 4];
    for (int i = 0; i < kMaxColorCount; ++i) {
        packed[i * 4] = colors[i]->r;
        packed[i * 4 + 1] = colors[i]->g;
        packed[i * 4 + 2] = colors[i]->b;
        packed[i * 4 + 3] = colors[i]->a;
    }
    shader->setUniform4fv("userColors", packed, kMaxColorCount);
    shader->setUniform1f("colorSeed", static_cast<float>(mRandomSeed / 10000.0));

    float focal = 0.0f;
    // The camera belongs to the composition, so the layer's time is converted to the parent's
    // first. The call also fills focal, which the field of view below needs.
    const Mat4T<float> camera = mCamera.placement(*layer, layer->localTimeToParentTime(time),
                                                  size.x, size.x, size.y, focal);
    Vec3T<float> eye;
    QuaternionT<float> rotation;
    Vec3T<float> cameraScale;
    // The scale is split off and left unused, so that the matrix built from the quaternion turns
    // ray directions without stretching them.
    camera.decompose(eye, rotation, cameraScale);
    Mat4T<float> cameraRotation;
    cameraRotation.setWithQuaternion(rotation);
    shader->setUniform3f("camera.eyePos", eye);
    // The cotangent of half the vertical angle of view.
    shader->setUniform1f("camera.fov", static_cast<float>(2.0 * focal / h));
    shader->setUniformMatrix4f("cameraRotation", cameraRotation);

    // This count bounds the writes into mTransforms, so it is clamped here as well as in the
    // parameter table.
    const int copies = std::clamp(mCopyCount, 1, kMaxCopies);
    for (int i = 0; i < copies; ++i) {
        const Mat4T<float> toCopy = copyToLocal(i);
        // Matrices lie back to back, so copy 3 starts at float 48.
        std::copy(toCopy.data(), toCopy.data() + 16, mTransforms + i * 16);
    }
    const int transforms = shader->getUniformLocation("transforms");
    // A uniform the linked program does not use has location -1. glUniform calls act on the
    // current program, so the upload has to stay between begin and draw. Entries past the copy
    // count are not refreshed.
    if (transforms >= 0)
        Driver::GL()->glUniformMatrix4fv(transforms, copies, GL_FALSE, mTransforms);
    mPass.draw();
    return true;
}

// Dropping the field here is harmless to later frames, because both users of mField test it for
// null and rebuild it.
void Neon3DEffect::unprepare() {
    mPass.release();
    mField.reset();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
