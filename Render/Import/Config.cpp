/*
 * Creates the render settings on the first request and returns the same object afterwards.
 */
#include "Render/Import/Config.h"

namespace Tolvane {
namespace Core {

RenderSettings* Config::getSettings() {
    if (!mSettings) mSettings = std::make_unique<RenderSettings>();
    return mSettings.get();
}

}  // namespace Core
}  // namespace Tolvane
