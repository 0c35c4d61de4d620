// Every stylize effect and generator placed in a small ZE2 template changes the frame `tolvane
// frame` draws, with parameter values chosen so that each one has something to draw.
#include <gtest/gtest.h>

#include <string>

#include "support/EffectTestSupport.h"

using namespace TolvaneTest;

// Runs a table of effects through one shared check: each row pairs an effect's match name with the
// JSON text of its parameter streams, and the loop hands both to EffectChangesTemplateFrame, which
// must return true. Rows share no state within the test, so an effect is covered by adding a row.
TEST(StylizeEffectTemplate, EachEffectChangesTheFrameOfAZE2Template) {
    // Adjacent raw literals join with nothing between them, so the comma separating two stream
    // objects must sit inside a literal, as at the end of ZE_Fill's first piece. Each "m" is the
    // row's match name plus a four-digit suffix. The shape of "v" goes with "t": a single number
    // for 5, two numbers for 3, four for 6.
    const struct {
        const char* matchName;
        const char* streams;
    } cases[] = {
        {"ZE_Fill",
         R"([{"m":"ZE_Fill-0001","g":0,"t":5,"v":1},)"
         R"({"m":"ZE_Fill-0002","g":0,"t":6,"v":[1,0,0,1]},{"m":"ZE_Fill-0010","g":0,"t":5,"v":1}])"},
        {"ZE_Shape_Echo", R"([{"m":"ZE_Shape_Echo-0001","g":0,"t":5,"v":1},)"
                          R"({"m":"ZE_Shape_Echo-0002","g":0,"t":5,"v":20},)"
                          R"({"m":"ZE_Shape_Echo-0004","g":0,"t":3,"v":[32,32]},)"
                          R"({"m":"ZE_Shape_Echo-0018","g":0,"t":5,"v":1}])"},
        {"ZE_Pixel_Screen", ""},
        {"ZE_Game_Screen", R"([{"m":"ZE_Game_Screen-0002","g":0,"t":5,"v":1},)"
                           R"({"m":"ZE_Game_Screen-0003","g":0,"t":5,"v":4}])"},
        {"ZE_Half_Tone", R"([{"m":"ZE_Half_Tone-0001","g":0,"t":5,"v":8}])"},
        {"ZE_Lego", R"([{"m":"ZE_Lego-0001","g":0,"t":5,"v":8}])"},
        {"ZE_Super_Glitch", R"([{"m":"ZE_Super_Glitch-0001","g":0,"t":5,"v":2},)"
                            R"({"m":"ZE_Super_Glitch-0002","g":0,"t":5,"v":0}])"},
        {"ZE_Super_Mosaic", R"([{"m":"ZE_Super_Mosaic-0002","g":0,"t":5,"v":8},)"
                            R"({"m":"ZE_Super_Mosaic-0015","g":0,"t":5,"v":0}])"},
        {"ZE_Super_Pattern", R"([{"m":"ZE_Super_Pattern-0001","g":0,"t":5,"v":4},)"
                             R"({"m":"ZE_Super_Pattern-0002","g":0,"t":5,"v":4},)"
                             R"({"m":"ZE_Super_Pattern-0003","g":0,"t":5,"v":1},)"
                             R"({"m":"ZE_Super_Pattern-0004","g":0,"t":6,"v":[0,1,0,1]},)"
                             R"({"m":"ZE_Super_Pattern-0006","g":0,"t":5,"v":3}])"},
        {"ZE_Money_Filter", R"([{"m":"ZE_Money_Filter-0001","g":0,"t":5,"v":8},)"
                            R"({"m":"ZE_Money_Filter-0002","g":0,"t":5,"v":4}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matchName);
        // A failed EXPECT doesn't stop the loop, so one run reports every failing effect, told
        // apart by the trace.
        EXPECT_TRUE(EffectChangesTemplateFrame(c.matchName, c.streams));
    }
}
