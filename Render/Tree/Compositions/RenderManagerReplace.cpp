/*
 * Applies the Config's replace JSON to the tree's sources and creates the tree's
 * ReplaceSourceManager on first use.
 */
#include "Render/Import/Model/Config.h"
#include "Render/Sources/ReplaceSourceManager.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

std::vector<ReplaceOutcome> RenderManager::handleConfigReplaceJson(
    const ReplaceTextPainter& painter) {
    if (mConfig == nullptr) return {};
    std::vector<std::string> keys;
    // The keys are copied out first, so the replacement does not walk the registry while changing
    // it.
    for (const auto& entry : allSources()) keys.push_back(entry.first);
    return ReplaceSourceManager2::replace(this, std::move(keys), mConfig->replaceJson(), mConfig,
                                          painter);
}

ReplaceSourceManager* RenderManager::replaceSourceManager() {
    // Concurrent first callers wait here and get the same object, which the tree owns.
    std::call_once(mReplaceSourceManagerMade, [this] {
        mReplaceSourceManager = std::make_unique<ReplaceSourceManager>(this);
    });
    return mReplaceSourceManager.get();
}

}  // namespace Tolvane::Core
