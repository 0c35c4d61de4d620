#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Text/FontDiscovery.h"
#include "Render/Text/FontRegistry.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Answers from a fixed table and notes what it was asked.
class TableDiscovery : public FontDiscovery {
public:
    std::string findFontFile(const std::string& family) override {
        asked.push_back(family);
        if (family == "Noto Sans CJK SC") return "/fonts/cjk.ttc";
        if (family == "Noto Color Emoji") return "/fonts/emoji.ttf";
        return std::string();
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
