// The process-wide font registry: FreeType faces filed by script, PostScript name, family and
// style, and path, and the system fonts that the font discovery service finds for "Noto Sans CJK
// SC" (the default font), "DejaVu Sans" and "Noto Color Emoji", in that order. RenderSettings
// derives from it (the registry is its class-wide part) and loads the system fonts once.
// Registry operations are serialised by one process-wide lock.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

// FreeType handles, declared as FreeType does, so that users of the registry need not include it.
typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace Tolvane::Core {

class FontRegistry {
public:
    // Priority of the system fonts in the registry: one below the default font's.
    static constexpr int64_t kSystemFontPriority = INT64_MAX - 1;

    // Opens every face of a font file with FreeType and files it by script, PostScript name,
    // family and style, and path, unless the file is registered already (then true at once).
    // Priority -1 stands for the face's glyph count. False when no face of the file has a name.
    static bool LoadFontFile(const std::string& path, int64_t priority);
    static FT_Library GetFTLibrary();
    // The system font files found for the three fonts, in order (missing ones left out); asked
    // of the font discovery service once per process.
    static const std::vector<std::string>& SystemFontFiles();
    // The same, asked now; empty, with an error line, when no discovery service is installed.
    static std::vector<std::string> FindSystemFontFiles();

    using FacesByPriority = std::multimap<int64_t, FT_Face, std::greater<int64_t>>;
    static std::string mDefaultFontFile;
    static std::string mDefaultStyleName;
    static std::string mAllFacesFlag;
    static std::map<std::string, FacesByPriority> mScriptFacesMap;
    static std::map<std::string, FT_Face> mPostscriptMap;
    static std::map<std::string, std::list<FT_Face>> mPathFontMap;
    static std::map<FT_Face, std::string> mFacePath;
    static std::map<std::string, std::map<std::string, FT_Face>> mNameFontMap;
    static std::map<FT_Face, std::vector<FT_Face>> mStreamFace;
    static FT_Library ftLibrary;
    static int32_t mFontCount;

private:
    static void PushFace(FT_Face face, int64_t priority);
};

}  // namespace Tolvane::Core
