#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Render/Text/FontDiscovery.h"
#include "Render/Text/FontRegistry.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Answers from a fixed table and notes what it was asked.
class TableDiscovery : public FontDiscovery {
public:
    FoundFont findFont(const std::string& family) override {
        asked.push_back(family);
        if (family == "Noto Sans CJK SC") return {"/fonts/cjk.ttc", 2};
        if (family == "Noto Color Emoji") return {"/fonts/emoji.ttf", 0};
        return FoundFont();
    }
    std::vector<std::string> asked;
};

// Puts discovery in place for one test and the library's service back afterwards.
class FontDiscoveryTest : public ::testing::Test {
protected:
    void TearDown() override { FontDiscovery::Install(mLibraryService); }
    FontDiscovery* mLibraryService = FontDiscovery::Installed();
};

}  // namespace

TEST_F(FontDiscoveryTest, TheLibraryInstallsAService) { EXPECT_NE(mLibraryService, nullptr); }

TEST_F(FontDiscoveryTest, SystemFontsAreAskedForInOrderAndMissingOnesLeftOut) {
    TableDiscovery table;
    EXPECT_EQ(FontDiscovery::Install(&table), mLibraryService);
    const std::vector<std::string> files = FontRegistry::FindSystemFontFiles();
    EXPECT_EQ(table.asked,
              (std::vector<std::string>{"Noto Sans CJK SC", "DejaVu Sans", "Noto Color Emoji"}));
    EXPECT_EQ(files, (std::vector<std::string>{"/fonts/cjk.ttc", "/fonts/emoji.ttf"}));
}

TEST_F(FontDiscoveryTest, NoServiceGivesNoFontsAndSaysWhy) {
    FontDiscovery::Install(nullptr);
    std::vector<std::string> files{"untouched"};
    const std::string log = CapturedStdout([&] { files = FontRegistry::FindSystemFontFiles(); });
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(CountOccurrences(log, "no font discovery service is installed"), 1u) << log;
}

TEST_F(FontDiscoveryTest, FamiliesThatAreNotInstalledGiveNoFallback) {
    ASSERT_NE(mLibraryService, nullptr);
    EXPECT_EQ(mLibraryService->findFontFile("Tolvane No Such Family"), "");
    EXPECT_EQ(mLibraryService->findFontFile(""), "");
    EXPECT_NE(mLibraryService->findFontFile("DejaVu Sans").find("DejaVuSans"), std::string::npos);
}

// A family that lives in a font collection comes with its own face of the collection: the CJK
// collection holds the Mono families beside the proportional ones, and the file alone would draw
// with whichever face comes first. The index is the one FreeType opens the family's face at.
TEST_F(FontDiscoveryTest, AFamilyInACollectionComesWithItsFace) {
    ASSERT_NE(mLibraryService, nullptr);
    for (const char* family : {"Noto Sans CJK SC", "Noto Sans Mono CJK SC", "Noto Sans CJK JP"}) {
        SCOPED_TRACE(family);
        const FoundFont found = mLibraryService->findFont(family);
        if (found.file.empty()) GTEST_SKIP() << "fonts-noto-cjk missing";
        FT_Library library = nullptr;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, found.file.c_str(), found.faceIndex, &face), 0);
        EXPECT_STREQ(face->family_name, family);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        std::string matched;
        const FoundFont match = mLibraryService->matchFont(family, matched);
        EXPECT_EQ(match.file, found.file);
        EXPECT_EQ(match.faceIndex, found.faceIndex);
        EXPECT_EQ(matched, family);
    }
}
