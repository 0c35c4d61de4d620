// The GLSL program of a brush, assembled from feature bits that the brush's style decides (plus
// anti-aliased coverage). One vertex program for every feature set; the fragment program computes
// the paint colour and, with coverage, multiplies the fringe's edge factor into alpha.
//
// Feature bits: 0x1 anti-aliased coverage ("stroke_mask"); 0x2, 0x4, 0x8 simple linear, radial,
// sweep gradient; 0x10 stencil-only (writes 1); 0x20, 0x40, 0x80 complex linear, focal radial,
// sweep gradient; 0x100 solid; 0x200 declares "ucolors[21]"; 0x400 and 0x800 declare "paintMat"
// (0x800 also "ucolorStops[21]"); 0x1000 image pattern ("tex", "flip_tex", "paintMat").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/GPU/GLShader.h"

namespace Tolvane::Core {

class Brush;

class BrushShader : public GLShader {
public:
    enum Feature : int32_t {
        kAntiAlias = 0x1,
        kSimpleLinear = 0x2,
        kSimpleRadial = 0x4,
        kSimpleSweep = 0x8,
        kStencilOnly = 0x10,
        kComplexLinear = 0x20,
        kComplexRadial = 0x40,
        kComplexSweep = 0x80,
        kSolid = 0x100,
        kColors = 0x200,
        kPaintMatrix = 0x400,
        kColorStops = 0x800,
        kImagePattern = 0x1000,
    };

    explicit BrushShader(int32_t features);
    ~BrushShader() override;

    // Built by GLShader on first use.
    static std::unique_ptr<BrushShader> create(int32_t features);
    static int32_t getBrushShaderFeatures(const Brush* brush, bool antiAlias);
    static std::string formVertexString(int32_t features);
    static std::string formFragmentString(int32_t features);

    int32_t features() const { return mFeatures; }

private:
    int32_t mFeatures;
};

}  // namespace Tolvane::Core
