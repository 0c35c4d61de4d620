/*
 * Probes the file's path once, prefers a positive duration to the frame count, and never divides
 * by a zero rate.
 */
#include "Render/Import/UserVideoLength.h"

#include "Render/Sources/MediaInfoProvider.h"

namespace Tolvane::Core {

double UserVideoLength(const ZeReplaceableAssetInfo& file) {
    MediaInfo info;
    MediaInfoProvider::shared()->probe(file.path, info);
    if (info.duration > 0.0) return info.duration;
    return info.fps > 0.0 ? static_cast<double>(info.frameCount) / info.fps : 0.0;
}

}  // namespace Tolvane::Core
