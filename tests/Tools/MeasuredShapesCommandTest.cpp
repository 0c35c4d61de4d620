// A frame's bound of drawing work weighs the union's measures of the shapes it makes: a closed
// path of 2000 points crossing every row, keyed to move, in a precomposition shown 20 times (each
// showing its own outlines, so each is measured afresh), the path's group placed 5000 px right of
// the picture, so that no coverage is made and the measures are all the frame's work (each about
// 8 million steps of UnionWork::kPerMeasureStep: some 3.8e8 units). Under a bound of 2e9 the host
// exits 1 with its last line naming the layer and the bound; under the stated bound the frame is
// drawn, empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ShapeCostTemplates.h"

using namespace TolvaneTest;

TEST(HostMeasuredShapes, MeasuresOfShapesNeverDrawnTakeTheirWorkFromTheFrame) {
    std::string json = CrossingPathJson(20, 2000, true);
    // The group's position, the one two-number position of the file.
    const std::string groupAt = R"("p": {"a": 0, "k": [0, 0]})";
    const size_t at = json.find(groupAt);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(json.find(groupAt, at + 1), std::string::npos);
    json.replace(at, groupAt.size(), R"("p": {"a": 0, "k": [5000, 0]})");
    CodecScratch files;
    files.write("data.json", json);

    const std::string refusal =
        "the frame cannot be drawn: one frame would take more drawing work than 2e+09 units "
        "(its layer 1 passes the bound; TOLVANE_MAX_FRAME_WORK sets another)";
    HostLimits bounded;
    bounded.environment = "TOLVANE_MAX_FRAME_WORK=2e9";
    const std::string frame = "frame " + quoted(files.folder()) + " --frame 5 -o ";
    EXPECT_EQ(runHostLimited(bounded, frame + quoted(files.path("bounded.png")), files), 1);
    const std::string last = lastLine(files.read("stderr"));
    EXPECT_EQ(last.substr(last.size() - std::min(last.size(), refusal.size())), refusal)
        << files.read("stderr");
    EXPECT_FALSE(files.exists("bounded.png"));

    EXPECT_EQ(runHostLimited(HostLimits(), frame + quoted(files.path("stated.png")), files), 0)
        << files.read("stderr");
    EXPECT_TRUE(files.exists("stated.png"));
}
