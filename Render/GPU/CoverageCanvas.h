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
// Combining (masks): several coverages drawn one after another within one begin, each started
// by next (the first by begin), are folded by combine into a second picture, the combined one,
// as their shape's mode says: with b the coverage just drawn and a the combined so far, replace
// b, union b + a (1 - b), difference a (1 - b), intersection a b, exclusive or
// b (1 - a) + a (1 - b), each one blend of GL over the box. combine reads a coverage as a mask's:
// red counts fully; the fringe (green) on both sides of the fill's edge, beside a filled pixel
// outside it adding to nothing, beside an unfilled pixel inside it taking from the fill, so that
// a fringe of strokeMult 0.5 gives 0.5 - distance outside and 0.5 + distance inside, a straight
// edge's coverage on either side; then grow bands (blue) added by maximum and shrink bands
// (alpha) taken away: max(fill, grow) * (1 - shrink), or one minus that when inverted. The
// combined picture is read with bindCombined, by the same SampleSource; coverages drawn later
// without combining leave it as it is, and the next combining session's first combine (replace,
// over its begin's box) starts it anew.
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

// The channel a band pass draws into and how it counts.
enum class CoverageBand {
    // Green: a fill's anti-alias fringe (counting beside what the fill covers), or a stroke.
    kFringe,
    // Blue: coverage added to the fill's, counting by itself (a mask grown by its expansion).
    kGrow,
    // Alpha: coverage taken from the fill's (a mask shrunk by its expansion).
    kShrink,
};

// How combine folds the coverage just drawn into the combined picture.
enum class CoverageCombine {
    kReplace,
    kUnion,
    kDifference,
    kIntersection,
    kXor,
};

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
    // Winds count indices (unsigned 32-bit, GL_TRIANGLES) of the element buffer from index first
    // over the vertex buffer's positions (two floats at the start of each stride bytes) into the
    // stencil.
    void wind(const Mat4T<float>& mvp, GLuint vertexBuffer, GLsizei stride, GLuint indexBuffer,
              GLsizei count, bool nonZero, GLsizei first = 0);
    // Full coverage wherever the stencil is not zero; clears the stencil.
    void cover();
    // count vertices from first of the band buffer (x, y, u, v floats) as a triangle strip, into
    // the channel of kind.
    void bands(const Mat4T<float>& mvp, GLuint bandBuffer, GLsizei first, GLsizei count,
               float strokeMult, CoverageBand kind = CoverageBand::kFringe);
    // Starts another coverage within the same begin: clears coverage and stencil in box (and a
    // pixel round it, within begin's box) and limits drawing and combining to it. The combined
    // picture is kept.
    void next(const PixelBox& box);
    // Folds the coverage drawn since begin or next into the combined picture within its box (see
    // above). A coverage is nothing outside its box: an operation that changes the combined
    // picture where the coverage is nothing (replace, intersection, any inverted one) needs the
    // box of begin.
    void combine(CoverageCombine op, bool inverted);
    // Puts back the state begin saved.
    void end();

    // Hands the coverage to a paint program using SampleSource: its sampler on unit, the texel
    // size and whether the last coverage wound a fill. The next free unit.
    int bind(GLShader& program, int unit) const;
    // The same for the combined picture, read as a stroke's coverage is (green alone).
    int bindCombined(GLShader& program, int unit) const;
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
    // The combined picture at the canvas's size, cleared when made; false when GL gives no
    // complete framebuffer.
    bool ensureCombined();
    void useProgram(GLShader& program, const Mat4T<float>* mvp);
    // The whole viewport (the scissor keeps the box) as a strip of four, at attribute 0.
    void drawCoverQuad();

    GLuint mFramebuffer = 0;
    GLuint mTexture = 0;
    GLuint mStencil = 0;
    int mWidth = 0;
    int mHeight = 0;
    GLuint mCombinedFramebuffer = 0;
    GLuint mCombinedTexture = 0;
    int mCombinedWidth = 0;
    int mCombinedHeight = 0;
    PixelBox mBox;
    // begin's box, within which next's boxes lie.
    PixelBox mBeginBox;
    bool mMaxBlend = true;
    bool mWound = false;
    bool mActive = false;
    // The band kind drawn last since begin or next (without max blending each kind is drawn
    // each pixel once by the stencil, cleared between kinds).
    CoverageBand mLastBand = CoverageBand::kFringe;
    bool mBanded = false;
    std::shared_ptr<GLShader> mWindProgram;
    std::shared_ptr<GLShader> mCoverProgram;
    std::shared_ptr<GLShader> mBandProgram;
    std::shared_ptr<GLShader> mCombineProgram;
    GLuint mCoverBuffer = 0;
    std::unique_ptr<SavedState> mSaved;
};

}  // namespace Tolvane::Core
