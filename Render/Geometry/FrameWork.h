// The drawing work of the frame being drawn on this thread, summed in drawing order: the work of
// each coverage worked out for a fill or stroke (CoverageRasterizer::workEstimate, taken before
// it is made, WorkLimits::kCoverageWorkScale of the union's units each) and the work of the
// frame's unions (UnionBudget::frameWork), and the sorting each coverage's resolve counted beyond
// its estimate in rows crowded with crossings (CoverageSortWork: each coverage taken may sort for
// what is left of the bound, and a resolve that passes that stops and fails the frame, naming
// its layer), and the union's measures taken for the fills and strokes made in the frame
// (UnionWork::kPerMeasureStep a step: a shape made again is measured again). A coverage reused
// from CoverageCache costs nothing and takes nothing. Past the
// frame's bound (WorkLimits::kMaxFrameWork, or the number of work units TOLVANE_MAX_FRAME_WORK
// gives) the frame fails: the coverage that passes it is not made, nothing more is drawn, and
// failure names its layer and the bound (the render manager refuses the frame with it). Counted
// from startFrame, which the render manager calls before each frame it draws, up to endFrame;
// outside a frame nothing is counted and nothing fails. Each drawing thread holds its own count.
#pragma once

#include <string>

namespace Tolvane::Core {

class FrameWork {
public:
    FrameWork() = delete;

    // A new frame: nothing taken, nothing failed; the bound read again.
    static void startFrame();
    static void endFrame();
    // Takes the work of a coverage about to be made for drawing ("layer 7", as a log line calls
    // the layer): false, with nothing taken and the frame failed, when the frame's work with it
    // would pass the bound, or the frame has failed already. Always true outside a frame. Taken,
    // the coverage's resolve may sort for what is left of the bound (CoverageSortWork).
    static bool takeCoverage(double estimate, const std::string& drawing);
    // Takes the work of the measures just taken for drawing (union units): false, the frame
    // failed and naming drawing, when the frame's work with it passes the bound, or the frame
    // has failed already. Always true outside a frame.
    static bool takeMeasures(double work, const std::string& drawing);
    // Whether the frame being drawn has failed since startFrame (outside a frame, never: a draw
    // after a failed frame is not held back by it).
    static bool failed();
    // Why the frame failed ("one frame would take more drawing work than ... (its layer 7
    // passes it ...)"); empty when it has not.
    static const std::string& failure();
    // The work of the coverages taken since startFrame (their sorting counted so far among it)
    // plus the work of the frame's unions.
    static double frameWork();
    // The frame's bound now.
    static double bound();
    // The bound a value of TOLVANE_MAX_FRAME_WORK gives (null: not set): the value when it is a
    // positive number, else WorkLimits::kMaxFrameWork.
    static double BoundFor(const char* value);
};

}  // namespace Tolvane::Core
