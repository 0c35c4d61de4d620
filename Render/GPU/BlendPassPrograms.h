// The programs of one blend pass, one per (background, mode) pair, keyed
// "<pass name>_<1 or 0>_<mode>". The pass registers the mode-0 pair in the tree's shader manager;
// a pair the manager does not hold is built here on first use and kept until clear().
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Render/GPU/BlendMode.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"

namespace Tolvane::Core {

class BlendPassPrograms {
public:
    // The texts must outlive this object (they are the embedded shader constants).
    BlendPassPrograms(const char* passName, const char* vertexText, const char* fragmentText);

    // registerOnly: registers the pair's program in shaders and returns what they hold under
    // its key (null without a manager). Otherwise this object's own program for the pair.
    std::shared_ptr<GLShader> build(const std::shared_ptr<GLShaderManager>& shaders,
                                    bool withBackground, BlendMode mode, bool registerOnly);
    // The program for the pair: the last one selected while the pair stays the same, else the
    // manager's, else this object's own.
    GLShader& select(const std::shared_ptr<GLShaderManager>& shaders, bool withBackground,
                     BlendMode mode);
    // Drops the selected program and the own ones (their GL objects go with the context).
    void clear();

private:
    const char* mPassName;
    const char* mVertexText;
    const char* mFragmentText;
    std::shared_ptr<GLShader> mSelected;
    bool mSelectedBackground = false;
    BlendMode mSelectedMode = kBlendNormal;
    std::map<std::string, std::shared_ptr<GLShader>> mOwn;
};

}  // namespace Tolvane::Core
