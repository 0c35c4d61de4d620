/*
 * Holds the one installed discovery service in a slot shared by the whole program, which Install
 * replaces and Installed reads.
 */
#include "Render/Text/FontDiscovery.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<FontDiscovery*> gInstalled{"font discovery"};
}  // namespace

FontDiscovery* FontDiscovery::Install(FontDiscovery* discovery) {
    return gInstalled.install(discovery);
}

FontDiscovery* FontDiscovery::Installed() { return gInstalled.installed(); }

}  // namespace Tolvane::Core
