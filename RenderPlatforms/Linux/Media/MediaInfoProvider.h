// Answers what a media file holds (size, rate, length, rotation, tracks). Code that needs only
// these facts, such as the template readers laying user videos out over segments, asks the
// process-wide provider, so tests can install one that answers without media files.
#pragma once

#include <memory>
#include <string>

#include "RenderPlatforms/Linux/Media/MediaInfo.h"

namespace Tolvane::Core {

class MediaInfoProvider {
public:
    virtual ~MediaInfoProvider() = default;

    // Fills info for the file at path. False, with a log line, when the file cannot be read;
    // info then holds whatever could be learnt (all defaults for a missing file).
    virtual bool probe(const std::string& path, MediaInfo& info) = 0;

    // The process-wide provider: the FFmpeg probe unless one was installed. Never null.
    static std::shared_ptr<MediaInfoProvider> shared();
    // Installs a provider for the whole process; null restores the FFmpeg probe.
    static void setShared(std::shared_ptr<MediaInfoProvider> provider);
};

}  // namespace Tolvane::Core
