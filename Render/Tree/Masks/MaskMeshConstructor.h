// Turns the masks of one layer into one triangle mesh of covered area plus a thin anti-aliasing
// band around every outline. The mask group feeds it one mask at a time with the mask's mode and
// expansion: each outline is flattened, optionally grown or shrunk, and combined with the
// coverage so far by polygon clipping (Clipper, on fixed-point coordinates of 1/1000 pixel); at
// the end the coverage is triangulated and its outlines are expanded into one triangle strip
// whose u coordinate runs across the band (0 and 1 at its edges, 0.5 on the outline).
//
// Calling order per rebuild: reset, addClipPath once per contributing mask (and once more for the
// group's inversion), construct. Clipper failures (it throws on coordinates out of its range)
// leave an empty coverage, never an exception. As for shapes, Clipper's strictly simple output is
// asked for while the outlines are small. All geometry is in layer pixels. The tree walk,
// triangulation and fringe are the shape mesher's (PLMeshConstruct); the mesh stays after
// handleChanged (the painter skips drawing an empty one).
//
// Every mask handed in is also kept as it came (MaskOutlines). Every clip (and every growing or
// shrinking of a mask) is measured before it runs (UnionWork), as the shape mesher measures a
// fill, and counts its work as it runs, as does the coverage's triangulation (PLMeshConstruct's
// counted runs). Past a measure's bound, past the bound of one shape's work summed over the
// group's clips, past what is left of the frame's budget of union work (measured before a clip,
// counted while it runs), and when the coverage's triangulation fails its area check, the whole
// group takes the coverage route instead (route() kCoverage, one log line per mesher) and its
// further masks are not clipped: construct then records, for every kept mask, the layer box its
// outline and the band of its expansion reach, and the painter works out the group's coverage
// from the kept masks on the CPU (MaskCoverage). Its cost is their edges and the rows they cross;
// nothing is left out for it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLMeshConstruct.h"
#include "Render/Tree/Masks/MaskOutlines.h"

namespace Tolvane::Core {

class PLPath;

class MaskMeshConstructor : public PLMeshConstruct {
public:
    MaskMeshConstructor();
    ~MaskMeshConstructor() override;

    void reset();
    void clear();
    // paths is [mask] or [full rectangle, mask]; only the first and last entries are used.
    void addClipPath(const std::vector<std::shared_ptr<PLPath>>& paths, int mode, float expansion);
    void construct();
    // Clears the change mark only: the mesh stays for the next draws.
    void handleChanged() override { ChangeMarker::handleChanged(); }
    // Inside (or on) an odd number of the coverage's outlines; on the coverage route, inside what
    // the kept masks cover (MaskOutlines::contains).
    bool isPointInPolygon(const Vec2T<float>& p) const;
    // Destination pixels per layer pixel, for the coverage route's reach and the tolerance of its
    // bands' arcs (the mask group sets it before each rebuild); 1 when not positive and finite.
    void setPixelScale(float scale);
    float pixelScale() const { return mPixelScale; }
    // For a mesh whose GL buffers pass what the frame's draw budget has left: the group takes the
    // coverage route for this frame (the next one builds it again); false, changing nothing, on
    // the coverage route already.
    bool takeCoverageRouteForDrawBudget();
    // For tests: every rebuild from the next reset on takes the coverage route.
    void setCoverageRouteForced(bool forced) { mCoverageForced = forced; }
    // The masks of the last rebuild, with the coverage route's reach.
    const MaskOutlines& outlines() const { return mKept; }

    void setAntiAlias(bool antiAlias) { mAntiAlias = antiAlias; }
    bool antiAlias() const { return mAntiAlias; }
    // 1 selects non-zero filling, anything else even-odd.
    void setFillRule(int rule) { mFillRule = rule; }
    bool nonZero() const { return mFillRule == 1; }

    const std::vector<PLVertex>& fillVertices() const { return mVertices; }
    const std::vector<uint32_t>& fillIndices() const { return mIndices; }
    int clipCount() const { return mClipCount; }

    // Expansions closer to 0 than this count as 0.
    static constexpr float kMinExpansion = 0.1f;
    // Largest expansion, in pixels, either way: a larger offset only burns time and memory
    // (round joins get more points the larger the radius).
    static constexpr float kMaxExpansion = 10000.0f;
    static constexpr double kMiterLimit = 4.0;

private:
    void clipFill(const std::vector<std::shared_ptr<PLPath>>& paths, int mode, float expansion,
                  const ClipperLib::Path& kept);
    // The whole group is drawn from its coverage: the clipped coverage is let go and the masks to
    // come are only kept; one log line per mesher says why.
    void takeMaskCoverageRoute(const char* why);
    // Lets go of the clipped coverage (the group is on the coverage route).
    void dropCoverage();
    // The coverage route's reach of every kept mask.
    void measureReach();
    // The flattened outline in fixed point; false (and empty) when a coordinate is out of range.
    static bool flattenPath(PLPath& path, ClipperLib::Path& out);
    // Union with the fill type, then a round-joined offset by expansion pixels.
    ClipperLib::Paths offset(const ClipperLib::Path& outline, ClipperLib::EndType endType,
                             float expansion) const;
    ClipperLib::PolyFillType fillType() const {
        return mFillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    }
    // Whether a clip of the coverage with `added` by the operation may run (UnionWork, the
    // group's sum and the frame's budget; otherwise the group takes the coverage route); the
    // clip's work in work.
    bool clipFits(const ClipperLib::Paths& added, ClipperLib::ClipType op, ClipWork& work);
    // The same for uniting outlines by the fill rule (a mask with the full rectangle).
    bool uniteFits(const ClipperLib::Paths& outlines);
    // The same for growing or shrinking the outline (its union, then its band).
    bool offsetFits(const ClipperLib::Path& outline, float expansion);
    // Adds a measured step to the group's work and admits it (admitWork).
    bool admitStep(const UnionWork::Measures& step);

    int mClipCount = 0;
    // The measures of the group's clips so far, summed.
    UnionWork::Measures mGroupWork;
    ClipperLib::Clipper mClipper;
    // The rings of the coverage so far (the last clip's tree), as handed to mClipper.
    ClipperLib::Paths mCoveragePaths;
    // Half-width of the mask fringe in layer pixels.
    float mMaskFringeWidth = 1.0f;
    int mFillRule = 2;
    MaskOutlines mKept;
    float mPixelScale = 1.0f;
    bool mCoverageForced = false;
};

}  // namespace Tolvane::Core
