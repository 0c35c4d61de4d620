// Finds the font file of an installed font family, or of the face that best stands in for one. The
// platform installs one service (on Linux the fontconfig one in
// RenderPlatforms/Linux/Services/Fonts, through a static registrar); the font registry asks it for
// the system fonts. Without a service there are no system fonts.
#pragma once

#include <string>

namespace Tolvane::Core {

// A font file the service found and which face of it is the family's: a font collection (.ttc)
// holds several families, one face each (the CJK collection holds a Mono family beside the
// proportional ones), so the file alone does not say which face to draw with. faceIndex counts
// from 0 as FreeType does; a file of one face has index 0.
struct FoundFont {
    std::string file;
    long faceIndex = 0;
};

class FontDiscovery {
public:
    virtual ~FontDiscovery() = default;

    // The file and face of exactly this family, or an empty file when the family is not
    // installed (never some fallback font). May be called from several threads.
    virtual FoundFont findFont(const std::string& family) = 0;

    // The file and face of the system's best match for the family: the family itself when it
    // is installed, else the face the platform's matching puts in its place (an alias of the
    // family, then a face of its generic class: "Times" gets a serif face). matchedFamily is
    // the family of the face found. An empty file when the platform has no match. May be
    // called from several threads.
    virtual FoundFont matchFont(const std::string& family, std::string& matchedFamily) {
        (void)family;
        matchedFamily.clear();
        return FoundFont();
    }

    // The file of findFont and of matchFont alone.
    std::string findFontFile(const std::string& family) { return findFont(family).file; }
    std::string matchFontFile(const std::string& family, std::string& matchedFamily) {
        return matchFont(family, matchedFamily).file;
    }

    // Makes discovery the service (not owned; it must stay alive while installed) and returns
    // the one it replaces; null uninstalls.
    static FontDiscovery* Install(FontDiscovery* discovery);
    // The installed service, or null.
    static FontDiscovery* Installed();
};

}  // namespace Tolvane::Core
