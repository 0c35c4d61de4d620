// Font discovery through fontconfig: the family's file and face as fontconfig's match for exactly
// that family (findFont, never a fallback font), or fontconfig's best match for it, whatever
// family that is (matchFont: its aliases, then its generic class). The configuration is loaded
// on first use and kept. One instance installs itself as the process's FontDiscovery service when
// the library is loaded.
#pragma once

#include <mutex>
#include <string>

#include "Render/Text/FontDiscovery.h"

typedef struct _FcConfig FcConfig;
typedef struct _FcPattern FcPattern;

namespace Tolvane::Core {

class FontconfigDiscovery : public FontDiscovery {
public:
    FontconfigDiscovery() = default;
    ~FontconfigDiscovery() override;
    FontconfigDiscovery(const FontconfigDiscovery&) = delete;
    FontconfigDiscovery& operator=(const FontconfigDiscovery&) = delete;

    FoundFont findFont(const std::string& family) override;
    FoundFont matchFont(const std::string& family, std::string& matchedFamily) override;

private:
    // fontconfig's match for the family (the configuration's substitutions applied), or null;
    // the caller destroys it. Called with the mutex held.
    FcPattern* bestMatch(const std::string& family);

    std::mutex mMutex;
    FcConfig* mConfig = nullptr;
    bool mLoadTried = false;
};

}  // namespace Tolvane::Core
