#include "RenderPlatforms/Linux/Services/Fonts/FontconfigDiscovery.h"

#include <fontconfig/fontconfig.h>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The file of a match and its face in it. fontconfig's index carries a variable font's named
// instance in its upper bits; the face is the lower 16 bits, as the registry opens faces.
FoundFont foundIn(FcPattern* match) {
    FoundFont found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch) return found;
    found.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && index > 0)
        found.faceIndex = index & 0xFFFF;
    return found;
}

// The file and face of match when one of its family names is family (fontconfig answers every
// query with some font, a fallback when the family is not installed).
FoundFont foundIfFamily(FcPattern* match, const std::string& family) {
    const auto* wanted = reinterpret_cast<const FcChar8*>(family.c_str());
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, wanted) == 0) return foundIn(match);
    }
    return FoundFont();
}

// The service of the process, installed while the library is loaded.
struct FontconfigDiscoveryRegistrar {
    FontconfigDiscoveryRegistrar() { FontDiscovery::Install(&discovery); }
    ~FontconfigDiscoveryRegistrar() {
        if (FontDiscovery::Installed() == &discovery) FontDiscovery::Install(nullptr);
    }
    FontconfigDiscovery discovery;
} gFontconfigDiscoveryRegistrar;

}  // namespace

FontconfigDiscovery::~FontconfigDiscovery() {
    if (mConfig != nullptr) FcConfigDestroy(mConfig);
}

FcPattern* FontconfigDiscovery::bestMatch(const std::string& family) {
    if (!mLoadTried) {
        mLoadTried = true;
        mConfig = FcInitLoadConfigAndFonts();
        if (mConfig == nullptr)
            ZELogWarn("RenderSettings: fontconfig is not available, no system fonts");
    }
    if (mConfig == nullptr || family.empty()) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(mConfig, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(mConfig, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

FoundFont FontconfigDiscovery::findFont(const std::string& family) {
    std::lock_guard<std::mutex> lock(mMutex);
    FcPattern* match = bestMatch(family);
    if (match == nullptr) return FoundFont();
    FoundFont found = foundIfFamily(match, family);
    FcPatternDestroy(match);
    return found;
}

FoundFont FontconfigDiscovery::matchFont(const std::string& family, std::string& matchedFamily) {
    std::lock_guard<std::mutex> lock(mMutex);
    matchedFamily.clear();
    FcPattern* match = bestMatch(family);
    if (match == nullptr) return FoundFont();
    FoundFont found;
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        found = foundIn(match);
        if (!found.file.empty()) matchedFamily = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace Tolvane::Core
