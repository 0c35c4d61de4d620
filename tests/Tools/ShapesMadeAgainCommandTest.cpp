// Shapes made again cost no measure: a static crossing path of 2000 points (whose close pairs of
// edges send it to the coverage route) in a precomposition shown 20 times, its layer in its time
// for the precomposition's first 10 frames only and the showings starting at 0 and 20 frames
// earlier in turn, so that at frame 5 the layer goes out of its time (its shapes go whole) and
// comes back ten times; and the same path shown 10 times, each 0.37 frame after the one before,
// with no geometry kept from one showing to the next. The frames are drawn in this process by the
// frame writer the host uses (TLTemplateFrame), counting the outlines the mesher's sieve measures
// (UnionWork::MeasuresTaken) and the coverages made (PLPainter::CoveragesMade); the pictures are
// compared with the path's showings all in their time, drawn keeping their geometry.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Common/KeptGeometry.h"
#include "Render/Geometry/UnionWork.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLRouteVerdicts.h"
#include "support/CodecScratch.h"
#include "support/ShapeCostTemplates.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

using namespace TolvaneTest;
using Tolvane::Core::KeptGeometry;
using Tolvane::Core::PLPainter;
using Tolvane::Core::PLRouteVerdicts;
using Tolvane::Core::UnionWork;

namespace {

struct Made {
    int64_t measures = -1;
    int64_t coverages = -1;
};

// The template in files' folder, drawn frame by frame in this process.
class Drawer {
public:
    explicit Drawer(const CodecScratch& files) {
        mHandle = TLTemplate::create(files.folder(), TLTemplate::kTypeRender);
        EXPECT_TRUE(mHandle && mHandle->isVaild());
        if (!mHandle || !mHandle->isVaild()) return;
        mDrawer = TLTemplateFrame::create(mHandle);
        EXPECT_TRUE(mHandle->commit()) << mDrawer->error();
    }
    // What drawing frame (at 10 fps) into path measured and made.
    Made draw(int frame, const std::string& path) {
        Made made;
        if (!mDrawer) return made;
        const uint64_t measures = UnionWork::MeasuresTaken();
        const uint64_t coverages = PLPainter::CoveragesMade();
        const bool drawn = mDrawer->writePng(frame / 10.0, path);
        EXPECT_TRUE(drawn) << mDrawer->error();
        if (!drawn) return made;
        made.measures = static_cast<int64_t>(UnionWork::MeasuresTaken() - measures);
        made.coverages = static_cast<int64_t>(PLPainter::CoveragesMade() - coverages);
        return made;
    }

private:
    std::shared_ptr<TLTemplate> mHandle;
    std::shared_ptr<TLTemplateFrame> mDrawer;
};

// Sets the bound of kept geometry for a scope (negative: the stated one).
class KeptBound {
public:
    explicit KeptBound(int64_t bytes) { KeptGeometry::setBound(bytes); }
    ~KeptBound() { KeptGeometry::setBound(-1); }
    KeptBound(const KeptBound&) = delete;
    KeptBound& operator=(const KeptBound&) = delete;
};

}  // namespace

TEST(ShapesMadeAgain, ShowingsInAndOutOfTimeMeasureTheOutlinesOnce) {
    // The same ten showings in their time at frame 5, drawn keeping their geometry.
    CodecScratch whole;
    whole.write("data.json", CrossingPathInAndOutJson(10, 2000, 1000, 0));
    Drawer wholeDrawer(whole);
    const Made first = wholeDrawer.draw(5, whole.path("frame.png"));
    EXPECT_EQ(first.coverages, 1);

    const struct {
        const char* what;
        std::string text;
        int64_t keptBytes;
    } cases[] = {
        // Ten times out of its time and back within the frame.
        {"in and out of time", CrossingPathInAndOutJson(20, 2000, 10, 20), -1},
        // Each showing lets its geometry go once drawn, and makes it again for the next.
        {"nothing kept", CrossingPathJson(10, 2000, false), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PLRouteVerdicts::Clear();
        KeptBound bound(c.keptBytes);
        CodecScratch files;
        files.write("data.json", c.text);
        Drawer drawer(files);
        // The first showing measures the outlines and makes their coverage; every later one,
        // and the next frame, take both as they are.
        const Made made = drawer.draw(5, files.path("frame.png"));
        EXPECT_EQ(made.measures, 1);
        EXPECT_EQ(made.coverages, 1);
        const Made next = drawer.draw(6, files.path("next.png"));
        EXPECT_EQ(next.measures, 0);
        EXPECT_EQ(next.coverages, 0);
        EXPECT_EQ(files.read("frame.png"), whole.read("frame.png"));
    }
}
