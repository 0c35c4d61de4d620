// The picture of how much of each pixel a costly shape (or a layer's costly masks) covers, for a
// paint to read at its fragment's pixel: one byte a pixel (0 none, 255 full), as large as the
// bound destination's viewport (same pixels, same origin). The coverage itself is worked out on
// the CPU by the canvas's rasterizer (CoverageRasterizer, from the outlines), and handed over with
// upload for the box it was worked out in (or resolved into the picture strip by strip by
// resolve); a paint then lays the shape's colour over
// its box and takes each pixel's coverage from here (SampleSource). Pixels outside the box last
// uploaded hold whatever was there before: a paint reads only within its box.
//
// upload puts back the GL state it changes (the texture bound to the active unit, the unpack
// alignment). One per tree (GLGlobalSettings::coverageCanvas); its picture and scratch are reused
// by every shape, so a paint reads it right after its coverage was uploaded. Drawing thread of
// the tree only.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/GPU/CoverageRasterizer.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class GLShader;

class CoverageCanvas {
public:
    CoverageCanvas();
    ~CoverageCanvas();
    CoverageCanvas(const CoverageCanvas&) = delete;
    CoverageCanvas& operator=(const CoverageCanvas&) = delete;

    // The rasterizer that works out coverages for this canvas (its scratch lives as long as the
    // canvas, or until release).
    CoverageRasterizer& rasterizer() { return mRasterizer; }
    // A second one, for a mask's band resolved beside its fill strip by strip.
    CoverageRasterizer& bandRasterizer() { return mBandRasterizer; }
    // count bytes of scratch for one coverage (or a strip of one), for a strip of a mask's band,
    // and for the coverage a mask group combines; each valid until its next call or release.
    uint8_t* coverage(size_t count);
    uint8_t* band(size_t count);
    uint8_t* combined(size_t count);

    // Hands box.width x box.height bytes (row after row, the bottom row first, as GL counts
    // window rows) to the picture at box, pixels of a destination whose viewport reaches
    // viewportRight x viewportTop (its x + width and y + height); the picture grows to that.
    // False, with a log line, when the box is empty, does not lie within that extent, the
    // extent passes WorkLimits' picture bound, or GL refuses the picture's storage.
    bool upload(int viewportRight, int viewportTop, const PixelBox& box, const uint8_t* bytes);
    // Resolves the rasterizer's open box (box.width x box.height, its row 0 the box's bottom
    // row) by the rule into the picture at box, strip by strip of at most kStripBytes, so that
    // the canvas holds one strip's bytes however large the box. False as upload (the
    // rasterizer's box is then dropped), or when the rasterizer's box is not box's size.
    bool resolve(int viewportRight, int viewportTop, const PixelBox& box,
                 CoverageRasterizer::Rule rule, bool antiAlias);
    // How many uploads there have been: a paint that noted this after its upload knows the
    // picture still holds its coverage while it stays the same.
    uint64_t uploads() const { return mUploads; }

    // Hands the coverage to a paint program using SampleSource: its sampler on unit and the
    // texel size. The next free unit.
    int bind(GLShader& program, int unit) const;
    // The box the last coverage was uploaded for (pixels of the destination).
    const PixelBox& box() const { return mBox; }
    // GLSL ES 1.00 of `float canvasCoverage()`, the coverage at the fragment's pixel, with its
    // uniforms ("ucoverage", "ucoverageTexel").
    static const char* SampleSource();

    // The most bytes of a coverage resolve holds at once: 1 MiB (64 rows of a box 16384 wide).
    static constexpr int kStripBytes = 1 << 20;

    // Deletes the picture and lets go of the scratch (the rasterizer's too); the next upload makes
    // the picture again.
    void release();

private:
    // The picture at least width x height (bound); false, with no picture left, when GL refuses
    // its storage.
    bool ensureSize(int width, int height);
    // Checks box and the extent as upload does and binds the picture, at least that extent, to
    // take rows (unpack alignment 1); false, with a log line and GL's state as it was, when it
    // may not. Every true is followed by endRows.
    bool beginRows(int viewportRight, int viewportTop, const PixelBox& box);
    // Hands count rows of mBox from its row first on (bottom row first), box.width bytes each.
    void putRows(int first, int count, const uint8_t* bytes);
    // Puts back the texture binding and unpack alignment beginRows found.
    void endRows();

    GLuint mTexture = 0;
    int mWidth = 0;
    int mHeight = 0;
    PixelBox mBox;
    uint64_t mUploads = 0;
    // What beginRows found bound, for endRows.
    GLint mBoundTexture = 0;
    GLint mAlignment = 4;
    CoverageRasterizer mRasterizer;
    CoverageRasterizer mBandRasterizer;
    std::vector<uint8_t> mCoverage;
    std::vector<uint8_t> mBand;
    std::vector<uint8_t> mCombined;
};

}  // namespace Tolvane::Core
