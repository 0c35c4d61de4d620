// Answers what a media file holds (size, rate, length, rotation, tracks). Code that needs only
// these facts, such as the template readers laying user videos out over segments, asks the
// process-wide provider. The platform's media service installs its probe when the library loads;
// tests can install one that answers without media files.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/MediaInfo.h"

namespace Tolvane::Core {

class MediaInfoProvider {
public:
    virtual ~MediaInfoProvider() = default;

    // Fills info for the file at path. False, with a log line, when the file cannot be read;
    // info then holds whatever could be learnt (all defaults for a missing file).
    virtual bool probe(const std::string& path, MediaInfo& info) = 0;

    // The process-wide provider: the one installed with setShared, else the platform's probe,
    // else one that reads nothing (every probe fails with a log line). Never null.
    static std::shared_ptr<MediaInfoProvider> shared();
    // Installs a provider for the whole process; null restores the platform's probe.
    static void setShared(std::shared_ptr<MediaInfoProvider> provider);
    // Installs the platform's probe (the media service does this when the library loads);
    // returns the one installed before.
    static std::shared_ptr<MediaInfoProvider> setPlatformProbe(
        std::shared_ptr<MediaInfoProvider> probe);
};

}  // namespace Tolvane::Core
