// Finds the font file of an installed font family, or of the face that best stands in for one. The
// platform installs one service (on Linux the fontconfig one in
// RenderPlatforms/Linux/Services/Fonts, through a static registrar); the font registry asks it for
// the system fonts. Without a service there are no system fonts.
#pragma once

#include <string>

namespace Tolvane::Core {

class FontDiscovery {
public:
    virtual ~FontDiscovery() = default;

    // The file of exactly this family, or empty when the family is not installed (never some
    // fallback font). May be called from several threads.
    virtual std::string findFontFile(const std::string& family) = 0;

    // The file of the system's best match for the family: the family itself when it is
    // installed, else the face the platform's matching puts in its place (an alias of the
    // family, then a face of its generic class: "Times" gets a serif face). matchedFamily is
    // the family of the face found. Empty when the platform has no match. May be called from
    // several threads.
    virtual std::string matchFontFile(const std::string& family, std::string& matchedFamily) {
        (void)family;
        matchedFamily.clear();
        return std::string();
    }

    // Makes discovery the service (not owned; it must stay alive while installed) and returns
    // the one it replaces; null uninstalls.
    static FontDiscovery* Install(FontDiscovery* discovery);
    // The installed service, or null.
    static FontDiscovery* Installed();
};

}  // namespace Tolvane::Core
