// The length of a user's video file, for laying videos out over a dynamic template. Asks the
// process-wide media information provider, which tests replace to answer without media files.
#pragma once

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

namespace Tolvane::Core {

// Length in seconds of the file's video: its duration, or frame count / frame rate when the
// duration is unknown; 0 when the file cannot be read.
double UserVideoLength(const ZeReplaceableAssetInfo& file);

}  // namespace Tolvane::Core
