// Coverages made once where what decides them is the same, and a frame's drawing work held to
// its bound, on files made here at run time (support/ShapeCostTemplates, small instances):
//   - a cross-hatch of 1400 rectangles under ten fills makes one coverage, painted by each fill;
//     ten copies of it in groups of their own, each under one fill, make one as well; the copies
//     moved 0.00003 px apart make ten, and the picture is the same within the coverages' rounding;
//   - two strokes of one width over a path make one coverage, one of another width its own;
//   - a static crossing path in a precomposition shown 20 times makes one coverage in a frame and
//     none on the next frame (kept); keyed to move, every frame makes its own;
//   - the host refuses a frame whose work, summed over its coverages, passes a bound lowered
//     through TOLVANE_MAX_FRAME_WORK with exit code 1, its last line naming the layer and the
//     bound (a shared coverage weighs once), and draws it under the stated bound.
// Frames are drawn by the frame writer the host uses (TLTemplateFrame) in this process, so that
// the painters' count of coverages made (PLPainter::CoveragesMade) can be read, and by the host
// for its exit path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Render/Shape/PLPainter.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/PngPicture.h"
#include "support/ShapeCostTemplates.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using namespace TolvaneTest;
using Tolvane::Core::PLPainter;

namespace {

// A template of one file drawn frame by frame in this process.
class Drawer {
public:
    Drawer(const CodecScratch& files, const std::string& name, const std::string& text) {
        files.write(name, text);
        mHandle = TLTemplate::create(files.folder(), TLTemplate::kTypeRender);
        EXPECT_TRUE(mHandle && mHandle->isVaild());
        if (!mHandle || !mHandle->isVaild()) return;
        mDrawer = TLTemplateFrame::create(mHandle);
        EXPECT_TRUE(mHandle->commit()) << mDrawer->error();
    }
    // The coverages made drawing frame (at 10 fps) into path; -1 when it was not drawn.
    int64_t coveragesMade(int frame, const std::string& path) {
        if (!mDrawer) return -1;
        const uint64_t before = PLPainter::CoveragesMade();
        const bool drawn = mDrawer->writePng(frame / 10.0, path);
        EXPECT_TRUE(drawn) << mDrawer->error();
        return drawn ? static_cast<int64_t>(PLPainter::CoveragesMade() - before) : -1;
    }

private:
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLTemplateFrame> mDrawer;
};

// The largest difference of any channel of two pictures of one size (256 when they differ in
// size or cannot be read).
int largestDifference(const std::string& a, const std::string& b) {
    PngPicture first, second;
    if (!first.read(a) || !second.read(b) || first.width != second.width ||
        first.height != second.height) {
        return 256;
    }
    int largest = 0;
    for (size_t i = 0; i < first.bgra.size(); ++i)
        largest = std::max(largest, std::abs(first.bgra[i] - second.bgra[i]));
    return largest;
}

CrossHatch smallHatch() {
    CrossHatch hatch;
    hatch.bands = 7;
    hatch.copies = 100;
    hatch.fills = 10;
    hatch.opacity = 30.0;
    return hatch;
}

}  // namespace

TEST(CoverageSharing, FillsOverTheSameOutlinesMakeOneCoverage) {
    CodecScratch oneGroup, sameCopies, movedCopies;
    CrossHatch hatch = smallHatch();
    Drawer fills(oneGroup, "ze.json", CrossHatchJson(hatch));
    EXPECT_EQ(fills.coveragesMade(0, oneGroup.path("frame.png")), 1);
    // Each fill in a group of its own, over its own copy of the outlines: copies at the same
    // place share one coverage too; moved apart by 0.00003 px, each makes its own, and the
    // picture stays the same but where a coverage byte rounds the other way (a step of 1/255
    // in each of the ten fills at 30%: 3/255, and the picture's own rounding).
    hatch.separate = true;
    Drawer same(sameCopies, "ze.json", CrossHatchJson(hatch));
    EXPECT_EQ(same.coveragesMade(0, sameCopies.path("frame.png")), 1);
    hatch.shift = 3e-5;
    Drawer moved(movedCopies, "ze.json", CrossHatchJson(hatch));
    EXPECT_EQ(moved.coveragesMade(0, movedCopies.path("frame.png")), 10);
    EXPECT_LE(largestDifference(sameCopies.path("frame.png"), movedCopies.path("frame.png")), 4);
}

// Strokes of one width over the same outlines share one coverage; a stroke of another width, and
// the fill, make their own.
TEST(CoverageSharing, StrokesOfOneStyleShareOneCoverage) {
    CodecScratch files;
    Drawer drawer(files, "data.json", CrossingPathJson(1, 2000, false, {20, 20, 24}));
    EXPECT_EQ(drawer.coveragesMade(0, files.path("frame.png")), 3);
}

TEST(CoverageSharing, InstancesShareOneCoverageKeptWhileThePathStaysPut) {
    struct Case {
        const char* what;
        int shown;
        bool keyed;
        int64_t first, next;
    };
    const Case cases[] = {
        {"static, shown 20 times", 20, false, 1, 0},
        {"static, shown once", 1, false, 1, 0},
        {"keyed to move, shown once", 1, true, 1, 1},
        // Each showing 0.37 frame after the one before draws the path at its own place.
        {"keyed to move, shown 5 times", 5, true, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CodecScratch files;
        Drawer drawer(files, "data.json", CrossingPathJson(c.shown, 2000, c.keyed));
        EXPECT_EQ(drawer.coveragesMade(0, files.path("first.png")), c.first);
        EXPECT_EQ(drawer.coveragesMade(1, files.path("next.png")), c.next);
    }
}

// A coverage of the 2000-point crossing path weighs about 1.9e8 (7.8e6 of the rasterizer's units:
// 2000 edges across 240 rows of 16 sample lines, and the picture's pixels), and the union's
// measures of its outlines about 3.8e8: under a bound of 1.2e9, the path shown 5 times static is
// drawn (measured once, one coverage, shared), keyed to move it is not (measured and covered for
// each showing: the second passes). Under a bound below one coverage, the frame fails
// at once; under the stated bound, all of them are drawn.
TEST(HostFrameWork, AFramePastItsBoundFailsNamingTheLayerAndTheBound) {
    const std::string tail =
        " units (its layer 1 passes the bound; TOLVANE_MAX_FRAME_WORK sets "
        "another)";
    const struct {
        const char* what;
        bool keyed;
        const char* bound;
        std::string failure;
    } cases[] = {
        {"static, under 1.2e9", false, "1.2e9", ""},
        {"keyed, under 1.2e9", true, "1.2e9",
         "the frame cannot be drawn: one frame would take more drawing work than 1.2e+09" + tail},
        {"static, under 1e6", false, "1e6",
         "the frame cannot be drawn: one frame would take more drawing work than 1e+06" + tail},
        {"keyed, under the stated bound", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CodecScratch files;
        files.write("data.json", CrossingPathJson(5, 2000, c.keyed));
        HostLimits limits;
        if (*c.bound != '\0') limits.environment = std::string("TOLVANE_MAX_FRAME_WORK=") + c.bound;
        const int code = runHostLimited(
            limits,
            "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
            files);
        if (c.failure.empty()) {
            EXPECT_EQ(code, 0) << files.read("stderr");
            EXPECT_TRUE(files.exists("frame.png"));
            continue;
        }
        EXPECT_EQ(code, 1);
        const std::string last = lastLine(files.read("stderr"));
        EXPECT_EQ(last.substr(last.size() - std::min(last.size(), c.failure.size())), c.failure)
            << files.read("stderr");
        EXPECT_FALSE(files.exists("frame.png"));
    }
}

// A layer's masks drawn from their coverage take their work from the frame as a shape's coverage
// does: 100 difference masks drawn under the stated bound, refused under a bound below their
// first mask's coverage with exit code 1 naming the masked layer.
TEST(HostFrameWork, MaskCoveragesTakeTheirWorkFromTheFrame) {
    for (const char* bound : {"", "1e3"}) {
        SCOPED_TRACE(*bound == '\0' ? "the stated bound" : bound);
        CodecScratch files;
        files.write("data.json", DifferenceMasksJson(100));
        HostLimits limits;
        if (*bound != '\0') limits.environment = std::string("TOLVANE_MAX_FRAME_WORK=") + bound;
        const int code = runHostLimited(
            limits,
            "frame " + quoted(files.folder()) + " --frame 0 -o " + quoted(files.path("frame.png")),
            files);
        if (*bound == '\0') {
            EXPECT_EQ(code, 0) << files.read("stderr");
            EXPECT_TRUE(files.exists("frame.png"));
            continue;
        }
        EXPECT_EQ(code, 1);
        const std::string last = lastLine(files.read("stderr"));
        EXPECT_NE(last.find("one frame would take more drawing work than 1000 units (its layer "),
                  std::string::npos)
            << files.read("stderr");
        EXPECT_EQ(files.read("stderr").find("are not drawn"), std::string::npos);
        EXPECT_FALSE(files.exists("frame.png"));
    }
}
