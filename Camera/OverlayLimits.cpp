/*
 * Turns each limit check into a yes or no: an empty problem text means the limits are kept, any
 * other is logged and refused.
 */
#include "Camera/OverlayLimits.h"

#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateLimits.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

bool OverlayLimits::templateFits(const Config& config, const char* kind) {
    const std::string problem = TemplateLimits::problemOf(config);
    if (problem.empty()) return true;
    ZELogError("The %s template %s is refused: %s", kind, config.folderPath().c_str(),
               problem.c_str());
    return false;
}

// Weighs the tree as it stands, so the overlay must already be in it.
bool OverlayLimits::treeFits(const RenderComp& tree, const char* kind) {
    const std::string problem = tree.weightProblem();
    if (problem.empty()) return true;
    ZELogError("The %s is refused: %s", kind, problem.c_str());
    return false;
}

}  // namespace Tolvane::Core
