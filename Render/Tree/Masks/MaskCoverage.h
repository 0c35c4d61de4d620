// Draws the coverage of a mask group on the stencil route: every kept mask (MaskOutlines) through
// the tree's coverage canvas, one after another, folded into the canvas's combined picture by its
// step's combination, for the mask painter to paint the layer's source through.
//
// Per mask: its outline's fans wound by the group's fill rule and covered, its fill's fringe
// band, its expansion's band (grow or shrink), then combine. The first mask, an inverted one and
// an intersecting one change the combined picture everywhere and are drawn over the whole box;
// the others only within the pixels their bands reach (ProjectedPixelBox of their reach), so that
// many small masks cost their own pixels, not the picture's each.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class CoverageCanvas;
class GLShaderManager;
class MaskMeshConstructor;

class MaskCoverage {
public:
    MaskCoverage() = delete;

    // The GL buffers the painter uploaded the mesher's vertices, indices and fringe vertices to.
    struct Buffers {
        GLuint vertices = 0;
        GLuint indices = 0;
        GLuint bands = 0;
    };

    // Draws the combined coverage within box (pixels of the bound destination, whose viewport is
    // viewSize) with the mask painter's matrix; false, with a log line of the canvas, when the
    // canvas could not begin or there is no mask.
    static bool Draw(CoverageCanvas& canvas, GLShaderManager& shaders, bool maxBlend,
                     const MaskMeshConstructor& mesh, const Mat4T<float>& finalMatrix,
                     const Vec2i& viewSize, const PixelBox& box, const Buffers& buffers);

    // The mask painter's matrix as the canvas places points: the painter's vertex stage takes 1
    // from clip x and y before negating y (MaskPainterVertex.glsl), the canvas only negates y.
    static Mat4T<float> CanvasMatrix(const Mat4T<float>& finalMatrix);
};

}  // namespace Tolvane::Core
