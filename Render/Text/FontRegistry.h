// The process-wide font registry: FreeType faces filed by script, PostScript name, family and
// style, and path, and the system fonts that the font discovery service finds for "Noto Sans CJK
// SC" (the default font), "DejaVu Sans" and "Noto Color Emoji", in that order, loaded once by
// the first text builder or renderer made (or by a default-constructed RenderSettings, which
// derives from the registry: the registry is its class-wide part).
// Registry operations are serialised by one process-wide lock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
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
    // LoadFontFile (path, -1) for each path.
    static void LoadFontFiles(const std::vector<std::string>& paths);
    // Loads every font file in the folder and two levels of subfolders (names starting with '.'
    // left out); entries that are not font files are passed over quietly.
    static void LoadFontFromFolder(const std::string& folder);
    // Loads the system font files (SystemFontFiles) with the system priority, once per process.
    // The text builders and renderers call it when they are made, so a process that draws no
    // text never opens a font.
    static void LoadSystemFont();
    // Loads the file with the highest priority and makes it the default font file when it loads.
    static void SetDefaultFont(const std::string& path);
    static std::string GetDefaultFontFile();
    // The default font file's first face, else the first system font's face of its family (the
    // file may hold others), loading it when needed; null, with an info line, when none.
    static FT_Face GetDefaultFontFace();
    static int32_t GetFontFaceCount();
    // The faces filed under the script tag ("all" when empty), highest priority first.
    static std::deque<FT_Face> FindFontFaceByScript(const std::string& scriptTag);
    // The face of the PostScript name, else of family and style (the family's first style when
    // the style is unknown), else, for a family not registered, the face the font discovery
    // service matches for it (the family's own installed face, or the system's best stand-in:
    // an alias, then a face of its generic class; which face stands in is logged once per
    // family), else the default face.
    static FT_Face FindFontFaceByName(const std::string& family, const std::string& style,
                                      const std::string& postscriptName);
    // The same, also reporting the file of the face found (the default font file otherwise).
    static FT_Face FindFontFaceByName(std::string& outPath, const std::string& family,
                                      const std::string& style, const std::string& postscriptName);
    // A face of a loaded file: by PostScript name, else by family (and style), else the file's
    // first face; null when the file was never loaded.
    static FT_Face FindFontFaceByFile(const std::string& path, const std::string& family,
                                      const std::string& style, const std::string& postscriptName);
    // The first face of a loaded file, or null.
    static FT_Face GetFontDefaultFace(const std::string& path);
    // Closes every face, shuts FreeType down and empties every table (the system's matches for
    // families not registered too).
    static void ClearFonts();
    // The process-wide lock of the registry and of the shared faces. Hold it from shaping to
    // the last glyph of a layout or image, since faces keep per-face state (size, loaded glyph).
    static std::recursive_mutex& Mutex();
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
    // The discovery service's match for a family that is not registered, loaded into the
    // registry; null when there is none. Asked of the service once per family.
    static FT_Face SystemMatchFace(const std::string& family, const std::string& style);

    // Per family asked for (lower case): the file and family of the system's match, both empty
    // when there was none. Emptied by ClearFonts.
    static std::map<std::string, std::pair<std::string, std::string>> mSystemMatches;
};

}  // namespace Tolvane::Core
