// Font discovery through fontconfig: the family's file as fontconfig's match for exactly that
// family, never a fallback font. The configuration is loaded on first use and kept. One instance
// installs itself as the process's FontDiscovery service when the library is loaded.
#pragma once

#include <mutex>
#include <string>

#include "Render/Text/FontDiscovery.h"

typedef struct _FcConfig FcConfig;

namespace Tolvane::Core {

class FontconfigDiscovery : public FontDiscovery {
public:
    FontconfigDiscovery() = default;
    ~FontconfigDiscovery() override;
    FontconfigDiscovery(const FontconfigDiscovery&) = delete;
    FontconfigDiscovery& operator=(const FontconfigDiscovery&) = delete;

    std::string findFontFile(const std::string& family) override;

private:
    std::mutex mMutex;
    FcConfig* mConfig = nullptr;
    bool mLoadTried = false;
};

}  // namespace Tolvane::Core
