// The root of one render tree and its main composition. It owns the tree's GPU state
// (GLGlobalSettings, made over the template's Config) and every composition registered under
// its name; every layer and composition of the tree reaches it through manager(), and the GPU
// services through glGlobalSettings().
//
// Teardown order: the main composition is unprepared (effects and layers give their pooled
// textures back), the registered compositions are deleted, the GPU state is released, and the
// main composition's own layers are destroyed last, by the composition base.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Render/Tree/RenderComp.h"

namespace Tolvane {
namespace Core {

class Config;

class RenderManager : public RenderComp {
public:
    // The config is not owned; glContext is the platform context handle the tree draws with.
    RenderManager(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                  int outputFramebuffer);
    RenderManager(Config* config, bool flip, unsigned int outputTexture, int outputFramebuffer);
    ~RenderManager() override;

    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    int width(bool scaled) const override { return compWidth(scaled); }
    int height(bool scaled) const override { return compHeight(scaled); }
    RenderManager* manager() const override;
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override { return mGLGlobalSettings; }
    // The main composition's size, converted by the resolution ratio when scaled.
    int compWidth(bool scaled) const override;
    int compHeight(bool scaled) const override;

    // Takes ownership of the composition under its name; a taken name or null is refused.
    void addComp(RenderComp* comp);
    // The composition registered under that name, or null.
    RenderComp* comp(const std::string& name) const;

    Config* config() const { return mConfig; }
    void* glContext() const { return mGLContext; }
    void setGLContext(void* context) { mGLContext = context; }

private:
    Config* mConfig;
    void* mGLContext;
    std::shared_ptr<GLGlobalSettings> mGLGlobalSettings;
    std::map<std::string, RenderComp*> mComps;
    mutable std::mutex mCompsMutex;
};

}  // namespace Core
}  // namespace Tolvane
