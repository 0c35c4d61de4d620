/*
 * Builds one render tree's root and takes it down. Construction makes the shared GPU settings over
 * the given config; the shorter constructor delegates with a null context. Compositions are then
 * added by name and looked up under one mutex. The destructor is the only place here that deletes
 * them.
 */
#include "Render/Tree/RenderManager.h"

#include <utility>

namespace Tolvane {
namespace Core {

RenderManager::RenderManager(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderComp(nullptr, std::string(), flip, outputTexture, outputFramebuffer),
      mConfig(config),
      mGLContext(glContext),
      mGLGlobalSettings(std::make_shared<GLGlobalSettings>(config)) {}

RenderManager::RenderManager(Config* config, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderManager(config, nullptr, flip, outputTexture, outputFramebuffer) {}

// The map is swapped out under the lock, so the unprepare and delete calls run without the mutex
// held and a lookup made from them finds an empty map instead of deadlocking. All compositions are
// unprepared before the first is deleted.
RenderManager::~RenderManager() {
    unprepare();
    std::map<std::string, RenderComp*> comps;
    {
        std::lock_guard<std::mutex> lock(mCompsMutex);
        comps.swap(mComps);
    }
    for (auto& entry : comps) entry.second->unprepare();
    for (auto& entry : comps) delete entry.second;
}

RenderManager* RenderManager::manager() const { return const_cast<RenderManager*>(this); }

int RenderManager::compWidth(bool scaled) const {
    const int w = RenderComp::compWidth(false);
    return scaled && mGLGlobalSettings && mGLGlobalSettings->mRenderSettings
               ? mGLGlobalSettings->mRenderSettings->convertByResolutionRatio(w)
               : w;
}

int RenderManager::compHeight(bool scaled) const {
    const int h = RenderComp::compHeight(false);
    return scaled && mGLGlobalSettings && mGLGlobalSettings->mRenderSettings
               ? mGLGlobalSettings->mRenderSettings->convertByResolutionRatio(h)
               : h;
}

// With a taken name, emplace keeps the earlier entry and does not store the new pointer, so the
// destructor will not delete it.
void RenderManager::addComp(RenderComp* comp) {
    if (comp == nullptr || comp == this) return;
    std::lock_guard<std::mutex> lock(mCompsMutex);
    mComps.emplace(comp->name(), comp);
}

RenderComp* RenderManager::comp(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mCompsMutex);
    auto it = mComps.find(name);
    return it == mComps.end() ? nullptr : it->second;
}

}  // namespace Core
}  // namespace Tolvane
