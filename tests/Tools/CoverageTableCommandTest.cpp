// `tolvane frame` at 320 x 240 on the table of costly files (support/ShapeCostTemplates'
// CoverageTableFiles) up to 2 MB, made here at run time, one frame each: stacked copies under
// one non-zero fill whose winding is a multiple of 256, overlapping circles under either rule,
// paths whose every piece crosses the whole picture, a square copied 99000 times, layers of a
// 99000-circle grid, a zigzag of 60000 points stroked wider than the picture, the to-and-fro
// paths whose unions never end (stopped by the work they count), and the files of the shapes
// whose unions cost far more than their outlines tell. Each frame is drawn (exit code
// 0) with no log line that a shape, mask or layer is not drawn or left out; where the table
// names what takes the coverage route, the log names it; and the polygons and circles under one
// fill are compared with their exact picture (support/WindingCoverage, 16 x 16 samples a pixel):
// at least 40 dB over the picture, and no pixel the exact fill covers whole drawn as less than
// 250/255 of the fill (a hole, as a winding wrapped in 8 bits leaves). The files the benchmark
// alone draws (600000 points, 60 and 80 layers of the grid) and those above 2 MB are left to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"
#include "support/WindingCoverage.h"

using namespace TolvaneTest;

namespace {

constexpr size_t kHostBytes = 2100000;

// Draws the file's frame; the host's exit code, with the log and picture in files.
int drawFrame(const CodecScratch& files, const ShapeCostFile& file) {
    files.write(file.fileName, file.text);
    return runHost("frame " + quoted(files.folder()) + " --frame " + std::to_string(file.frame) +
                       " -o " + quoted(files.path("frame.png")),
                   files);
}

// Whether the exact fill covers pixel (x, y) whole; with curves, its eight neighbours too (the
// reader's straight pieces lie within half a pixel of the curve, never a pixel away).
bool coveredWhole(const std::vector<double>& coverage, int x, int y, bool curves) {
    const int reach = curves ? 1 : 0;
    for (int v = std::max(y - reach, 0); v <= std::min(y + reach, 239); ++v) {
        for (int u = std::max(x - reach, 0); u <= std::min(x + reach, 319); ++u) {
            if (coverage[static_cast<size_t>(v) * 320 + u] < 1.0 - 1e-9) return false;
        }
    }
    return true;
}

// The picture against the exact one: its PSNR, and the pixels the exact fill covers whole that
// are drawn as less than 250/255 of the fill (measured along the channel where the fill and
// the background differ most).
void expectExact(const std::string& name, const ExactPicture& exact, const PngPicture& picture) {
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    WindingCoverage reference(320, 240);
    for (const std::vector<double>& outline : exact.outlines) reference.addPolygon(outline);
    const std::vector<double> coverage = reference.coverage(exact.nonZero);
    const double db = CoveragePsnr(coverage, picture, exact.fill, exact.background);
    EXPECT_GE(db, exact.minimumDb);
    int channel = 0;
    for (int c = 1; c < 3; ++c) {
        if (std::fabs(exact.fill[c] - exact.background[c]) >
            std::fabs(exact.fill[channel] - exact.background[channel])) {
            channel = c;
        }
    }
    const double span = exact.fill[channel] - exact.background[channel];
    int holes = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (!coveredWhole(coverage, x, y, exact.curves)) continue;
            // Stored blue, green, red.
            const double drawn = picture.at(x, y)[2 - channel];
            if ((drawn - exact.background[channel]) / span * 255.0 < 250.0 && holes++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    EXPECT_EQ(holes, 0) << "the first at " << firstX << ", " << firstY;
    testing::Test::RecordProperty("Psnr " + name, std::to_string(db));
}

void drawTable(const std::vector<ShapeCostFile>& table) {
    for (const ShapeCostFile& file : table) {
        if (file.benchOnly || file.bytes() > kHostBytes) continue;
        SCOPED_TRACE(file.name);
        CodecScratch files;
        const int code = drawFrame(files, file);
        const std::string log = files.read("stderr");
        if (!file.refusal.empty()) {
            EXPECT_EQ(code, 1) << log;
            EXPECT_NE(log.find(file.refusal), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(code, 0) << log;
        const std::vector<std::string> leftOut = LeftOutLines(log);
        EXPECT_TRUE(leftOut.empty()) << leftOut.front();
        if (!file.kind.empty()) {
            const size_t line = log.find("Shape " + file.kind + " of ");
            EXPECT_NE(line, std::string::npos) << log;
            if (line != std::string::npos) {
                EXPECT_NE(log.find("takes the coverage route", line), std::string::npos) << log;
            }
        }
        if (file.exact) {
            PngPicture picture;
            ASSERT_TRUE(picture.read(files.path("frame.png")));
            expectExact(file.name, *file.exact, picture);
        }
    }
}

}  // namespace

// The new classes of the table.
TEST(HostCoverageTable, CostlyFilesAreDrawnWholeAndExact) { drawTable(CoverageCostFiles(false)); }

// The to-and-fro paths, whose unions Clipper never ends: each stopped by the work it counts and
// painted from its coverage, in a few seconds at most.
TEST(HostCoverageTable, ToAndFroPathsAreStoppedAndDrawnExact) { drawTable(ToAndFroFiles(false)); }

// The files of the shapes that cost most per item, and of those whose unions cost far more than
// their outlines tell: each takes the route its measures give it, and nothing is left out.
TEST(HostCoverageTable, EarlierCostlyFilesAreDrawnWhole) {
    std::vector<ShapeCostFile> table = ShapeCostFiles();
    for (ShapeCostFile& file : CoverageRouteFiles()) table.push_back(std::move(file));
    drawTable(table);
}
