#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Render/Tree/Compositions/RenderSettings.h"
#include "TextTestFonts.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;

namespace {

bool registered(const std::string& path) { return RenderSettings::mPathFontMap.count(path) != 0; }

// The registry is process-wide, so every test of the program sees what an earlier one left:
// each test here puts it back as the first render settings make it, the system fonts alone.
class FontRegistryTest : public testing::Test {
protected:
    void TearDown() override {
        FontRegistry::ClearFonts();
        TolvaneTest::LoadSystemFonts();
    }
};

}  // namespace

TEST_F(FontRegistryTest, FirstSettingsLoadTheSystemFontsInOrder) {
    const std::vector<std::string>& files = RenderSettings::SystemFontFiles();
    ASSERT_EQ(files.size(), 3u) << "fonts-noto-cjk, fonts-dejavu-core and fonts-noto-color-emoji";
    EXPECT_NE(files[0].find("NotoSansCJK"), std::string::npos) << files[0];
    EXPECT_NE(files[1].find("DejaVuSans"), std::string::npos) << files[1];
    EXPECT_NE(files[2].find("NotoColorEmoji"), std::string::npos) << files[2];

    RenderSettings first;
    for (const std::string& path : files) EXPECT_TRUE(registered(path)) << path;
    const int32_t count = RenderSettings::mFontCount;
    EXPECT_GT(count, 3);  // the CJK collection holds several faces
    RenderSettings second;
    EXPECT_EQ(RenderSettings::mFontCount, count);

    // Every system face is filed under "all" with the system priority, the text font first.
    const auto& all = RenderSettings::mScriptFacesMap[RenderSettings::mAllFacesFlag];
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.begin()->first, INT64_MAX - 1);
    EXPECT_EQ(RenderSettings::mFacePath[all.begin()->second], files[0]);
    // DejaVu Sans covers Latin and Cyrillic; its faces are filed under both scripts.
    FT_Face dejavu = RenderSettings::mPathFontMap[files[1]].front();
    bool latin = false, cyrillic = false;
    for (const auto& entry : RenderSettings::mScriptFacesMap["latn"])
        latin |= entry.second == dejavu;
    for (const auto& entry : RenderSettings::mScriptFacesMap["cyrl"])
        cyrillic |= entry.second == dejavu;
    EXPECT_TRUE(latin);
    EXPECT_TRUE(cyrillic);
    EXPECT_EQ(RenderSettings::mNameFontMap["dejavu sans"]["book"], dejavu);
    EXPECT_EQ(RenderSettings::mPostscriptMap["dejavusans"], dejavu);
}

TEST_F(FontRegistryTest, LoadingIsIdempotentAndRefusesNonFonts) {
    const std::vector<std::string>& files = RenderSettings::SystemFontFiles();
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(RenderSettings::LoadFontFile(files[1], -1));
    const int32_t count = RenderSettings::mFontCount;
    EXPECT_TRUE(RenderSettings::LoadFontFile(files[1], -1));
    EXPECT_EQ(RenderSettings::mFontCount, count);

    const std::string notAFont = testing::TempDir() + "not-a-font.ttf";
    std::ofstream(notAFont) << "plain text, no font tables";
    EXPECT_FALSE(RenderSettings::LoadFontFile(notAFont, -1));
    EXPECT_FALSE(registered(notAFont));
    EXPECT_FALSE(RenderSettings::LoadFontFile("/no/such/font.ttf", -1));
    EXPECT_EQ(RenderSettings::mFontCount, count);
}

namespace {

const std::string kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
const std::string kSans = kDejaVuDir + "DejaVuSans.ttf";
const std::string kSansBold = kDejaVuDir + "DejaVuSans-Bold.ttf";
const std::string kMono = kDejaVuDir + "DejaVuSansMono.ttf";
const std::string kSerif = kDejaVuDir + "DejaVuSerif.ttf";

std::string familyOf(FT_Face face) { return face && face->family_name ? face->family_name : ""; }
std::string styleOf(FT_Face face) { return face && face->style_name ? face->style_name : ""; }

}  // namespace

TEST_F(FontRegistryTest, DefaultFontComesFirstThenSystemFontsThenByGlyphCount) {
    RenderSettings settings;  // loads the system fonts
    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    ASSERT_TRUE(FontRegistry::LoadFontFile(kSerif, -1));
    FontRegistry::SetDefaultFont(kSansBold);
    EXPECT_EQ(FontRegistry::GetDefaultFontFile(), kSansBold);
    FT_Face bold = FontRegistry::GetDefaultFontFace();
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(styleOf(bold), "Bold");

    const std::deque<FT_Face> all = FontRegistry::FindFontFaceByScript("");
    ASSERT_EQ(all.size(), static_cast<size_t>(FontRegistry::GetFontFaceCount()));
    EXPECT_EQ(all.front(), bold);
    // The system faces follow; then the ordinary faces, most glyphs first.
    const std::string firstSystem = FontRegistry::SystemFontFiles().front();
    EXPECT_EQ(FontRegistry::mFacePath[all[1]], firstSystem);
    FT_Face mono = FontRegistry::GetFontDefaultFace(kMono);
    FT_Face serif = FontRegistry::GetFontDefaultFace(kSerif);
    ASSERT_NE(mono, nullptr);
    ASSERT_NE(serif, nullptr);
    const auto monoAt = std::find(all.begin(), all.end(), mono);
    const auto serifAt = std::find(all.begin(), all.end(), serif);
    ASSERT_NE(monoAt, all.end());
    ASSERT_NE(serifAt, all.end());
    EXPECT_EQ(monoAt<serifAt, mono->num_glyphs> serif->num_glyphs);
    EXPECT_EQ(all.back(), mono->num_glyphs > serif->num_glyphs ? serif : mono);

    // Script lookups: DejaVu Sans Mono covers Latin; an unknown tag gives nothing.
    const std::deque<FT_Face> latin = FontRegistry::FindFontFaceByScript("latn");
    EXPECT_NE(std::find(latin.begin(), latin.end(), mono), latin.end());
    EXPECT_TRUE(FontRegistry::FindFontFaceByScript("zzzz").empty());

    // A file that is no font leaves the default font as it was.
    FontRegistry::SetDefaultFont("/no/such/font.ttf");
    EXPECT_EQ(FontRegistry::GetDefaultFontFile(), kSansBold);
}

TEST_F(FontRegistryTest, DefaultFaceWithoutDefaultIsTheFirstSystemFont) {
    // From an empty registry: asking for the default face loads the first system font.
    FontRegistry::ClearFonts();
    EXPECT_EQ(FontRegistry::GetDefaultFontFile(), "");
    const std::vector<std::string>& system = FontRegistry::SystemFontFiles();
    ASSERT_FALSE(system.empty());
    FT_Face face = FontRegistry::GetDefaultFontFace();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(FontRegistry::GetDefaultFontFile(), system.front());
    // The default family's own face of its collection, not the face the collection's list
    // starts with (a Mono family's, with fonts-noto-cjk); the same when asked again, and for
    // a text that names no family.
    EXPECT_EQ(familyOf(face), "Noto Sans CJK SC");
    EXPECT_EQ(FontRegistry::GetDefaultFontFace(), face);
    EXPECT_EQ(FontRegistry::FindFontFaceByName("", "", ""), face);
    // A default font set by file draws with that file's first face.
    FontRegistry::SetDefaultFont(kMono);
    EXPECT_EQ(FontRegistry::GetDefaultFontFace(), FontRegistry::GetFontDefaultFace(kMono));
}

namespace {

// The system's discovery for installed families, and a table of matches for the others.
class MatchTable : public FontDiscovery {
public:
    explicit MatchTable(std::map<std::string, std::pair<std::string, std::string>> matches)
        : mMatches(std::move(matches)) {}
    FoundFont findFont(const std::string& family) override {
        return mSystem != nullptr ? mSystem->findFont(family) : FoundFont();
    }
    FoundFont matchFont(const std::string& family, std::string& matchedFamily) override {
        asked.push_back(family);
        auto match = mMatches.find(family);
        matchedFamily = match != mMatches.end() ? match->second.second : std::string();
        return match != mMatches.end() ? FoundFont{match->second.first, 0} : FoundFont();
    }
    std::vector<std::string> asked;

private:
    FontDiscovery* mSystem = FontDiscovery::Installed();
    std::map<std::string, std::pair<std::string, std::string>> mMatches;
};

// Installs a discovery for the scope and puts the library's back.
struct DiscoveryScope {
    explicit DiscoveryScope(FontDiscovery* discovery)
        : previous(FontDiscovery::Install(discovery)) {}
    ~DiscoveryScope() { FontDiscovery::Install(previous); }
    FontDiscovery* previous;
};

}  // namespace

TEST_F(FontRegistryTest, NameLookups) {
    // A system without a match for the families not registered.
    MatchTable noMatches({});
    DiscoveryScope scope(&noMatches);
    ASSERT_TRUE(FontRegistry::LoadFontFile(kSansBold, -1));
    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    FontRegistry::SetDefaultFont(kSerif);
    FT_Face serif = FontRegistry::GetDefaultFontFace();
    FT_Face bold = FontRegistry::GetFontDefaultFace(kSansBold);
    FT_Face mono = FontRegistry::GetFontDefaultFace(kMono);
    ASSERT_NE(serif, nullptr);
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(mono, nullptr);

    struct Case {
        const char* family;
        const char* style;
        const char* postscript;
        FT_Face expected;
        std::string path;
    };
    const Case cases[] = {
        {"", "", "", serif, kSerif},                          // empty family: default
        {"DejaVu Sans", "Oblique", "", bold, kSansBold},      // unknown style: first style
        {"DEJAVU SANS", "BOLD", "", bold, kSansBold},         // names are case-blind
        {"Helvetica", "Bold", "", serif, kSerif},             // unmatched family: default
        {"Helvetica", "", "DejaVuSansMono", mono, kMono},     // PostScript name first
        {"", "", "dejavusans-bold", bold, kSansBold},         // even with no family
        {"DejaVu Sans Mono", "", "NoSuchName", mono, kMono},  // unknown PostScript name
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        EXPECT_EQ(FontRegistry::FindFontFaceByName(path, c.family, c.style, c.postscript),
                  c.expected)
            << c.family << "/" << c.style << "/" << c.postscript;
        EXPECT_EQ(path, c.path) << c.family << "/" << c.style << "/" << c.postscript;
        EXPECT_EQ(FontRegistry::FindFontFaceByName(c.family, c.style, c.postscript), c.expected);
    }
}

// A family that is not registered takes the face of the system's match for it, loaded on the
// first lookup; the system is asked once per family, and a warning names the face that stands
// in. A family that is installed but not loaded yet is its own match, without a warning.
TEST_F(FontRegistryTest, UnregisteredFamiliesTakeTheSystemsMatch) {
    MatchTable table(
        {{"Times", {kSerif, "DejaVu Serif"}}, {"DejaVu Sans Mono", {kMono, "DejaVu Sans Mono"}}});
    DiscoveryScope scope(&table);
    FT_Face first = nullptr;
    const std::string log = TolvaneTest::CapturedStdout([&] {
        first = FontRegistry::FindFontFaceByName("Times", "", "");
        for (int i = 0; i < 3; ++i) {
            std::string path;
            EXPECT_EQ(FontRegistry::FindFontFaceByName(path, "times", "Bold", ""), first);
            EXPECT_EQ(path, kSerif);
        }
        FT_Face mono = FontRegistry::FindFontFaceByName("DejaVu Sans Mono", "", "");
        ASSERT_NE(mono, nullptr);
        EXPECT_STREQ(mono->family_name, "DejaVu Sans Mono");
    });
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->family_name, "DejaVu Serif");
    EXPECT_EQ(table.asked, (std::vector<std::string>{"Times", "DejaVu Sans Mono"}));
    EXPECT_EQ(TolvaneTest::CountOccurrences(log, "\"DejaVu Serif\""), 1u) << log;
    EXPECT_EQ(TolvaneTest::CountOccurrences(log, "stands in"), 1u) << log;

    // After the registry is emptied the family is asked for and loaded again.
    FontRegistry::ClearFonts();
    TolvaneTest::LoadSystemFonts();
    FT_Face again = FontRegistry::FindFontFaceByName("Times", "", "");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->family_name, "DejaVu Serif");
    EXPECT_EQ(table.asked.size(), 3u);
}

TEST_F(FontRegistryTest, FileLookups) {
    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    FT_Face mono = FontRegistry::GetFontDefaultFace(kMono);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(FontRegistry::FindFontFaceByFile(kMono, "", "", ""), mono);
    EXPECT_EQ(FontRegistry::FindFontFaceByFile(kMono, "", "Black", ""), mono);
    EXPECT_EQ(FontRegistry::FindFontFaceByFile(kMono, "DejaVu Sans Mono", "book", ""), mono);
    EXPECT_EQ(FontRegistry::FindFontFaceByFile(kMono, "", "", "DEJAVUSANSMONO"), mono);
    EXPECT_EQ(FontRegistry::FindFontFaceByFile(kSerif, "", "", ""), nullptr);  // never loaded
    EXPECT_EQ(FontRegistry::GetFontDefaultFace(kSerif), nullptr);
}

TEST_F(FontRegistryTest, FolderLoadingAndSharedPostscriptNames) {
    // A folder with a copy of a loaded font two levels down and a file that is no font.
    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    FT_Face mono = FontRegistry::GetFontDefaultFace(kMono);
    const int32_t count = FontRegistry::GetFontFaceCount();
    const std::string folder = testing::TempDir() + "registry-folder";
    const std::string copy = folder + "/a/b/Mono.ttf";
    ASSERT_EQ(std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "/a/b'").c_str()), 0);
    {
        std::ifstream in(kMono, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    std::ofstream(folder + "/notes.txt") << "not a font";
    FontRegistry::LoadFontFromFolder(folder);

    // The copy registers nothing: its list points at the face already known by that name.
    EXPECT_EQ(FontRegistry::GetFontFaceCount(), count);
    EXPECT_EQ(FontRegistry::GetFontDefaultFace(copy), mono);
    EXPECT_EQ(FontRegistry::mFacePath[mono], copy);
    EXPECT_EQ(FontRegistry::mPathFontMap.count(folder + "/notes.txt"), 0u);
}

TEST_F(FontRegistryTest, ClearFontsForgetsEverythingAndLoadsAgain) {
    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    FontRegistry::SetDefaultFont(kSans);
    FontRegistry::ClearFonts();
    EXPECT_EQ(FontRegistry::GetFontFaceCount(), 0);
    EXPECT_EQ(FontRegistry::GetDefaultFontFile(), "");
    EXPECT_TRUE(FontRegistry::FindFontFaceByScript("").empty());
    EXPECT_EQ(FontRegistry::GetFontDefaultFace(kMono), nullptr);
    EXPECT_EQ(FontRegistry::mDefaultStyleName, "");

    ASSERT_TRUE(FontRegistry::LoadFontFile(kMono, -1));
    EXPECT_EQ(FontRegistry::GetFontFaceCount(), 1);
    FT_Face mono = FontRegistry::GetFontDefaultFace(kMono);
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(FT_Get_Char_Index(mono, 'A') != 0, true);
}

TEST_F(FontRegistryTest, LoadsAndLookupsFromTwoThreads) {
    auto work = [](const std::string& path) {
        for (int i = 0; i < 20; ++i) {
            FontRegistry::LoadFontFile(path, -1);
            FontRegistry::FindFontFaceByName("DejaVu Sans", "Book", "");
            FontRegistry::FindFontFaceByScript("latn");
        }
    };
    std::thread first(work, kMono);
    std::thread second(work, kSerif);
    first.join();
    second.join();
    EXPECT_NE(FontRegistry::GetFontDefaultFace(kMono), nullptr);
    EXPECT_NE(FontRegistry::GetFontDefaultFace(kSerif), nullptr);
}
