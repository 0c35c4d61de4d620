// The work of sorting the sample lines of coverages resolved on this thread, counted as the
// rasterizer sorts them (CoverageRasterizer, in workEstimate's units), against what a caller
// allows. A coverage's estimate weighs each edge once on each sample line it crosses, which is
// what a line costs while its crossings keep nearly the order of the line before; a row crowded
// with edges that cross one another in it is sorted again on every line, and that sort costs
// several times more (n log n for n crossings). The frame's bound of drawing work allows what
// is left of it once a coverage's estimate is taken: a resolve whose sorting passes that stops,
// its remaining rows written empty, and the frame fails. A coverage so stopped is not kept for
// reuse (CoverageCache). Until start is called nothing is bounded. Each thread holds its own
// count.
#pragma once

namespace Tolvane::Core {

class CoverageSortWork {
public:
    CoverageSortWork() = delete;

    // A count of zero that may reach allowed units (+infinity: no bound).
    static void start(double allowed);
    // Counts units; false once the count has passed what is allowed (and from then on, until
    // the next start).
    static bool take(double units);
    // Units counted since start.
    static double taken();
    // Whether the count has passed what is allowed since start.
    static bool passed();
};

}  // namespace Tolvane::Core
