// The masks of one rebuild of a mask group as the group hands them to the mesher, one step each:
// the flattened outline (fixed point, as the mesher clips it), how the step combines with the
// steps before it, whether it stands for the area outside its outline, and its expansion. The
// stencil route draws the steps one by one through the coverage canvas (MaskCoverage), with the
// ranges of its geometry recorded here by the mesher; hit tests ask contains.
//
// The steps follow the mesh route's combination: the first replaces (it is united with nothing),
// later ones unite (Add, Lighten), take away (Subtract), intersect (Intersect, Darken) or combine
// by exclusive or (Difference, and the group's inversion, whose outline is the full rectangle).
// An inverted step ([full rectangle, mask] united even-odd by the mesher) is the outline's area
// taken from everything, after its expansion. An open outline grown is offset as a closed line:
// its band alone; shrunk, nothing.
#pragma once

#include <cstdint>
#include <vector>

#include <polyclipping/clipper.hpp>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/CoverageCanvas.h"

namespace Tolvane::Core {

class MaskOutlines {
public:
    struct Step {
        CoverageCombine op = CoverageCombine::kReplace;
        // The area outside the outline.
        bool inverted = false;
        // An open outline offset as a closed line.
        bool closedLine = false;
        // Layer pixels: grown when positive, shrunk when negative.
        float expansion = 0.0f;

        // The stencil route's geometry in the mesher's vectors: the outline's fans (indices), the
        // fill's fringe band and the expansion's band (fringe vertices), with that band's
        // strokeMult; the layer box their drawing reaches.
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t firstFringe = 0;
        uint32_t fringeCount = 0;
        uint32_t firstBand = 0;
        uint32_t bandCount = 0;
        float bandStrokeMult = 1.0f;
        RectT<double> reach;
    };

    void clear() { mCount = 0; }
    // A new last step; its outline, emptied, for the caller to fill.
    ClipperLib::Path& add(const Step& step);
    size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    Step& step(size_t i) { return mSteps[i]; }
    const Step& step(size_t i) const { return mSteps[i]; }
    const ClipperLib::Path& outline(size_t i) const { return mOutlines[i]; }

    // Whether the point (layer pixels) lies in what the steps cover: each outline filled by the
    // rule (non-zero or even-odd), grown or shrunk by its expansion, inverted, and combined in
    // order. A point on an outline counts as inside it, as the mesh's test counts it.
    bool contains(const Vec2T<float>& point, bool nonZero) const;

private:
    // Whether the step covers the point (x, y), in fixed point.
    bool stepCovers(size_t i, double x, double y, bool nonZero) const;

    // Kept with their capacity from rebuild to rebuild; the first mCount are in use.
    std::vector<Step> mSteps;
    std::vector<ClipperLib::Path> mOutlines;
    size_t mCount = 0;
};

}  // namespace Tolvane::Core
