/*
 * Keeps one process-wide provider behind a mutex and hands out shared ownership, so a caller's
 * provider stays alive even when another is installed meanwhile.
 */
#include "RenderPlatforms/Linux/Media/MediaInfoProvider.h"

#include <mutex>

#include "RenderPlatforms/Linux/Media/MediaProbe.h"

namespace Tolvane::Core {

namespace {
std::mutex& providerMutex()
{
    // Built on first use, so a call from another file's static initialiser finds it ready.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MediaInfoProvider>& installedProvider()
{
    static std::shared_ptr<MediaInfoProvider> provider;
    return provider;
}
}  // namespace

std::shared_ptr<MediaInfoProvider> MediaInfoProvider::shared()
{
    std::lock_guard<std::mutex> lock(providerMutex());
    auto& provider = installedProvider();
    if (!provider)
        provider = std::make_shared<MediaProbe>();
    return provider;
}

void MediaInfoProvider::setShared(std::shared_ptr<MediaInfoProvider> provider)
{
    std::lock_guard<std::mutex> lock(providerMutex());
    installedProvider() = std::move(provider);
}

}  // namespace Tolvane::Core
