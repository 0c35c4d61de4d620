// Description of a shader program to register in a tree's shader manager.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Tolvane::Core {

// Which of the shader manager's four maps takes a program. It orders the building at commit and
// the search of GLShaderManager::getShader; it has no other effect.
enum GLShaderCachePriority : int32_t {
    kGLShaderPriority0 = 0,
    kGLShaderPriority1 = 1,
    kGLShaderPriority2 = 2,
    kGLShaderPriority3 = 3,
};

struct GLShaderProperty {
    // The sources are written for GLSL ES 3.00 / GLSL 3.30 (in/out style), not GLSL ES 1.00.
    bool useGLSL3 = false;
    std::string vertexSource;
    std::string fragmentSource;
    GLShaderCachePriority priority = kGLShaderPriority0;
    // Attribute locations bound before linking.
    std::map<std::string, int32_t> attributeBindings;
};

}  // namespace Tolvane::Core
