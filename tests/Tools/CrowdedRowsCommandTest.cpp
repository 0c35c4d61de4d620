// A frame's bound of drawing work weighs the sorting of crowded rows as the coverage is made:
// a closed path of 20000 points alternating between y = -5 and y = 65 at random x across a
// 320 x 60 picture (every row crossed by every edge, the edges crossing one another in every
// row; support/CrowdedRowTemplates) weighs 4.6e8 ahead (20000 edges x 60 rows x 16 sample
// lines, and the pixels, 24 units each) after the union's measures of its outlines (about 5e8),
// and its sorting about two thirds as much again as it is resolved. Under a bound of 1.2e9 the
// measures and the estimate fit but the sorting passes what is left: the host exits 1, its last
// line naming the layer and the bound; under 2.5e9 and under the stated bound the frame is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/CodecScratch.h"
#include "support/CrowdedRowTemplates.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

TEST(HostCrowdedRows, SortingCrowdedRowsTakesItsWorkFromTheFrame) {
    const std::string refusal =
        "the frame cannot be drawn: one frame would take more drawing work than 1.2e+09 units "
        "(its layer 1 passes the bound; TOLVANE_MAX_FRAME_WORK sets another)";
    const struct {
        const char* bound;
        bool drawn;
    } cases[] = {{"1.2e9", false}, {"2.5e9", true}, {"", true}};
    CodecScratch files;
    files.write("data.json", CrowdedPathJson(20000, 320, 60));
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.bound == '\0' ? "the stated bound" : c.bound);
        HostLimits limits;
        if (*c.bound != '\0') limits.environment = std::string("TOLVANE_MAX_FRAME_WORK=") + c.bound;
        const std::string png = files.path(std::string("frame") + c.bound + ".png");
        const int code = runHostLimited(
            limits, "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(png), files);
        if (c.drawn) {
            EXPECT_EQ(code, 0) << files.read("stderr");
            EXPECT_TRUE(files.exists(std::string("frame") + c.bound + ".png"));
            continue;
        }
        EXPECT_EQ(code, 1);
        const std::string last = lastLine(files.read("stderr"));
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), refusal.size())), refusal)
            << files.read("stderr");
        EXPECT_FALSE(files.exists(std::string("frame") + c.bound + ".png"));
    }
}
