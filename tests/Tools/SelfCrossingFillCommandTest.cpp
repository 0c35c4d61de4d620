// `tolvane frame` on one self-crossing path of random points filled under the non-zero rule
// (support/ShapeCostTemplates), against the exact coverage of the path (support/WindingCoverage,
// 16 x 16 samples a pixel). Its union has hundreds to thousands of holes touching one another
// and the outline at points; the mesh must cover exactly that. Of 1000 points, Clipper's rounding
// leaves a few rings crossing by one fixed-point unit, the triangles fail the mesher's area check,
// and the fill is painted from its coverage (logged); 2000 and 4096 points take that route
// before any union, for their measures. The mesh is at least 32 dB from the exact picture, the
// coverage at least 40 dB (55 to 58 dB measured).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"
#include "support/WindingCoverage.h"

using namespace TolvaneTest;

TEST(SelfCrossingFillCommand, DrawsTheExactNonZeroCoverage) {
    const struct {
        int vertices;
        double minimumDb;
        bool coverageRoute;
    } cases[] = {{300, 32.0, false}, {1000, 40.0, true}, {2000, 40.0, true}, {4096, 40.0, true}};
    const double red[3] = {255, 0, 0};
    const double black[3] = {0, 0, 0};
    for (const auto& c : cases) {
        CodecScratch files;
        files.write("data.json", RandomPathJson(c.vertices, 1));
        const std::string out = files.path("frame.png");
        ASSERT_EQ(
            runHost("frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(out), files), 0)
            << files.read("stderr");
        PngPicture picture;
        ASSERT_TRUE(picture.read(out));
        WindingCoverage reference(320, 240);
        reference.addPolygon(RandomPathPoints(c.vertices, 1));
        const double db = CoveragePsnr(reference.coverage(true), picture, red, black);
        EXPECT_GE(db, c.minimumDb) << c.vertices << " points";
        RecordProperty("Psnr" + std::to_string(c.vertices), std::to_string(db));
        const bool logged =
            files.read("stderr").find("takes the coverage route") != std::string::npos;
        EXPECT_EQ(logged, c.coverageRoute) << c.vertices << " points";
    }
}
