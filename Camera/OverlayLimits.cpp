#include "Camera/OverlayLimits.h"

#include <string>

#include "Render/Common/WorkLimits.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateLimits.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

bool OverlayLimits::templateFits(const Config& config, const char* kind) {
    const std::string problem = TemplateLimits::problemOf(config);
    if (problem.empty()) return true;
    ZELogError("The %s template %s is refused: %s", kind, config.folderPath().c_str(),
               problem.c_str());
    return false;
}

bool OverlayLimits::treeFits(const RenderComp& tree, const char* kind) {
    if (tree.drawsTooManyLayers()) {
        ZELogError("The %s is refused: one frame would draw more than %lld layers with it", kind,
                   static_cast<long long>(WorkLimits::kMaxLayerInstances));
        return false;
    }
    if (const RenderLayer* layer = tree.layerWithTooManyEffects()) {
        ZELogError("The %s is refused: its layer %s carries more than %lld effects", kind,
                   layer->layerID().c_str(), static_cast<long long>(WorkLimits::kMaxLayerEffects));
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
