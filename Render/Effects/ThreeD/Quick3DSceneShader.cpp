/*
 * Turns a set of scene choices into fragment shader text and keeps the program made from it.
 * prepare() clamps the choices, compares them with those of the current program and, on a
 * difference, joins new text through FragmentText. Compiling waits until shader() is called, so
 * prepare() has to come first. The text functions are static and share no state: they fetch named
 * pieces, fill in their @ tokens and append them in a fixed order.
 */
#include "Render/Effects/ThreeD/Quick3DSceneShader.h"

#include <algorithm>

#include "Render/Effects/Common/EffectShaderText.h"
#include "Render/Effects/ThreeD/Quick3DShaderLib.h"
#include "Render/GPU/GLShader.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

constexpr int kModelCount = 2;
constexpr int kBendAxisMax = 2;

std::string withIndex(std::string text, int index) {
    EffectReplaceToken(text, "@N@", std::to_string(index + 1));
    return text;
}

// The index goes in before the body, so an @N@ inside the body would stay in the text; bodies must
// not depend on the model's number.
std::string withBody(const char* piece, int index, const std::string& body) {
    std::string text = withIndex(Quick3DShaderLib::ScenePiece(piece), index);
    EffectReplaceToken(text, "@BODY@", body);
    return text;
}

// The layer model's body: the solid or hollow relief, eroded or not.
std::string layerBody(bool hole, bool eroded) {
    std::string body = Quick3DShaderLib::ScenePiece("layer-head");
    std::string shape = Quick3DShaderLib::ScenePiece(hole ? "layer-hole" : "layer-solid");
    EffectReplaceToken(shape, "@PROFILE@", Quick3DShaderLib::ScenePiece("layer-profile"));
    body += shape;
    if (!eroded) return body;
    // Erosion wraps the finished body: head, the plain shape, the erosion step for a hollow or
    // solid shape, tail.
    return Quick3DShaderLib::ScenePiece("erode-head") + body +
           Quick3DShaderLib::ScenePiece(hole ? "layer-erode-hole" : "layer-erode-solid") +
           Quick3DShaderLib::ScenePiece("erode-tail");
}

// The body of a model of the type; a type outside 1..8 has none (its distance stays 20000).
std::string pureBody(int type, bool hole) {
    if (type == 1) return layerBody(hole, false);
    if (type < 2 || type > Quick3DSceneShader::kMaxModelType) return std::string();
    return Quick3DShaderLib::ScenePiece("body-" + std::to_string(type));
}

// The layer, box, cylinder, pyramid and prism have an eroded form. For plane, sphere and torus (2,
// 3, 6) the default returns the plain body, so the decay switch leaves their text unchanged.
std::string erodedBody(int type, bool hole) {
    switch (type) {
        case 1:
            return layerBody(hole, true);
        case 4:
        case 5:
        case 7:
        case 8:
            return Quick3DShaderLib::ScenePiece("erode-head") +
                   Quick3DShaderLib::ScenePiece("erode-" + std::to_string(type)) +
                   Quick3DShaderLib::ScenePiece("erode-tail");
        default:
            return pureBody(type, hole);
    }
}

// The first argument of opSmoothSubtraction is the model taken away, so cases 2 and 3 differ just
// in argument order. Blend 0 is served by the default.
const char* blendExpression(int blend) {
    switch (blend) {
        case 1:
            return "opSmoothUnion(m1, m2)";
        case 2:
            return "opSmoothSubtraction(m1, m2)";
        case 3:
            return "opSmoothSubtraction(m2, m1)";
        case 4:
            return "opSmoothIntersection(m1, m2)";
        case 5:
            return "mix(m1, m2, modelMix)";
        default:
            return "min(m1, m2)";
    }
}

}  // namespace

// Decides whether prepare() keeps the program. A new field that shapes the text has to be compared
// here, or a change to it would leave the old program in use.
bool Quick3DSceneChoices::operator==(const Quick3DSceneChoices& o) const {
    for (int i = 0; i < kModelCount; ++i) {
        if (modelPresent[i] != o.modelPresent[i] || hole[i] != o.hole[i] || bend[i] != o.bend[i] ||
            bendAxis[i] != o.bendAxis[i] || decay[i] != o.decay[i] ||
            modelType[i] != o.modelType[i] || materials[i] != o.materials[i]) {
            return false;
        }
    }
    return blend == o.blend;
}

Quick3DSceneShader::Quick3DSceneShader() = default;
Quick3DSceneShader::~Quick3DSceneShader() = default;
Quick3DSceneShader::Quick3DSceneShader(const Quick3DSceneShader&) {}

// The bend axis later indexes a three-entry array, so it must lie in 0..2. modelType is left
// alone, because pureBody answers an unknown type with an empty body. A blend of 7 becomes 5, and
// -1 becomes 0.
Quick3DSceneChoices Quick3DSceneShader::Clamped(const Quick3DSceneChoices& choices) {
    Quick3DSceneChoices c = choices;
    c.blend = std::clamp(c.blend, 0, kMaxBlend);
    for (int i = 0; i < kModelCount; ++i)
        c.bendAxis[i] = std::clamp(c.bendAxis[i], 0, kBendAxisMax);
    return c;
}

void Quick3DSceneShader::prepare(const Quick3DSceneChoices& choices) {
    const Quick3DSceneChoices c = Clamped(choices);
    // Clamped values are compared with clamped ones, so a blend of 9 sent every frame equals the
    // stored 5 and returns here, before the warning is logged again. A program that failed to
    // build is still non-null, so it is not replaced for the same choices.
    if (mProgram && c == mChoices) return;
    if (c.blend != choices.blend) {
        ZELogWarn("Quick3D: model blend %d is outside 0..%d, %d is used", choices.blend, kMaxBlend,
                  c.blend);
    }
    mChoices = c;
    mFailed = false;
    mProgram =
        std::make_shared<GLShader>(Quick3DShaderLib::SceneVertexShader(), FragmentText(c), true);
    // Attribute locations take effect when a program is linked, so they are set here, before
    // shader() builds it.
    mProgram->addAttributeBinding("position", 0);
    mProgram->addAttributeBinding("input_uv", 1);
}

// After a failure mFailed stops further build attempts and log lines. prepare() with different
// choices clears it, and so does unprepare().
std::shared_ptr<GLShader> Quick3DSceneShader::shader() {
    if (!mProgram || mFailed) return nullptr;
    mProgram->buildShader();
    if (!mProgram->linked()) {
        mFailed = true;
        ZELogError("Quick3D: the scene program does not build; the scene is not drawn");
        return nullptr;
    }
    return mProgram;
}

// mChoices is kept, yet the null program alone makes the next prepare() start again, even for
// equal choices.
void Quick3DSceneShader::unprepare() {
    mProgram.reset();
    mFailed = false;
}

std::string Quick3DSceneShader::layerSolidFunction(bool eroded) { return layerBody(false, eroded); }

std::string Quick3DSceneShader::layerHoleFunction(bool eroded) { return layerBody(true, eroded); }

std::string Quick3DSceneShader::modelPureFunction(const Quick3DSceneChoices& c, int index,
                                                  const std::string& name) {
    std::string text = withBody("model-pure", index, pureBody(c.modelType[index], c.hole[index]));
    EffectReplaceToken(text, "sdfPureModel", name);
    return text;
}

std::string Quick3DSceneShader::modelEdgeDecayFunction(const Quick3DSceneChoices& c, int index) {
    const int type = c.modelType[index];
    const bool hole = c.hole[index];
    return withBody("model-data", index,
                    c.decay[index] ? erodedBody(type, hole) : pureBody(type, hole));
}

std::string Quick3DSceneShader::modelFunction(const Quick3DSceneChoices& c) {
    std::string text;
    for (int i = 0; i < kModelCount; ++i) {
        // Emitted even for an absent model, unlike the two pieces after the check.
        text += modelPureFunction(c, i, "sdfPureModel");
        if (!c.modelPresent[i]) continue;
        text += modelEdgeDecayFunction(c, i);
        text += withIndex(Quick3DShaderLib::ScenePiece("model-call"), i);
    }
    text += Quick3DShaderLib::ScenePiece("scene-head");
    for (int i = 0; i < kModelCount; ++i) {
        if (!c.modelPresent[i]) continue;
        std::string model = withIndex(Quick3DShaderLib::ScenePiece("scene-model"), i);
        std::string bend;
        if (c.bend[i]) {
            bend = withIndex(Quick3DShaderLib::ScenePiece("scene-bend"), i);
            static const char* const kAxis[] = {"X", "Y", "Z"};
            EffectReplaceToken(bend, "@AXIS@", kAxis[c.bendAxis[i]]);
        }
        EffectReplaceToken(model, "@BEND@", bend);
        text += model;
    }
    if (c.modelPresent[0] && c.modelPresent[1]) {
        std::string both = Quick3DShaderLib::ScenePiece("scene-both");
        EffectReplaceToken(both, "@BLEND@", blendExpression(c.blend));
        text += both;
    } else if (c.modelPresent[0] || c.modelPresent[1]) {
        // With model 2 alone i is 1, so withIndex numbers the piece 2 while its tag is 1.0: the
        // tag counts from zero.
        const int i = c.modelPresent[0] ? 0 : 1;
        std::string one = withIndex(Quick3DShaderLib::ScenePiece("scene-one"), i);
        EffectReplaceToken(one, "@TAG@", i == 0 ? "0.0" : "1.0");
        text += one;
    } else {
        text += Quick3DShaderLib::ScenePiece("scene-none");
    }
    text += Quick3DShaderLib::ScenePiece("scene-short");
    return text;
}

std::string Quick3DSceneShader::sceneHitFunction(const Quick3DSceneChoices& c) {
    std::string text = Quick3DShaderLib::ScenePiece("hit-head");
    for (int i = 0; i < kModelCount; ++i) {
        if (c.modelPresent[i]) text += withIndex(Quick3DShaderLib::ScenePiece("hit-model"), i);
    }
    return text + Quick3DShaderLib::ScenePiece("hit-tail");
}

std::string Quick3DSceneShader::shadeFunction() { return Quick3DShaderLib::ScenePiece("shade"); }

// GLSL needs a name declared before its use, which restricts this order. The main piece comes
// ahead of the generated model, shade and hit functions, so those it calls must be declared
// earlier in the text. Clamping here lets callers pass raw choices; for prepare() it changes
// nothing.
std::string Quick3DSceneShader::FragmentText(const Quick3DSceneChoices& choices) {
    const Quick3DSceneChoices c = Clamped(choices);
    const Quick3DMaterialChoices* m = c.materials;
    std::string text = Quick3DShaderLib::SceneFragmentDefine();
    text += Quick3DMaterialData::GetDefineStr(m, kModelCount);
    text += Quick3DShaderLib::SceneFragmentUniform();
    text += Quick3DMaterialData::GetUniformStr(m, kModelCount);
    text += Quick3DShaderLib::SceneFragmentFuncDeclare();
    text += Quick3DMaterialData::GetFuncDeclareStr(m, kModelCount);
    text += Quick3DShaderLib::SceneFragmentFunc();
    text += Quick3DMaterialData::GetFuncStr(m, kModelCount);
    text += Quick3DMaterialData::GetMainFunc(m, kModelCount);
    text += Quick3DShaderLib::SceneFragmentMain();
    text += modelFunction(c);
    text += shadeFunction();
    text += sceneHitFunction(c);
    return text;
}

}  // namespace Tolvane::Core
