// Turns the masks of one layer into one triangle mesh of covered area plus a thin anti-aliasing
// band around every outline. The mask group feeds it one mask at a time with the mask's mode and
// expansion: each outline is flattened, optionally grown or shrunk, and combined with the
// coverage so far by polygon clipping (Clipper, on fixed-point coordinates of 1/1000 pixel); at
// the end the coverage is triangulated and its outlines are expanded into one triangle strip
// whose u coordinate runs across the band (0 and 1 at its edges, 0.5 on the outline).
//
// Calling order per rebuild: reset, addClipPath once per contributing mask (and once more for the
// group's inversion), construct. Clipper failures (it throws on coordinates out of its range)
// leave an empty coverage, never an exception. Every clip (and every growing or shrinking of a
// mask) is measured before it runs (UnionWork), as the shape mesher measures a fill: past a
// measure's bound, past the bound of one shape's work summed over the group's clips, or past
// what is left of the frame's budget of union work, the whole group takes the stencil route
// (route() kStencil, no mesh) with one log line, and the group's further masks are not clipped.
// A coverage whose triangulation passes its bound draws nothing. As for shapes,
// Clipper's strictly simple output is asked for while the outlines are small. All geometry is in
// layer pixels. The tree walk, triangulation and fringe are the shape mesher's (PLMeshConstruct);
// the mesh stays after handleChanged (the painter skips drawing an empty one).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Shape/PLMeshConstruct.h"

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
    // Inside (or on) an odd number of the coverage's outlines.
    bool isPointInPolygon(const Vec2T<float>& p) const;

    void setAntiAlias(bool antiAlias) { mAntiAlias = antiAlias; }
    bool antiAlias() const { return mAntiAlias; }
    // 1 selects non-zero filling, anything else even-odd.
    void setFillRule(int rule) { mFillRule = rule; }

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
    void clipFill(const std::vector<std::shared_ptr<PLPath>>& paths, int mode, float expansion);
    // The flattened outline in fixed point; false (and empty) when a coordinate is out of range.
    static bool flattenPath(PLPath& path, ClipperLib::Path& out);
    // Union with the fill type, then a round-joined offset by expansion pixels.
    ClipperLib::Paths offset(const ClipperLib::Path& outline, ClipperLib::EndType endType,
                             float expansion) const;
    ClipperLib::PolyFillType fillType() const {
        return mFillRule == 1 ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    }
    // Whether a clip of the coverage with `added` by the operation may run (UnionWork, the
    // group's sum and the frame's budget; otherwise the group takes the stencil route); the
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
};

}  // namespace Tolvane::Core
