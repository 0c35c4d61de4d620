#include "Render/Tree/Masks/MaskCoverage.h"

#include "Render/GPU/CoverageCanvas.h"
#include "Render/Shape/PLVertex.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"

namespace Tolvane::Core {

Mat4T<float> MaskCoverage::CanvasMatrix(const Mat4T<float>& finalMatrix) {
    // Points are (x, y, 0, 1): taking 1 from the translation takes it from the result.
    Mat4T<float> matrix = finalMatrix;
    matrix.at(0, 3) -= 1.0f;
    matrix.at(1, 3) -= 1.0f;
    return matrix;
}

bool MaskCoverage::Draw(CoverageCanvas& canvas, GLShaderManager& shaders, bool maxBlend,
                        const MaskMeshConstructor& mesh, const Mat4T<float>& finalMatrix,
                        const Vec2i& viewSize, const PixelBox& box, const Buffers& buffers) {
    const MaskOutlines& masks = mesh.outlines();
    if (masks.empty() || !canvas.begin(shaders, box, maxBlend)) return false;
    const Mat4T<float> mvp = CanvasMatrix(finalMatrix);
    for (size_t i = 0; i < masks.size(); ++i) {
        const MaskOutlines::Step& step = masks.step(i);
        if (i > 0) {
            const bool everywhere = step.inverted || step.op == CoverageCombine::kReplace ||
                                    step.op == CoverageCombine::kIntersection;
            PixelBox within = box;
            if (!everywhere) {
                const RectT<double>& r = step.reach;
                const float corners[8] = {
                    static_cast<float>(r.x),           static_cast<float>(r.y),
                    static_cast<float>(r.x + r.width), static_cast<float>(r.y),
                    static_cast<float>(r.x),           static_cast<float>(r.y + r.height),
                    static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)};
                within = ProjectedPixelBox(mvp, corners, 4, 2, true, viewSize.x, viewSize.y, 1)
                             .intersected(box);
                // Nothing of it lies in the box: it changes nothing there.
                if (within.empty()) continue;
            }
            canvas.next(within);
        }
        if (step.indexCount > 0) {
            canvas.wind(mvp, buffers.vertices, sizeof(PLVertex), buffers.indices,
                        static_cast<GLsizei>(step.indexCount), mesh.nonZero(),
                        static_cast<GLsizei>(step.firstIndex));
            canvas.cover();
        }
        if (step.fringeCount > 0) {
            canvas.bands(mvp, buffers.bands, static_cast<GLsizei>(step.firstFringe),
                         static_cast<GLsizei>(step.fringeCount),
                         MaskMeshConstructor::kStencilFringeStrokeMult, CoverageBand::kFringe);
        }
        if (step.bandCount > 0) {
            canvas.bands(mvp, buffers.bands, static_cast<GLsizei>(step.firstBand),
                         static_cast<GLsizei>(step.bandCount), step.bandStrokeMult,
                         step.expansion > 0.0f ? CoverageBand::kGrow : CoverageBand::kShrink);
        }
        canvas.combine(step.op, step.inverted);
    }
    canvas.end();
    return true;
}

}  // namespace Tolvane::Core
