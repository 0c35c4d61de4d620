/*
 * Maps a fit type and two ratios to a scale and a fill flag, without state: for sx 1.5 and sy 2,
 * type 0 gives 2 and type 1 gives 1.5.
 */
#include "Camera/CameraLayerFit.h"

#include <algorithm>

namespace Tolvane::Core {

CameraLayerFit CameraFitForType(int fitType, float sx, float sy) {
    CameraLayerFit fit;
    // When this is false, scale stays 1 and must not be applied.
    fit.setsScale = fitType >= 0 && fitType <= 6;
    switch (fitType) {
        case 0:
            fit.scale = std::max(sx, sy);
            break;
        case 1:
        case 2:
            fit.scale = std::min(sx, sy);
            break;
        case 3:
        case 4:
            fit.scale = sx;
            break;
        case 5:
        case 6:
            fit.scale = sy;
            break;
        default:
            break;
    }
    fit.blurredFill = fitType == 1 || fitType == 4 || fitType == 6;
    return fit;
}

}  // namespace Tolvane::Core
