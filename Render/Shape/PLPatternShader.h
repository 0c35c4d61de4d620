// The GLSL sources of the five shape paint programs: solid colour, linear, sweep and radial
// gradient, and texture. Every program reads the triangle positions from "avertex" (attribute 0)
// and the fringe's coverage coordinate from "atcoord" (attribute 1), places them with "umvp"
// (y negated) and paints with the parameters of "ufrag" (three vec3: extent, edge type,
// complex point, radius, alpha, colour count, opacity count). "strokeMult" > 0 turns the fringe
// coordinate into a coverage that falls to 0 at both long edges of the band; < 0 paints fully.
// "bandRamp" 1 paints the band at its own coverage instead: a ramp across it from 0 at the edge
// outside the shape to 1 at the edge inside, half at the outline (the band painted before the
// triangles, each pixel once, PLPainter::drawOver); 0 leaves the falling coverage.
//
// Gradient programs read the colour at their parameter t from the gradient's ramp texture
// (PLGradientRamp: the stops blended piecewise linearly, two stops at one position a hard
// edge). Any other type gives a program that paints opaque red.
//
// The batch program (kPLShaderSolidBatch) paints solid colours of several paints in one draw:
// "apaint" (attribute 2) gives each vertex its paint's index in "umvp" (four columns a paint),
// "ucolors" and "upaint" (alpha, clip-space z of its depth level) and whether it is of the band.
//
// A program made with a matte type (1 alpha, 2 inverted alpha, 3 luma, 4 inverted luma) also
// cuts its paint's alpha by a track matte read at the fragment's place (trackMatte(), the
// compositor's own matte reading, with the compositor's matte uniforms), for a paint laid
// straight into a composition's picture in place of compositing a matted picture.
//
// A coverage program paints a shape drawn through the coverage canvas (CoverageCanvas): over a
// quad holding the shape, its paint's alpha is taken times the canvas's coverage at the
// fragment's pixel (canvasCoverage(), in place of the band's strokeMult), and a fragment of no
// coverage is discarded, so that nothing outside the shape is written, colour or depth. Any
// blend and matte type combine with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Tolvane::Core {

enum PLPatternShaderType : int32_t {
    kPLShaderSolid = 1,
    kPLShaderLinear = 2,
    kPLShaderSweep = 3,
    kPLShaderRadial = 4,
    kPLShaderImage = 5,
    // Solid paints of a batch (PLPaintBatch), plain blend, no matte.
    kPLShaderSolidBatch = 6,
};

// What a program writes: the paint itself, or the paint laid over or under the pixel it lands
// on (read back with GL_EXT_shader_framebuffer_fetch), straight colour in and out, as the
// Normal mode lays one straight picture over another.
enum class PLPaintBlend { kPlain, kOver, kUnder };

class GLShader;

// A track matte laid on paints: its type (as above, 0 for none) and what submits its picture and
// placement to a paint's program, from the first texture unit the paint leaves free; returns the
// next free unit.
struct PLPaintMatte {
    int type = 0;
    std::function<int(GLShader& program, int unit)> bind;
};

class PLPatternShader {
public:
    PLPatternShader(int32_t type, PLPaintBlend blend, int matteType = 0, bool coverage = false);

    static std::shared_ptr<PLPatternShader> Create(int32_t type,
                                                   PLPaintBlend blend = PLPaintBlend::kPlain,
                                                   int matteType = 0, bool coverage = false);
    // Pattern type 0 (solid) or 1 (image); empty for anything else.
    static std::shared_ptr<PLPatternShader> CreateShaderByPattern(
        int32_t patternType, PLPaintBlend blend = PLPaintBlend::kPlain, int matteType = 0,
        bool coverage = false);
    // Gradient type 1 (linear), 2 (radial) or 3 (sweep); empty for anything else.
    static std::shared_ptr<PLPatternShader> CreateShaderByGradient(
        int32_t gradientType, PLPaintBlend blend = PLPaintBlend::kPlain, int matteType = 0,
        bool coverage = false);
    // The highest matte type.
    static constexpr int kMaxMatteType = 4;
    // The most paints the batch program draws at once (its arrays take six vectors a paint,
    // within the 256 uniform vectors any GL ES 3 vertex stage has).
    static constexpr int kBatchPaints = 32;

    int32_t type() const { return mType; }
    const std::string& getVertexString() const { return mVertex; }
    const std::string& getFragmentString() const { return mFragment; }

private:
    int32_t mType;
    std::string mVertex;
    std::string mFragment;
};

}  // namespace Tolvane::Core
