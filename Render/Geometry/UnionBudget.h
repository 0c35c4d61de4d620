// How much union work (UnionWork's units) the fills, strokes and mask groups meshed on this thread
// may take in one frame: WorkLimits::kMaxFrameUnionWork, counted from startFrame, which the render
// manager calls before each frame it draws, up to endFrame after it. Every fill, stroke and mask
// group drawn takes, in drawing order, the work its union route counted as it ran (Clipper's
// steps and the triangulator's, PLMeshConstruct), or all it was allowed when it went past that
// and was stopped; a result kept from an earlier frame takes its work again. So which shapes are
// meshed and which go through the coverage route depends on the frame alone, never on the frames
// drawn before it or on time. Outside a frame nothing is counted. Each drawing thread holds its
// own count.
#pragma once

namespace Tolvane::Core {

class UnionBudget {
public:
    UnionBudget() = delete;

    // A new frame: nothing is taken yet.
    static void startFrame();
    // A new frame of another budget (for tests: no template or host setting reaches it).
    static void startFrame(double budget);
    // The frame is drawn: nothing is counted until the next startFrame.
    static void endFrame();
    // Takes work from what is left of the frame's budget; false, with nothing taken, when it
    // passes what is left. Always true outside a frame.
    static bool take(double work);
    // Work taken since startFrame.
    static double frameWork();
    // What is left of the frame's budget; +infinity outside a frame.
    static double left();
};

}  // namespace Tolvane::Core
