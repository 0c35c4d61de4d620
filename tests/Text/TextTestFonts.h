// Fonts of the machine for the text engine tests: the system fonts loaded into the registry
// (again after a test emptied it) and named font files, empty when not installed.
#pragma once

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Render/Foundation/FileManager.h"
#include "Render/Text/FontDiscovery.h"
#include "Render/Text/FontRegistry.h"

namespace TolvaneTest {

inline void LoadSystemFonts() {
    using Tolvane::Core::FontRegistry;
    for (const std::string& path : FontRegistry::SystemFontFiles())
        FontRegistry::LoadFontFile(path, FontRegistry::kSystemFontPriority);
}

// The font file of the family, or empty.
inline std::string FontFileOf(const std::string& family) {
    Tolvane::Core::FontDiscovery* discovery = Tolvane::Core::FontDiscovery::Installed();
    return discovery ? discovery->findFontFile(family) : std::string();
}

// The family's face, its file loaded into the registry; null when not installed.
inline FT_Face FaceOf(const std::string& family) {
    using Tolvane::Core::FontRegistry;
    LoadSystemFonts();
    const std::string file = FontFileOf(family);
    if (file.empty() || !FontRegistry::LoadFontFile(file, -1)) return nullptr;
    return FontRegistry::FindFontFaceByFile(file, family, "", "");
}

#define TOLVANE_FACE_OR_SKIP(var, family)      \
    FT_Face var = TolvaneTest::FaceOf(family); \
    if (var == nullptr) GTEST_SKIP() << "font \"" << family << "\" missing"

}  // namespace TolvaneTest
