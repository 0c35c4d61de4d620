// The masks of one rebuild of a mask group as the group hands them to the mesher, one step each:
// the flattened outline (fixed point, as the mesher clips it), how the step combines with the
// steps before it, whether it stands for the area outside its outline, and its expansion. The
// coverage route works out the steps one by one (MaskCoverage), each within the reach the mesher
// records here; hit tests ask contains.
//
// The steps follow the mesh route's combination: the first replaces (it is united with nothing),
// later ones unite (Add, Lighten), take away (Subtract), intersect (Intersect, Darken) or combine
// by exclusive or (Difference, and the group's inversion, whose outline is the full rectangle).
// An inverted step ([full rectangle, mask] united even-odd by the mesher) is the outline's area
// taken from everything, after its expansion. An open outline grown is offset as a closed line:
// its band alone; shrunk, nothing.
#pragma once

#include <vector>

#include "ThirdParty/clipper/clipper.hpp"

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

// How a step's coverage folds into the coverage of the steps before it.
enum class CoverageCombine {
    kReplace,
    kUnion,
    kDifference,
    kIntersection,
    kXor,
};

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

        // The layer box the step's outline and band reach (a pixel to spare).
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
