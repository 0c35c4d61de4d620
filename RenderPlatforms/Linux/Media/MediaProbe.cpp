/*
 * Answers a probe with a short-lived MediaInput, resetting info first so that no values of an
 * earlier file survive a failed open.
 */
#include "RenderPlatforms/Linux/Media/MediaProbe.h"

#include "RenderPlatforms/Linux/Media/MediaInput.h"

namespace Tolvane::Core {

bool MediaProbe::probe(const std::string& path, MediaInfo& info)
{
    info = MediaInfo();
    MediaInput input;
    if (!input.open(path))
        return false;
    input.describe(info);
    return true;
}

}  // namespace Tolvane::Core
