#include "Render/Text/FontDiscovery.h"

#include <atomic>

namespace Tolvane::Core {

namespace {

// Zero-initialised before any static registrar runs, so installing during static
// initialisation is safe.
std::atomic<FontDiscovery*> gInstalled{nullptr};

}  // namespace

FontDiscovery* FontDiscovery::Install(FontDiscovery* discovery) {
    return gInstalled.exchange(discovery);
}

FontDiscovery* FontDiscovery::Installed() { return gInstalled.load(); }

}  // namespace Tolvane::Core
