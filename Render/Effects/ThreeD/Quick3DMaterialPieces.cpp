/*
 * Produces the GLSL text of each material piece by cutting named sections out of one embedded
 * source and replacing the tokens in them. The shared sections are taken with index 0, while
 * uniform lines and main functions carry the material's own index. The main functions of the two
 * lighting models also put in the expressions for their inputs, each either a uniform field or a
 * texture lookup. That choice is fixed in the text, so changing a source needs a new program,
 * whereas changing a constant needs only a uniform.
 */
#include "Render/Effects/ThreeD/Quick3DMaterialPieces.h"

#include "Render/Effects/Common/EffectShaderText.h"

// Declared outside the namespace so that it refers to the global symbol; inside Tolvane::Core it
// would name a different variable.
extern const char Render_Effects_ThreeD_Quick3DMaterials_glsl[];

namespace Tolvane::Core {

namespace {

// For PBRMaterialData, pbrMaterial and 1 this gives "uniform PBRMaterialData pbrMaterial1;".
// Quick3DMaterialData::submit() builds its uniform names from the same name and index.
std::string uniformLine(const char* record, const char* name, int index) {
    return std::string("uniform ") + record + " " + name + std::to_string(index) + ";\n";
}

// The GLSL expression of a value taken from a constant (type 0 or below) or from texture map
// layer type (1..4; higher values read layer 1) through the material's mapping.
std::string mapSource(const Quick3DMaterialChoices& material, int type) {
    // Both callers deal with types of 0 and below themselves, so the fallback here serves types
    // above 4. Mapping 2 with type 3 gives "sphereMapping(mapData[2], localPosition, localNormal,
    // 8.0)"; localPosition and localNormal must therefore be in scope wherever the token stands in
    // the GLSL.
    const int layer = type >= 1 && type <= 4 ? type - 1 : 0;
    return std::string(Quick3DMaterialData::IndexToUVMappingName(
               static_cast<unsigned>(material.uvMapping))) +
           "(mapData[" + std::to_string(layer) + "], localPosition, localNormal, 8.0)";
}

// Gives a three-part colour from either source; the alpha is dropped.
std::string colorSource(const Quick3DMaterialChoices& material, const std::string& constant) {
    if (material.baseColorType <= 0) return constant + ".baseColor.rgb";
    return mapSource(material, material.baseColorType) + ".rgb";
}

// A texture gives the luma of its colour, kept in the bounds the constant is given.
std::string scalarSource(const Quick3DMaterialChoices& material, int type,
                         const std::string& constant, const char* low, const char* high) {
    // The constant is returned without a clamp because submit() has already bounded it.
    if (type <= 0) return constant;
    // Box mapping, type 2 and the roughness bounds give "clamp(RGB2Luma(boxMapping(mapData[1],
    // localPosition, localNormal, 8.0).rgb), 0.05, 1.0)". The bounds are passed as text with a
    // decimal point, so that they read as GLSL floats.
    return std::string("clamp(RGB2Luma(") + mapSource(material, type) + ".rgb), " + low + ", " +
           high + ")";
}

}  // namespace

std::string Quick3DMaterialPiece(const std::string& name, int index) {
    std::string text = EffectGlslPiece(Render_Effects_ThreeD_Quick3DMaterials_glsl, name);
    EffectReplaceToken(text, "@I@", std::to_string(index));
    return text;
}

// This text is written once for all materials, so it must not depend on the index; the 0 only
// fills the parameter.
std::string Quick3DBlinnPhongShader::GetDefineStr() {
    return Quick3DMaterialPiece("phong-define", 0);
}
std::string Quick3DBlinnPhongShader::GetUniformStr(int index) {
    return uniformLine("PhongMaterialData", "phongMaterial", index);
}
// The kPieces table calls every function of a piece, so one without declarations returns an empty
// string.
std::string Quick3DBlinnPhongShader::GetFuncDeclareStr() { return std::string(); }
std::string Quick3DBlinnPhongShader::GetFuncStr() { return Quick3DMaterialPiece("phong-func", 0); }
std::string Quick3DBlinnPhongShader::GetMainFunc(const Quick3DMaterialChoices& material,
                                                 int index) {
    std::string text = Quick3DMaterialPiece("phong-main", index);
    // The @I@ tokens are already replaced at this point; the inserted expression carries its index
    // itself, as in phongMaterial1.baseColor.rgb.
    EffectReplaceToken(text, "@BASE@",
                       colorSource(material, "phongMaterial" + std::to_string(index)));
    return text;
}

std::string Quick3DPBRShader::GetDefineStr() { return Quick3DMaterialPiece("pbr-define", 0); }
std::string Quick3DPBRShader::GetUniformStr(int index) {
    return uniformLine("PBRMaterialData", "pbrMaterial", index);
}
std::string Quick3DPBRShader::GetFuncDeclareStr() { return Quick3DMaterialPiece("pbr-declare", 0); }
std::string Quick3DPBRShader::GetFuncStr() { return Quick3DMaterialPiece("pbr-func", 0); }
// Replaces three tokens, each by its own source, so the base colour may come from a texture while
// metallic and roughness stay constants.
std::string Quick3DPBRShader::GetMainFunc(const Quick3DMaterialChoices& material, int index) {
    const std::string name = "pbrMaterial" + std::to_string(index);
    std::string text = Quick3DMaterialPiece("pbr-main", index);
    EffectReplaceToken(text, "@BASE@", colorSource(material, name));
    // These bounds must agree with kMaxMetallic and, for the roughness below, kMinRoughness in
    // Quick3DMaterialData.cpp.
    EffectReplaceToken(
        text, "@METALLIC@",
        scalarSource(material, material.metallicType, name + ".metallic", "0.0", "0.95"));
    EffectReplaceToken(
        text, "@ROUGHNESS@",
        scalarSource(material, material.roughnessType, name + ".roughness", "0.05", "1.0"));
    return text;
}

std::string Quick3DDepthShader::GetDefineStr() { return Quick3DMaterialPiece("depth-define", 0); }
std::string Quick3DDepthShader::GetUniformStr(int index) {
    return uniformLine("DepthMaterial", "depthMaterial", index);
}
std::string Quick3DDepthShader::GetFuncDeclareStr() { return std::string(); }
std::string Quick3DDepthShader::GetFuncStr() { return Quick3DMaterialPiece("depth-func", 0); }
// The choices are ignored because the gradient's type, coordinate space and stop count reach the
// program as uniforms.
std::string Quick3DDepthShader::GetMainFunc(const Quick3DMaterialChoices&, int index) {
    return Quick3DMaterialPiece("depth-main", index);
}

std::string Quick3DFresnelShader::GetDefineStr() {
    return Quick3DMaterialPiece("fresnel-define", 0);
}
std::string Quick3DFresnelShader::GetUniformStr(int index) {
    return uniformLine("FresnelMaterial", "fresnelMaterial", index);
}
std::string Quick3DFresnelShader::GetFuncDeclareStr() { return std::string(); }
// Fresnel has no shared functions; its code is all in the main text written for each material.
std::string Quick3DFresnelShader::GetFuncStr() { return std::string(); }
std::string Quick3DFresnelShader::GetMainFunc(const Quick3DMaterialChoices&, int index) {
    return Quick3DMaterialPiece("fresnel-main", index);
}

std::string Quick3DReflectShader::GetDefineStr() {
    return Quick3DMaterialPiece("reflect-define", 0);
}
std::string Quick3DReflectShader::GetUniformStr(int index) {
    return uniformLine("ReflectMaterial", "reflectMaterial", index);
}
std::string Quick3DReflectShader::GetFuncDeclareStr() { return std::string(); }
std::string Quick3DReflectShader::GetFuncStr() { return std::string(); }
std::string Quick3DReflectShader::GetMainFunc(const Quick3DMaterialChoices&, int) {
    return std::string();
}

}  // namespace Tolvane::Core
