/*
 * Cuts the prefix off the main composition's name: with prefix "a_", "a_Main" gives "Main", but a
 * name equal to the prefix stays whole.
 */
#include "Camera/OverlayTemplateId.h"

#include "Render/Import/Model/Config.h"

namespace Tolvane::Core {

std::string OverlayTemplateId(const Config& config) {
    const std::string name = config.mainCompName();
    const std::string prefix = config.prefix();
    if (!prefix.empty() && name.size() > prefix.size() &&
        name.compare(0, prefix.size(), prefix) == 0)
        return name.substr(prefix.size());
    return name;
}

}  // namespace Tolvane::Core
