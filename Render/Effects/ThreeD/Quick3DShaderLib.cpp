/*
 * Cuts named pieces out of one embedded GLSL text and serves the vertex stage whole from a second.
 * The fixed pieces are cached in local statics, while ScenePiece cuts afresh on each call and
 * returns a string of its own, which the scene shader can then edit token by token.
 */
#include "Render/Effects/ThreeD/Quick3DShaderLib.h"

#include "Render/Effects/Common/EffectShaderText.h"

extern const char Render_Effects_ThreeD_Quick3DSceneLib_glsl[];
extern const char Render_Effects_ThreeD_Quick3DSceneVertex_glsl[];

namespace Tolvane::Core::Quick3DShaderLib {

// Each fixed piece is cut once and kept for the life of the process.
const std::string& SceneFragmentDefine() {
    static const std::string kText = ScenePiece("define");
    return kText;
}

const std::string& SceneFragmentUniform() {
    static const std::string kText = ScenePiece("uniform");
    return kText;
}

const std::string& SceneFragmentFuncDeclare() {
    static const std::string kText = ScenePiece("declare");
    return kText;
}

const std::string& SceneFragmentFunc() {
    static const std::string kText = ScenePiece("func");
    return kText;
}

const std::string& SceneFragmentMain() {
    static const std::string kText = ScenePiece("main");
    return kText;
}

const std::string& SceneVertexShader() {
    // Built from a bare character array, so that text has to end in a zero byte.
    static const std::string kText = Render_Effects_ThreeD_Quick3DSceneVertex_glsl;
    return kText;
}

std::string ScenePiece(const std::string& name) {
    return EffectGlslPiece(Render_Effects_ThreeD_Quick3DSceneLib_glsl, name);
}

}  // namespace Tolvane::Core::Quick3DShaderLib
