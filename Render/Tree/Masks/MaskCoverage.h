// Works out the coverage of a mask group on the coverage route, on the CPU: every kept mask
// (MaskOutlines) in turn, its outline filled by the group's fill rule (CoverageRasterizer, through
// the mask painter's matrix, CoverageProjector), grown or shrunk by the band of its expansion
// (StrokeOutline with round joins, half-width the expansion: grown is the larger of the fill and
// the band, shrunk the fill less the band, an open outline grown its band alone), inverted when it
// stands for the area outside, and folded into the combined coverage by its step's combination:
// with b the step's coverage and a the combined so far, replace b, union b + a (1 - b),
// difference a (1 - b), intersection a b, exclusive or b (1 - a) + a (1 - b). The combined
// coverage is handed to the tree's coverage canvas for the mask painter to paint the layer's
// source through.
//
// The first mask, an inverted one and an intersecting one change the combined coverage everywhere
// and are worked out over the whole box; the others only within the pixels their outline and band
// reach (ProjectedPixelBox of their reach), so that many small masks cost their own pixels, not
// the picture's each. The fill and the band of a step are resolved side by side a strip of rows at
// a time (CoverageCanvas::kStripBytes) and folded in as they come: the combined coverage is the
// one picture-sized buffer, whatever the box (up to the picture bound).
#pragma once

#include <string>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class CoverageCanvas;
class MaskMeshConstructor;

class MaskCoverage {
public:
    MaskCoverage() = delete;

    // Works out the combined coverage within box (pixels of the bound destination, whose
    // viewport GL holds) with the mask painter's matrix and hands it to the canvas; false when
    // there is no mask, the box is empty or passes the rasterizer's bound (with a log line), or
    // the canvas refuses it, or the frame's bound of drawing work (FrameWork) is passed: each
    // mask's coverage takes its work from the frame before it is made, in the name of drawing
    // (the layer, as a log line calls it). points: scratch kept by the caller.
    static bool Draw(CoverageCanvas& canvas, const MaskMeshConstructor& mesh,
                     const Mat4T<float>& finalMatrix, const PixelBox& box,
                     std::vector<Vec2T<double>>& points, const std::string& drawing);

    // The mask painter's matrix as the projector places points: the painter's vertex stage takes
    // 1 from clip x and y before negating y (MaskPainterVertex.glsl), the projector only negates y.
    static Mat4T<float> CanvasMatrix(const Mat4T<float>& finalMatrix);
};

}  // namespace Tolvane::Core
