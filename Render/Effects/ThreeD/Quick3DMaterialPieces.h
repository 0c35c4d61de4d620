// The text pieces of the Quick3D materials, one class per piece: records (GetDefineStr), the
// uniform line of material index i (GetUniformStr), forward declarations (GetFuncDeclareStr),
// the functions both materials share (GetFuncStr) and the render function of one material
// (GetMainFunc). The texts are cut from Quick3DMaterials.glsl. Quick3DReflectShader is a record
// only: no material choice selects it.
#pragma once

#include <string>

#include "Render/Effects/ThreeD/Quick3DMaterialData.h"

namespace Tolvane::Core {

class Quick3DBlinnPhongShader {
public:
    static std::string GetDefineStr();
    static std::string GetUniformStr(int index);
    static std::string GetFuncDeclareStr();
    static std::string GetFuncStr();
    static std::string GetMainFunc(const Quick3DMaterialChoices& material, int index);
};

class Quick3DPBRShader {
public:
    static std::string GetDefineStr();
    static std::string GetUniformStr(int index);
    static std::string GetFuncDeclareStr();
    static std::string GetFuncStr();
    static std::string GetMainFunc(const Quick3DMaterialChoices& material, int index);
};

class Quick3DDepthShader {
public:
    static std::string GetDefineStr();
    static std::string GetUniformStr(int index);
    static std::string GetFuncDeclareStr();
    static std::string GetFuncStr();
    static std::string GetMainFunc(const Quick3DMaterialChoices& material, int index);
};

class Quick3DFresnelShader {
public:
    static std::string GetDefineStr();
    static std::string GetUniformStr(int index);
    static std::string GetFuncDeclareStr();
    static std::string GetFuncStr();
    static std::string GetMainFunc(const Quick3DMaterialChoices& material, int index);
};

class Quick3DReflectShader {
public:
    static std::string GetDefineStr();
    static std::string GetUniformStr(int index);
    static std::string GetFuncDeclareStr();
    static std::string GetFuncStr();
    static std::string GetMainFunc(const Quick3DMaterialChoices& material, int index);
};

// The material piece text of that name with @I@ put as the index.
std::string Quick3DMaterialPiece(const std::string& name, int index);

}  // namespace Tolvane::Core
