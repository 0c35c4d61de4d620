#include "Render/Import/UserVideoLength.h"

namespace Tolvane::Core {

double UserVideoLength(const ZeReplaceableAssetInfo&) {
    return 0.0;
}

}  // namespace Tolvane::Core
