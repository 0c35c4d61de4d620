/*
 * Finds or builds the shader program for a (background, mode) pair of one pass. select tries the
 * program it returned last, then the shared manager, then build, which keeps this object's own
 * programs by key.
 */
#include "Render/GPU/BlendPassPrograms.h"

#include "Render/GPU/BlendPassShaders.h"

namespace Tolvane::Core {

BlendPassPrograms::BlendPassPrograms(const char* passName, const char* vertexText,
                                     const char* fragmentText)
    : mPassName(passName), mVertexText(vertexText), mFragmentText(fragmentText) {}

std::shared_ptr<GLShader> BlendPassPrograms::build(const std::shared_ptr<GLShaderManager>& shaders,
                                                   bool withBackground, BlendMode mode,
                                                   bool registerOnly) {
    const std::string key = MakeBlendShaderKey(mPassName, withBackground, mode);
    if (registerOnly) {
        if (!shaders) return nullptr;
        GLShaderProperty property;
        property.vertexSource = MakeBlendVertexSource(mVertexText, withBackground);
        property.fragmentSource = MakeBlendFragmentSource(mFragmentText, withBackground, mode);
        property.priority = kGLShaderPriority2;
        property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
        shaders->addShader(key, property);
        return shaders->getShader(key);
    }
    auto cached = mOwn.find(key);
    if (cached != mOwn.end()) return cached->second;
    auto shader = std::make_shared<GLShader>(
        MakeBlendVertexSource(mVertexText, withBackground),
        MakeBlendFragmentSource(mFragmentText, withBackground, mode), false);
    // The same locations as in the registered variant, so one vertex layout serves both.
    shader->addAttributeBinding("position", 0);
    shader->addAttributeBinding("inCoords", 1);
    mOwn.emplace(key, shader);
    return shader;
}

GLShader& BlendPassPrograms::select(const std::shared_ptr<GLShaderManager>& shaders,
                                    bool withBackground, BlendMode mode) {
    // Skips making the key and looking it up. mSelected must be tested too: the remembered pair
    // starts as no background and Normal, so a first request for that pair would otherwise
    // dereference a null pointer.
    if (mSelected && mSelectedBackground == withBackground && mSelectedMode == mode) {
        return *mSelected;
    }
    mSelectedBackground = withBackground;
    mSelectedMode = mode;
    mSelected =
        shaders ? shaders->getShader(MakeBlendShaderKey(mPassName, withBackground, mode)) : nullptr;
    // Not null afterwards, since build without registerOnly returns either a cached program or a
    // new one.
    if (!mSelected) mSelected = build(shaders, withBackground, mode, false);
    return *mSelected;
}

void BlendPassPrograms::clear() {
    mSelected.reset();
    mOwn.clear();
}

}  // namespace Tolvane::Core
