/*
 * Opens font files with FreeType, files their faces in several tables and answers lookups by
 * script, PostScript name, family and style, or path. Loading runs through LoadFontFile, which
 * closes a file that adds nothing new and otherwise keeps its faces in mStreamFace; the other
 * tables only borrow those pointers. A lookup by name falls from PostScript name to family, then
 * to the discovery service's match, then to the default face, and may load a file on the way. The
 * public operations that touch the tables take one recursive lock, because they call one another.
 * ClearFonts ends the life of each face handed out before it.
 */
#include "Render/Text/FontRegistry.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include "Render/Common/RegularFile.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/FontDiscovery.h"

namespace Tolvane::Core {

std::string FontRegistry::mDefaultFontFile;
std::string FontRegistry::mDefaultStyleName = "regular";
std::string FontRegistry::mAllFacesFlag = "all";
std::map<std::string, FontRegistry::FacesByPriority> FontRegistry::mScriptFacesMap;
std::map<std::string, FT_Face> FontRegistry::mPostscriptMap;
std::map<std::string, std::list<FT_Face>> FontRegistry::mPathFontMap;
std::map<FT_Face, std::string> FontRegistry::mFacePath;
std::map<std::string, std::map<std::string, FT_Face>> FontRegistry::mNameFontMap;
std::map<FT_Face, std::vector<FT_Face>> FontRegistry::mStreamFace;
FT_Library FontRegistry::ftLibrary = nullptr;
int32_t FontRegistry::mFontCount = 0;
std::map<std::string, std::pair<std::string, std::string>> FontRegistry::mSystemMatches;

namespace {

// A font collection (.ttc) holds several families, one face each, and the font discovery
// service names a family's face by its index: the CJK collection of the default family holds a
// Mono family beside it. Per loaded file, the registered face of each face index (null where
// none opened or had a name); the default file's face index (-1: the file's first face); and
// the face index of each family's system match. Emptied by ClearFonts, guarded by the
// registry's lock.
std::map<std::string, std::vector<FT_Face>> gFileFaces;
// Meaningful only together with mDefaultFontFile: SetDefaultFont resets it to -1, and
// GetDefaultFontFace then puts the system font's index back.
long gDefaultFaceIndex = -1;
std::map<std::string, long> gSystemMatchFaces;

// The system fonts, each file with its family's face, asked of the discovery service now.
std::vector<FoundFont> findSystemFonts() {
    // Text first (also the default font), then a Latin fallback, then colour emoji.
    static const char* const kFamilies[] = {"Noto Sans CJK SC", "DejaVu Sans", "Noto Color Emoji"};
    std::vector<FoundFont> found;
    FontDiscovery* discovery = FontDiscovery::Installed();
    if (discovery == nullptr) {
        ZELogError("RenderSettings: no font discovery service is installed, no system fonts");
        return found;
    }
    // The order matters, because the first entry found becomes the fallback default font. If the
    // first family is missing, the next one found takes that place.
    for (const char* family : kFamilies) {
        FoundFont font = discovery->findFont(family);
        if (font.file.empty()) {
            ZELogWarn("RenderSettings: system font \"%s\" not found", family);
        } else {
            found.push_back(std::move(font));
        }
    }
    return found;
}

// The same, asked once per process.
const std::vector<FoundFont>& systemFonts() {
    // A function-local static, so the answer outlives ClearFonts and the default font can be
    // loaded again from it without asking the service.
    static const std::vector<FoundFont> fonts = findSystemFonts();
    return fonts;
}

std::vector<std::string> filesOf(const std::vector<FoundFont>& fonts) {
    std::vector<std::string> files;
    for (const FoundFont& font : fonts) files.push_back(font.file);
    return files;
}

// The face registered for the face index of a loaded file, or null. Called with the registry's
// lock held.
FT_Face faceAt(const std::string& file, long faceIndex) {
    // A negative index, an index past the last named face and an unknown file all give null, which
    // lets faceOfFile fall back to the file's first face.
    auto faces = gFileFaces.find(file);
    if (faces == gFileFaces.end() || faceIndex < 0 ||
        static_cast<size_t>(faceIndex) >= faces->second.size())
        return nullptr;
    return faces->second[static_cast<size_t>(faceIndex)];
}

// That face, else the file's first face; null when the file is not loaded.
FT_Face faceOfFile(const std::string& file, long faceIndex) {
    if (FT_Face face = faceAt(file, faceIndex)) return face;
    return FontRegistry::GetFontDefaultFace(file);
}

// Folds byte by byte, so it suits the ASCII names used as table keys. The cast to unsigned char is
// needed because std::tolower is undefined for negative values other than EOF.
std::string lowerCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True for an empty text too, since all_of holds over an empty range.
bool onlyQuestionMarks(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '?'; });
}

// The OpenType script tags of the face's GSUB and GPOS tables, merged in ascending order.
std::vector<std::string> scriptTagsOf(FT_Face face) {
    std::vector<hb_tag_t> tags;
    // The HarfBuzz face takes its own reference on the FreeType face, and hb_face_destroy gives it
    // back, so the caller's face stays open.
    hb_face_t* hbFace = hb_ft_face_create_referenced(face);
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        hb_tag_t chunk[32];
        unsigned int offset = 0;
        unsigned int count;
        do {
            // The count is both input and output: room in the chunk going in, tags written coming
            // out. With 40 tags the calls yield 32 and then 8, which ends the loop; with exactly
            // 32, a second call yields 0.
            count = 32;
            hb_ot_layout_table_get_script_tags(hbFace, table, offset, &count, chunk);
            tags.insert(tags.end(), chunk, chunk + count);
            offset += count;
        } while (count == 32);
    }
    hb_face_destroy(hbFace);
    // GSUB and GPOS often name the same scripts. Sorting brings equal tags together so that unique
    // can drop them, and PushFace then files a face once per script.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    std::vector<std::string> names;
    for (hb_tag_t tag : tags) {
        // A tag packs four characters with the first in the highest byte: 0x6C61746E unpacks to
        // "latn". The fifth byte ends the string.
        char text[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                        static_cast<char>(tag >> 8), static_cast<char>(tag), 0};
        // Spaces are let through because OpenType pads short tags with them; a tag with other
        // bytes is dropped rather than used as a key.
        const bool printable = std::all_of(text, text + 4, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == ' ';
        });
        if (printable) names.emplace_back(text);
    }
    return names;
}

}  // namespace

std::vector<std::string> FontRegistry::FindSystemFontFiles() { return filesOf(findSystemFonts()); }

void FontRegistry::LoadSystemFont() {
    // Under the registry's lock (recursive: lookups holding it may call this), so that no face
    // is looked up half way through; once per process, also after ClearFonts.
    static std::atomic<bool> loaded{false};
    // The acquire load pairs with the release store below: a thread that sees true here also sees
    // the filled tables, and skips the lock.
    if (loaded.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // Another thread may have finished the loading while this one waited for the lock. The lock
    // already orders the two, so a relaxed load is enough.
    if (loaded.load(std::memory_order_relaxed)) return;
    for (const std::string& path : SystemFontFiles()) LoadFontFile(path, kSystemFontPriority);
    // Set after the loop whatever the single loads returned, so a system font that failed is not
    // tried again from here.
    loaded.store(true, std::memory_order_release);
}

const std::vector<std::string>& FontRegistry::SystemFontFiles() {
    static const std::vector<std::string> files = filesOf(systemFonts());
    return files;
}

std::recursive_mutex& FontRegistry::Mutex() {
    // Registry operations and face use must not overlap; they come from several drawing threads.
    static std::recursive_mutex mutex;
    // Being a function-local static, the mutex is built on first use, even when that comes from
    // another static's initialiser.
    return mutex;
}

FT_Library FontRegistry::GetFTLibrary() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // Created on first need, and again after ClearFonts. A failed start leaves the pointer null,
    // so the next call tries once more; callers must check for null.
    if (ftLibrary == nullptr && FT_Init_FreeType(&ftLibrary) != 0) {
        ftLibrary = nullptr;
        ZELogError("Init Font Library Fail!");
    }
    return ftLibrary;
}

void FontRegistry::PushFace(FT_Face face, int64_t priority) {
    // Glyph count as priority puts broad fonts first: a face with 30000 glyphs precedes one with
    // 900, and both stay below the system and default priorities near INT64_MAX. Faces of equal
    // priority keep the order in which they were added.
    if (priority == -1) priority = face->num_glyphs;
    const std::vector<std::string> tags = scriptTagsOf(face);
    if (tags.empty()) {
        // A face without usable script tags is filed under OpenType's default script, so a lookup
        // by script can still reach it.
        mScriptFacesMap["DFLT"].emplace(priority, face);
    } else {
        for (const std::string& tag : tags) mScriptFacesMap[tag].emplace(priority, face);
    }
    // The "all" key cannot collide with a script, since the tags above have four characters.
    mScriptFacesMap[mAllFacesFlag].emplace(priority, face);
}

bool FontRegistry::LoadFontFile(const std::string& path, int64_t priority) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // A file already loaded keeps the priority it was first filed with; the one passed now is not
    // applied.
    if (mPathFontMap.count(path) != 0) return true;
    FT_Library library = GetFTLibrary();
    if (library == nullptr) return false;

    // FreeType opens the file with a blocking open: a named pipe in its place is refused first.
    const int check = RegularFile::openForReading(path, "font");
    if (check < 0) return false;
    ::close(check);
    FT_Face probe = nullptr;
    // Index -1 asks FreeType just for the number of faces. The probe is not a face to draw with,
    // but it owns the open stream that the real faces read.
    if (FT_New_Face(library, path.c_str(), -1, &probe) != 0) return false;
    const FT_Long faceCount = std::max<FT_Long>(probe->num_faces, 1);

    std::vector<FT_Face> opened;
    // The reference stays valid through the loop, as std::map does not move its elements. The
    // entry made here is erased at the end if no face had a name.
    std::vector<FT_Face>& byIndex = gFileFaces[path];
    int registered = 0;
    bool anyNamed = false;
    bool firstNamed = true;
    for (FT_Long index = 0; index < faceCount; ++index) {
        // Every face of the file reads through the probe face's stream.
        FT_Open_Args args = {};
        args.flags = FT_OPEN_STREAM;
        args.stream = probe->stream;
        FT_Face face = nullptr;
        if (FT_Open_Face(library, &args, index, &face) != 0) {
            ZELogWarn("RenderSettings: Failed to load a font-face:%s, index:%i", path.c_str(),
                      static_cast<int>(index));
            continue;
        }
        // Recorded before the name check, so that unnamed faces and duplicates are closed along
        // with the others.
        opened.push_back(face);
        if (face->family_name == nullptr) {
            ZELogWarn(
                "RenderSettings: load a font-face:%s, index:%i, doesn't have a name, that will "
                "not be used",
                path.c_str(), static_cast<int>(index));
            continue;
        }
        anyNamed = true;

        const char* postscript = FT_Get_Postscript_Name(face);
        // An empty PostScript name means "none": it is neither looked up nor stored, or unrelated
        // faces without one would be taken for the same face.
        const std::string postscriptName = lowerCased(postscript ? postscript : "");
        std::string style =
            face->style_name && face->style_name[0] ? face->style_name : mDefaultStyleName;
        style = lowerCased(style);
        FT_Face registeredFace = nullptr;
        auto known =
            postscriptName.empty() ? mPostscriptMap.end() : mPostscriptMap.find(postscriptName);
        if (known != mPostscriptMap.end()) {
            // The first face loaded under a PostScript name wins. The later copy is not filed, and
            // this file's entries point to the earlier face.
            registeredFace = known->second;
        } else {
            std::string family = face->family_name;
            // FreeType writes '?' for characters it cannot give in ASCII, so a family of nothing
            // but question marks would merge unrelated fonts under one key. The PostScript name
            // tells them apart.
            if ((family.empty() || onlyQuestionMarks(family)) && !postscriptName.empty()) {
                family = postscriptName;
            }
            family = lowerCased(family);
            auto familyEntry = mNameFontMap.find(family);
            if (familyEntry != mNameFontMap.end() && familyEntry->second.count(style) != 0) {
                // The same family and style is already registered under another PostScript name,
                // so the new name becomes an alias of that face.
                registeredFace = familyEntry->second[style];
                if (!postscriptName.empty()) mPostscriptMap[postscriptName] = registeredFace;
            } else {
                PushFace(face, priority);
                mNameFontMap[family][style] = face;
                if (!postscriptName.empty()) mPostscriptMap[postscriptName] = face;
                ++mFontCount;
                ++registered;
                registeredFace = face;
            }
        }

        // The path is entered here, at the first named face. A file without one therefore never
        // counts as loaded, and a later call opens it again.
        std::list<FT_Face>& faces = mPathFontMap[path];
        // The front of the list is what GetFontDefaultFace returns. Faces read as bold, regular,
        // italic end up as regular, bold, italic: bold enters first, regular goes before it,
        // italic goes last.
        if (firstNamed || style == mDefaultStyleName) {
            faces.push_front(registeredFace);
        } else {
            faces.push_back(registeredFace);
        }
        firstNamed = false;
        mFacePath[registeredFace] = path;
        // Skipped faces leave null gaps: if index 1 fails and index 2 opens, the size goes from 1
        // to 3 and slot 1 is null. The index only grows, so resize never cuts entries off.
        byIndex.resize(static_cast<size_t>(index) + 1, nullptr);
        byIndex[static_cast<size_t>(index)] = registeredFace;
    }

    if (!anyNamed) gFileFaces.erase(path);
    // With nothing newly registered, the tables refer just to faces owned by other files, so the
    // ones opened here can be closed. The probe goes last because it owns their stream.
    if (registered == 0) {
        for (FT_Face face : opened) FT_Done_Face(face);
        FT_Done_Face(probe);
    } else {
        // One registered face is enough to keep the whole file open, duplicates included, until
        // ClearFonts.
        mStreamFace[probe] = std::move(opened);
    }
    return anyNamed;
}

void FontRegistry::LoadFontFiles(const std::vector<std::string>& paths) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    for (const std::string& path : paths) LoadFontFile(path, -1);
}

void FontRegistry::LoadFontFromFolder(const std::string& folder) {
    std::vector<std::string> entries;
    FileManager::listDir(folder, 3, entries);
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    for (const std::string& entry : entries) LoadFontFile(entry, -1);
}

void FontRegistry::SetDefaultFont(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // A file that fails to load leaves the previous default font and its face index as they were.
    if (LoadFontFile(path, INT64_MAX)) {
        mDefaultFontFile = path;
        gDefaultFaceIndex = -1;
    }
}

std::string FontRegistry::GetDefaultFontFile() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return mDefaultFontFile;
}

FT_Face FontRegistry::GetDefaultFontFace() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    std::string file = mDefaultFontFile;
    long faceIndex = gDefaultFaceIndex;
    if (file.empty()) {
        // The default family's own face of its file, which holds other families too.
        const std::vector<FoundFont>& system = systemFonts();
        if (!system.empty()) {
            file = system.front().file;
            faceIndex = system.front().faceIndex;
        }
    }
    // A system font that is already loaded is returned here without becoming the default font
    // file. An empty file name finds nothing and falls through.
    if (FT_Face face = faceOfFile(file, faceIndex)) return face;
    if (!file.empty() && FileManager::exist(file)) {
        SetDefaultFont(file);
        // SetDefaultFont has just reset the index to -1. Restoring it, when the load succeeded,
        // makes later calls return the same family's face of a collection and not the file's first
        // face.
        if (mDefaultFontFile == file) gDefaultFaceIndex = faceIndex;
        if (FT_Face face = faceOfFile(file, faceIndex)) {
            ZELogInfo("RenderSettings: Default font not set, use %s instead", file.c_str());
            return face;
        }
    }
    ZELogInfo("RenderSettings: Default font not set");
    return nullptr;
}

int32_t FontRegistry::GetFontFaceCount() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return mFontCount;
}

std::deque<FT_Face> FontRegistry::FindFontFaceByScript(const std::string& scriptTag) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    std::deque<FT_Face> faces;
    // Tags are matched with their case and padding, unlike font names. Using find keeps unknown
    // tags from adding empty entries.
    auto entry = mScriptFacesMap.find(scriptTag.empty() ? mAllFacesFlag : scriptTag);
    if (entry == mScriptFacesMap.end()) return faces;
    for (const auto& face : entry->second) faces.push_back(face.second);
    return faces;
}

FT_Face FontRegistry::FindFontFaceByName(const std::string& family, const std::string& style,
                                         const std::string& postscriptName) {
    std::string path;
    return FindFontFaceByName(path, family, style, postscriptName);
}

FT_Face FontRegistry::FindFontFaceByName(std::string& outPath, const std::string& family,
                                         const std::string& style,
                                         const std::string& postscriptName) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    outPath = mDefaultFontFile;
    FT_Face found = nullptr;
    if (!postscriptName.empty()) {
        // An unknown PostScript name is no failure: the search goes on with the family.
        auto known = mPostscriptMap.find(lowerCased(postscriptName));
        if (known != mPostscriptMap.end()) found = known->second;
    }
    if (found == nullptr) {
        if (family.empty()) return GetDefaultFontFace();
        auto familyEntry = mNameFontMap.find(lowerCased(family));
        if (familyEntry == mNameFontMap.end() || familyEntry->second.empty()) {
            found = SystemMatchFace(family, style);
            if (found == nullptr) return GetDefaultFontFace();
        } else {
            // The styles are held in a sorted map, so an unknown style gives the alphabetically
            // first one: asking for "light" where "bold" and "regular" exist returns bold.
            auto styleEntry = familyEntry->second.find(lowerCased(style));
            found = styleEntry != familyEntry->second.end() ? styleEntry->second
                                                            : familyEntry->second.begin()->second;
        }
    }
    auto path = mFacePath.find(found);
    if (path != mFacePath.end()) outPath = path->second;
    return found;
}

// Takes no lock itself, so the caller must hold the registry's, as FindFontFaceByName does.
FT_Face FontRegistry::SystemMatchFace(const std::string& family, const std::string& style) {
    const std::string key = lowerCased(family);
    auto known = mSystemMatches.find(key);
    // Misses are stored as well, with an empty file, so the service is asked and the warning
    // logged on the first request alone. Keys are lower case, so spellings that differ in case
    // share one entry.
    if (known == mSystemMatches.end()) {
        FontDiscovery* discovery = FontDiscovery::Installed();
        std::string matchedFamily;
        const FoundFont match =
            discovery != nullptr ? discovery->matchFont(family, matchedFamily) : FoundFont();
        const std::string& file = match.file;
        gSystemMatchFaces[key] = match.faceIndex;
        if (file.empty()) {
            ZELogWarn(
                "RenderSettings: font family \"%s\" is not installed and the system has no "
                "match for it; the default font stands in",
                family.c_str());
        } else if (lowerCased(matchedFamily) != key) {
            ZELogWarn("RenderSettings: font family \"%s\" is not installed; \"%s\" (%s) stands in",
                      family.c_str(), matchedFamily.c_str(), file.c_str());
        }
        known = mSystemMatches.emplace(key, std::make_pair(file, matchedFamily)).first;
    }
    const std::string& file = known->second.first;
    if (file.empty()) return nullptr;
    if (!LoadFontFile(file, -1)) {
        // A file that does not load is not tried again at every layout.
        known->second.first.clear();
        return nullptr;
    }
    // The matched face itself: the file may be a collection of several families.
    auto index = gSystemMatchFaces.find(key);
    if (index != gSystemMatchFaces.end()) {
        if (FT_Face face = faceAt(file, index->second)) return face;
    }
    // Reached when the matched index has no registered face; the file is then searched by the
    // family name the service reported.
    return FindFontFaceByFile(file, known->second.second, style, std::string());
}

FT_Face FontRegistry::FindFontFaceByFile(const std::string& path, const std::string& family,
                                         const std::string& style,
                                         const std::string& postscriptName) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto known = mPathFontMap.find(path);
    // Searches loaded files and does not load one, so callers such as SystemMatchFace call
    // LoadFontFile first.
    if (known == mPathFontMap.end() || known->second.empty()) return nullptr;
    const std::string wantedFamily = lowerCased(family);
    const std::string wantedStyle = lowerCased(style);
    const std::string wantedPostscript = lowerCased(postscriptName);
    FT_Face candidate = nullptr;
    for (FT_Face face : known->second) {
        const char* postscript = FT_Get_Postscript_Name(face);
        if (!wantedPostscript.empty() &&
            wantedPostscript == lowerCased(postscript ? postscript : ""))
            return face;
        if (!wantedFamily.empty() &&
            wantedFamily == lowerCased(face->family_name ? face->family_name : "")) {
            candidate = face;
        }
        if (!wantedStyle.empty() && candidate != nullptr &&
            wantedStyle == lowerCased(face->style_name ? face->style_name : "")) {
            return candidate;
        }
    }
    return candidate != nullptr ? candidate : known->second.front();
}

FT_Face FontRegistry::GetFontDefaultFace(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    auto known = mPathFontMap.find(path);
    if (known == mPathFontMap.end() || known->second.empty()) return nullptr;
    return known->second.front();
}

// Faces obtained earlier dangle after this call, so no thread may still be using one.
// LoadSystemFont will not load the system fonts again, but GetDefaultFontFace still reloads the
// default one on demand.
void FontRegistry::ClearFonts() {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    // Faces are closed through this table alone, since it lists each open face once while the
    // other tables may hold the same pointer several times.
    for (auto& entry : mStreamFace) {
        // The faces read through the probe face's stream, so the probe face goes last.
        for (FT_Face face : entry.second) FT_Done_Face(face);
        FT_Done_Face(entry.first);
    }
    // Comes after the faces, because shutting FreeType down also destroys whatever faces are left.
    // The null pointer makes GetFTLibrary start a new instance.
    if (ftLibrary != nullptr) FT_Done_FreeType(ftLibrary);
    ftLibrary = nullptr;
    mStreamFace.clear();
    mPostscriptMap.clear();
    mScriptFacesMap.clear();
    mFacePath.clear();
    gFileFaces.clear();
    mNameFontMap.clear();
    mPathFontMap.clear();
    mSystemMatches.clear();
    gSystemMatchFaces.clear();
    mFontCount = 0;
    mDefaultFontFile.clear();
    gDefaultFaceIndex = -1;
    mDefaultStyleName.clear();
}

}  // namespace Tolvane::Core
