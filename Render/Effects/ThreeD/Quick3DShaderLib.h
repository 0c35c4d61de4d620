// The fixed texts of the Quick3D scene program, cut from the .glsl pieces beside this file:
// definitions (constants, macros, records, program-wide variables), uniforms, forward
// declarations, the fixed function library, main and the vertex stage.
#pragma once

#include <string>

namespace Tolvane::Core::Quick3DShaderLib {

const std::string& SceneFragmentDefine();
const std::string& SceneFragmentUniform();
const std::string& SceneFragmentFuncDeclare();
const std::string& SceneFragmentFunc();
const std::string& SceneFragmentMain();
const std::string& SceneVertexShader();
// A named piece of the generated parts (model bodies, blends, bend), empty when there is none.
std::string ScenePiece(const std::string& name);

}  // namespace Tolvane::Core::Quick3DShaderLib
