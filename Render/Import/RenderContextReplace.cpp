/*
 * Applies the config's replacement description to the render tree and hands back the outcomes.
 * Dynamic templates and the others take different routes, but both end in the same refresh of
 * mReplaceSources. Without a config or a description, neither the tree nor the map is touched.
 */
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/ReplaceSourceManager2.h"

namespace Tolvane::Core {

std::vector<ReplaceOutcome> RenderContext::handleConfigReplaceJson(
    const ReplaceTextPainter& painter) {
    Config* description = config();
    if (description == nullptr || description->replaceJson().empty()) return {};
    std::vector<ReplaceOutcome> outcomes;
    if ((description->templateType() & TemplateTypeDynamic) != 0) {
        // The worker lives only in this branch, so its outcomes are copied out before it goes.
        ReplaceSourceManager2 worker(this, this, painter);
        worker.replace(description->replaceJson());
        outcomes = worker.outcomes();
    } else {
        outcomes = RenderManager::handleConfigReplaceJson(painter);
    }
    // Replaced sources were deleted: the map names the ones now under each asset's key.
    for (auto& entry : mReplaceSources) entry.second = source(entry.first);
    return outcomes;
}

}  // namespace Tolvane::Core
