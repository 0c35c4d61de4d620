// The derived timing values of a frame source's metadata. A provider must fill at least two of
// frameCount, fps and duration; whoever needs a missing one derives it from the other two and
// stores it back, so the next reader finds it.
#pragma once

#include "Render/Sources/VideoSourceMetadata.h"

namespace Tolvane::Core {

// The length in seconds: duration, or frameCount / fps (stored into duration) when it is 0.
// Stays 0 when it cannot be derived.
inline double MetadataDuration(VideoSourceMetadata& metadata) {
    if (metadata.duration == 0.0 && metadata.fps != 0.0 && metadata.frameCount != 0) {
        metadata.duration = static_cast<double>(metadata.frameCount) / metadata.fps;
    }
    return metadata.duration;
}

// The frame rate: fps, or frameCount / duration (stored into fps) when it is 0. Stays 0 when it
// cannot be derived.
inline double MetadataFps(VideoSourceMetadata& metadata) {
    if (metadata.fps == 0.0 && metadata.duration != 0.0 && metadata.frameCount != 0) {
        metadata.fps = static_cast<double>(metadata.frameCount) / metadata.duration;
    }
    return metadata.fps;
}

}  // namespace Tolvane::Core
