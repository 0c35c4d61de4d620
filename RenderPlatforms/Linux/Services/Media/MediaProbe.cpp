#include "RenderPlatforms/Linux/Services/Media/MediaProbe.h"

#include <memory>

#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"

namespace Tolvane::Core {

namespace {
// Installs the probe as the engine's media information provider when the library loads.
const bool kRegistered =
    (MediaInfoProvider::setPlatformProbe(std::make_shared<MediaProbe>()), true);
}  // namespace

bool MediaProbe::probe(const std::string& path, MediaInfo& info) {
    info = MediaInfo();
    mFailure.clear();
    MediaInput input;
    if (!input.open(path)) {
        mFailure = FFmpegLibrary::failure();
        return false;
    }
    input.describe(info);
    return true;
}

}  // namespace Tolvane::Core
