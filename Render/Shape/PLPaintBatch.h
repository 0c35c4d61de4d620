// Draws consecutive solid paints laid over a picture by GL's source-over blend (what
// PLPainter::drawOver draws with the plain blend and no matte) in one draw, where each paint
// would take two: its anti-aliased band, then its triangles. A paint's band (its triangle strip
// as the triangles GL makes of it, in that order and with those corners) and its triangles go
// into one element buffer in the order the paint draws them, paint after paint; each vertex names
// its paint, whose transform, colour, alpha and depth level the batch program reads from arrays
// (kPLShaderSolidBatch). GL draws the triangles of a draw in order, so the depth test and the
// blend meet the same fragments in the same order and every pixel comes out as drawing the
// paints one by one leaves it, with many fewer draws (llvmpipe's fixed cost of a draw and of the
// uniforms changed between draws is most of a small paint's).
//
// Only paints of a flat transform (no depth, w 1) go in: their depth level is then given as
// the clip-space z that the whole depth range takes to it, where drawOver narrows the range to
// the level. Usage: add paints, flush before anything else draws into the destination or
// changes its depth buffer, and at the end. Drawing thread only.
#pragma once

#include <memory>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Shape/PLVertex.h"

namespace Tolvane::Core {

class GLShader;

// One paint for the batch: its mesh as the painter keeps it and what its uniforms would be.
struct PLBatchedPaint {
    std::shared_ptr<GLShader> program;
    const Mat4T<float>* transform = nullptr;
    float colour[4] = {};
    float alpha = 1.0f;
    int level = 0;
    // The band's strip; null without one.
    const std::vector<PLVertexAnti>* band = nullptr;
    const std::vector<PLVertex>* vertices = nullptr;
    const std::vector<uint32_t>* indices = nullptr;
    const std::vector<PLDrawCommand>* commands = nullptr;
};

class PLPaintBatch {
public:
    PLPaintBatch() = default;
    PLPaintBatch(const PLPaintBatch&) = delete;
    PLPaintBatch& operator=(const PLPaintBatch&) = delete;
    ~PLPaintBatch() { flush(); }

    // Whether a transform is flat enough for a batch: w 1 and z one value within the clip
    // volume, whatever the point.
    static bool FlatTransform(const Mat4T<float>& transform);
    // Takes the paint in after those added so far (drawing them first when the batch is full
    // or the program differs). The caller has checked its transform.
    void add(const PLBatchedPaint& paint);
    // Draws the paints added since the last flush, in one draw, with the depth test at GL_LESS
    // (left at GL_LEQUAL with the whole depth range after it, PLPainter::EndDepthLevels).
    void flush();
    int paints() const { return mPaints; }

    // A vertex as the batch program reads it: position, band coordinate, paint index and 1 for
    // the band (0 for the triangles).
    struct Vertex {
        float x, y, u, v, paint, band;
    };
    // What a batch gathers. A batch lives for one layer's paints; its staging goes back to the
    // drawing thread's spares when it is drawn, keeping the capacity it grew for the next one.
    struct Staging {
        std::vector<float> columns;
        std::vector<float> colours;
        std::vector<float> params;
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
    };

private:
    std::shared_ptr<GLShader> mProgram;
    int mPaints = 0;
    std::unique_ptr<Staging> mStaging;
};

}  // namespace Tolvane::Core
