#include "Render/Sources/MediaInfoProvider.h"

#include <mutex>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Stands in when no platform probe is installed.
class NoMediaProbe : public MediaInfoProvider {
public:
    bool probe(const std::string& path, MediaInfo& info) override {
        // Resets the result so that values from an earlier probe are not taken for this file's.
        info = MediaInfo();
        ZELogError("no media probe is installed: cannot read %s", path.c_str());
        return false;
    }
};

struct Providers {
    std::mutex mutex;
    std::shared_ptr<MediaInfoProvider> installed;
    std::shared_ptr<MediaInfoProvider> platform;
};

Providers& providers() {
    static Providers all;
    return all;
}

}  // namespace

std::shared_ptr<MediaInfoProvider> MediaInfoProvider::shared() {
    Providers& all = providers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (all.installed) return all.installed;
    if (all.platform) return all.platform;
    return std::make_shared<NoMediaProbe>();
}

void MediaInfoProvider::setShared(std::shared_ptr<MediaInfoProvider> provider) {
    Providers& all = providers();
    std::lock_guard<std::mutex> lock(all.mutex);
    // Passing null removes the override, and shared() falls back to the platform probe.
    all.installed = std::move(provider);
}

std::shared_ptr<MediaInfoProvider> MediaInfoProvider::setPlatformProbe(
    std::shared_ptr<MediaInfoProvider> probe) {
    Providers& all = providers();
    std::lock_guard<std::mutex> lock(all.mutex);
    // After the swap the parameter holds the previous probe, which goes back to the caller.
    std::swap(all.platform, probe);
    return probe;
}

}  // namespace Tolvane::Core
