// The effects of this family placed in a small ZE2 template change the frame `tolvane frame`
// draws; the layer styler also styles a text layer's characters one by one.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/CodecScratch.h"
#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

// Passing needs only that the frame differs with the effect in place; how the glow looks is not
// checked. The adjacent raw strings join into one JSON array of parameters, so the commas and
// brackets must still balance across the pieces. An entry with "t" 5 carries a single number, one
// with "t" 6 four components, here opaque red.
TEST(NeonTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Neon",
                                           R"([{"m":"ZE_Neon-0014","g":0,"t":6,"v":[1,0,0,1]},)"
                                           R"({"m":"ZE_Neon-0004","g":0,"t":5,"v":10},)"
                                           R"({"m":"ZE_Neon-0032","g":0,"t":5,"v":1}])"));
}

TEST(GlassTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_Glass",
                                           R"([{"m":"ZE_Glass-0004","g":0,"t":5,"v":5},)"
                                           R"({"m":"ZE_Glass-0005","g":0,"t":5,"v":100}])"));
}

// One parameter is enough to alter the frame. The bevel's actual pixel values are checked in
// BevelTest; this test covers the route through a template.
TEST(BevelTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_3D_Bevel",
                                           R"([{"m":"ZE_3D_Bevel-0003","g":0,"t":5,"v":8}])"));
}

TEST(Neon3DTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame("ZE_3D_Neon",
                                           R"([{"m":"ZE_3D_Neon-0003","g":0,"t":5,"v":3},)"
                                           R"({"m":"ZE_3D_Neon-0005","g":0,"t":5,"v":1}])"));
}

// Fill Type (key 0003) is 2 here, against 6 in the character test below, so the two tests take
// different fill settings through the template.
TEST(LayerStylerTemplate, RendersInAZE2Template) {
    EXPECT_TRUE(EffectChangesTemplateFrame(
        "ZE_Layer_Styler", R"([{"m":"ZE_Layer_Styler-0003","g":0,"t":5,"v":2},)"
                           R"({"m":"ZE_Layer_Styler-0004","g":0,"t":6,"v":[0,0,1,1]},)"
                           R"({"m":"ZE_Layer_Styler-0036","g":0,"t":5,"v":4},)"
                           R"({"m":"ZE_Layer_Styler-0039","g":0,"t":6,"v":[1,0,0,1]},)"
                           R"({"m":"ZE_Layer_Styler-0040","g":0,"t":5,"v":100}])"));
}

// Deriving from GLTest supplies mGL, whose context the template is drawn with.
class LayerStylerTextTest : public GLTest {};

// "AB" in DejaVu Sans Mono at 40 pixels, white, with its layout origin at (10, 50), styled with
// Fill Type 6: the gradient from the layer's left edge (red) to its right edge (blue) is laid
// over each character box separately, so both letters run from red on their left to blue on
// their right (one gradient across the 120-pixel layer would leave both letters reddish).
TEST_F(LayerStylerTextTest, CharacterBoxesEachHoldTheGradient) {
    // Holds the template on disk, so it has to stay in scope until DrawTemplateFrame has returned.
    CodecScratch folder;
    // The gradient runs from (0, 30) to (120, 30), the full layer width at mid height. The
    // background is fully transparent, so alpha alone tells letter pixels from empty ones in the
    // checks below.
    folder.write("ze.json", R"({"type": 1, "main": "main", "fps": 25, "duration": 25,
        "size": [120, 60], "assets": [],
        "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 25, "size": [120, 60],
            "bg": "#00000000", "layers": [
            {"l": 3, "f": 133, "a": 1, "r": [0, 0, 1],
             "ss": {"m": "ADBE Text Layer", "g": 1, "gs": [
                {"m": "ADBE Transform Group", "g": 1, "gs": [
                    {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
                    {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 50, 0]}]},
                {"m": "ADBE Text Properties", "g": 1, "gs": [
                    {"m": "ADBE Text Document", "g": 0, "t": 12,
                     "v": {"c": "AB", "s": 40, "fm": "DejaVu Sans Mono", "fi": "#FFFFFFFF"}}]},
                {"m": "ADBE Effect Parade", "g": 2, "gs": [
                    {"m": "ZE_Layer_Styler", "g": 1, "i": 0, "s": [120, 60], "gs": [
                        {"m": "ZE_Layer_Styler-0001", "g": 0, "t": 5, "v": 1},
                        {"m": "ZE_Layer_Styler-0003", "g": 0, "t": 5, "v": 6},
                        {"m": "ZE_Layer_Styler-0007", "g": 0, "t": 3, "v": [0, 30]},
                        {"m": "ZE_Layer_Styler-0008", "g": 0, "t": 3, "v": [120, 30]},
                        {"m": "ZE_Layer_Styler-0013", "g": 0, "t": 5, "v": 1},
                        {"m": "ZE_Layer_Styler-0015", "g": 0, "t": 6, "v": [1, 0, 0, 1]},
                        {"m": "ZE_Layer_Styler-0016", "g": 0, "t": 5, "v": 100},
                        {"m": "ZE_Layer_Styler-0017", "g": 0, "t": 5, "v": 0},
                        {"m": "ZE_Layer_Styler-0020", "g": 0, "t": 6, "v": [0, 0, 1, 1]},
                        {"m": "ZE_Layer_Styler-0021", "g": 0, "t": 5, "v": 100},
                        {"m": "ZE_Layer_Styler-0022", "g": 0, "t": 5, "v": 100}]}]}]}}
        ]}]})");
    const DrawnPicture frame = DrawTemplateFrame(folder.folder(), mGL->context());
    ASSERT_TRUE(frame.drawn);
    ASSERT_EQ(frame.width, 120);
    // The letters: runs of columns holding well-covered ink.
    auto inked = [&](int x) {
        for (int y = 10; y < 58; ++y) {
            // The threshold of 200 passes over faint antialiased edges, which would widen a letter
            // or bridge the gap between the two.
            if (frame.at(x, y)[3] >= 200) return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> letters;
    for (int x = 0; x < frame.width; ++x) {
        if (!inked(x)) continue;
        // A column that does not directly follow the last run opens a new one: inked columns 12,
        // 13, 14, 36 give (12, 14) and (36, 36).
        if (letters.empty() || letters.back().second != x - 1) letters.emplace_back(x, x);
        letters.back().second = x;
    }
    // Touching letters would give one run and a broken letter three; either way the end columns
    // would not belong to single characters.
    ASSERT_EQ(letters.size(), 2u);
    auto column = [&](int x) {
        int red = 0;
        int blue = 0;
        for (int y = 10; y < 58; ++y) {
            // Same threshold as in inked, so every column taken from a run adds at least one pixel
            // to the sums.
            if (frame.at(x, y)[3] < 200) continue;
            red += frame.at(x, y)[0];
            blue += frame.at(x, y)[2];
        }
        return std::pair{red, blue};
    };
    for (const auto& [first, last] : letters) {
        SCOPED_TRACE(first);
        // At least ten columns wide, so the two ends sit far enough apart on the gradient to
        // compare.
        ASSERT_GT(last, first + 8);
        const auto [leftRed, leftBlue] = column(first);
        const auto [rightRed, rightBlue] = column(last);
        // Multiplying instead of dividing copes with a sum of 0. The factor 3 rules out a
        // layer-wide gradient: there blue to red at column x is about x to 120 - x, so blue passes
        // three times red only beyond x = 90, which the first letter does not reach.
        EXPECT_GT(leftRed, 3 * leftBlue) << "left column " << first;
        EXPECT_GT(rightBlue, 3 * rightRed) << "right column " << last;
    }
}
