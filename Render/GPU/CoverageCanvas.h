// How much of each pixel a shape covers, drawn from the shape's own outlines in passes whose cost
// is linear in their points: no union and no triangulation. The canvas is a picture as large as
// the bound destination's viewport (same pixels, same origin); a paint then lays the shape's
// colour over its box and takes each pixel's coverage from here (SampleSource).
//
//   - wind: a fill's outlines, each as a fan of triangles from its first point, wind into a
//     stencil buffer: non-zero by wrapping increments and decrements on front and back faces
//     (eight bits: a winding of 256 reads as 0), even-odd by inverting.
//   - cover: full coverage (red) wherever the stencil is not zero, the stencil cleared as it goes.
//   - bands: triangle strips of (x, y, u, v) vertices (a fill's anti-alias fringe along every
//     outline, a stroke's strips with their joins and caps) write a coverage that ramps across
//     the band, min(1, (1 - |2u - 1|) * strokeMult) * min(1, v), into green, keeping the largest
//     where bands overlap: overlapping parts of a translucent stroke are painted once.
//
// Reading: red counts fully. Green counts by itself where nothing was wound (a stroke); after a
// fill it counts only beside a pixel the fill covers, so that the fringe paints along the edge
// of what is filled and never along edges with nothing filled on either side (the two copies of
// an even-odd pair).
//
// Positions go through the paint programs' transform: umvp, then y negated. The passes run in
// the order wind, cover, bands between begin and end; begin saves the GL state they change
// (framebuffer, scissor, blending, colour and stencil masks, stencil, depth test, culling,
// program, buffer bindings) and end puts it back, the destination bound again. Without max
// blending (OpenGL ES 2 without GL_EXT_blend_minmax) bands are drawn each pixel once by the
// stencil instead: the band drawn first decides a pixel where bands overlap.
//
// One per tree (GLGlobalSettings::coverageCanvas); its picture is reused by every shape, so a
// paint reads it right after the coverage is drawn. Drawing thread of the tree only.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class GLShader;
class GLShaderManager;

class CoverageCanvas {
public:
    CoverageCanvas();
    ~CoverageCanvas();
    CoverageCanvas(const CoverageCanvas&) = delete;
    CoverageCanvas& operator=(const CoverageCanvas&) = delete;

    // Starts a coverage over box (pixels of the bound framebuffer, clipped to its viewport):
    // binds the canvas (grown to the viewport's extent when smaller), clears coverage and
    // stencil in the box and limits drawing to it. maxBlend: the context blends by maximum.
    // False, with the caller's state untouched and a log line, when the box is empty, the
    // viewport passes WorkLimits' picture bound or GL gives no complete framebuffer.
    bool begin(GLShaderManager& shaders, const PixelBox& box, bool maxBlend);
    // Winds count indices (unsigned 32-bit, GL_TRIANGLES) of the element buffer over the vertex
    // buffer's positions (two floats at the start of each stride bytes) into the stencil.
    void wind(const Mat4T<float>& mvp, GLuint vertexBuffer, GLsizei stride, GLuint indexBuffer,
              GLsizei count, bool nonZero);
    // Full coverage wherever the stencil is not zero; clears the stencil.
    void cover();
    // count vertices from first of the band buffer (x, y, u, v floats) as a triangle strip.
    void bands(const Mat4T<float>& mvp, GLuint bandBuffer, GLsizei first, GLsizei count,
               float strokeMult);
    // Puts back the state begin saved.
    void end();

    // Hands the coverage to a paint program using SampleSource: its sampler on unit, the texel
    // size and whether the last coverage wound a fill. The next free unit.
    int bind(GLShader& program, int unit) const;
    // The box the last coverage was drawn in (pixels of the destination).
    const PixelBox& box() const { return mBox; }
    // GLSL ES 1.00 of `float canvasCoverage()`, the coverage at the fragment's pixel, with its
    // uniforms ("ucoverage", "ucoverageTexel", "ucoverageFill").
    static const char* SampleSource();

    // Deletes the GL objects; the next begin makes them again.
    void release();

private:
    struct SavedState;
    bool ensureSize(int width, int height);
    void useProgram(GLShader& program, const Mat4T<float>* mvp);

    GLuint mFramebuffer = 0;
    GLuint mTexture = 0;
    GLuint mStencil = 0;
    int mWidth = 0;
    int mHeight = 0;
    PixelBox mBox;
    bool mMaxBlend = true;
    bool mWound = false;
    bool mActive = false;
    std::shared_ptr<GLShader> mWindProgram;
    std::shared_ptr<GLShader> mCoverProgram;
    std::shared_ptr<GLShader> mBandProgram;
    GLuint mCoverBuffer = 0;
    std::unique_ptr<SavedState> mSaved;
};

}  // namespace Tolvane::Core
