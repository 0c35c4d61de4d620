#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "Render/Tree/Compositions/RenderSettings.h"

using namespace Tolvane::Core;

namespace {

bool registered(const std::string& path) { return RenderSettings::mPathFontMap.count(path) != 0; }

}  // namespace

// The registry is process-wide: this program's tests share it.
TEST(FontRegistry, FirstSettingsLoadTheSystemFontsInOrder) {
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

TEST(FontRegistry, LoadingIsIdempotentAndRefusesNonFonts) {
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
