// The per-path cache of media metadata of RenderSettings: each file is opened once.
#include "Render/Tree/Compositions/RenderSettings.h"

#include "Render/Sources/GifSourceProvider.h"
#include "Render/Sources/VideoSourceProvider.h"

namespace Tolvane::Core {

// The probe is confined to the inner block, so it is destroyed before the second lookup. That
// lookup returns the cache's own entry rather than anything belonging to the probe.
VideoSourceMetadata* RenderSettings::findVideoMetaData(const std::string& path) {
    if (path.empty()) return nullptr;
    if (VideoSourceMetadata* cached = findMetadataByName(path)) return cached;
    {
        VideoSourceProvider probe(path, nullptr);
        addVideoSourceMetadata(path, probe.getMetadata());
    }
    return findMetadataByName(path);
}

VideoSourceMetadata* RenderSettings::findGifMetaData(const std::string& path) {
    if (path.empty()) return nullptr;
    // The cache is shared with findVideoMetaData and keyed by path alone, so an entry stored by
    // either method answers here.
    if (VideoSourceMetadata* cached = findMetadataByName(path)) return cached;
    {
        GifSourceProvider probe(path, false);
        addVideoSourceMetadata(path, probe.getMetadata());
    }
    return findMetadataByName(path);
}

}  // namespace Tolvane::Core
