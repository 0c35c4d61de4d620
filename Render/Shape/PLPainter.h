// Draws one PLShape into the current render destination: picks the paint program for the
// brush ("PLPainter_<pattern>_<gradient type or 1>"), sets its uniforms, keeps the mesh in GL
// buffers (re-uploaded only when the mesher reports a change, grown when the mesh grows, shrunk
// when a buffer of more than 1000 elements is less than half used), and draws the anti-alias
// band first and then the triangles with a subtracting blend, so the inner half of the band
// ramps up to the interior's alpha instead of adding to it.
//
// A shape whose mesher took the coverage route (PLMeshConstruct::route) is drawn from its
// outlines instead, in every mode (PLPainterCoverage.cpp): its cover quad is uploaded into the
// same buffers; each paint works out how much of each pixel of the shape's screen box its
// outlines cover (a fill's by its rule, a stroke's pieces united) on the CPU, or takes the
// coverage the tree keeps for the same outlines, placement, box and rule or stroke style
// (CoverageCache), hands that to the tree's coverage canvas and then lays the brush's coverage
// program over the cover quad, each pixel once, writing nothing (colour or depth) where the
// coverage is 0. A coverage to be made is weighed first against the frame's bound of drawing
// work (FrameWork). drawDepth and drawArea
// read the same coverage while the canvas still holds it, and work it out again otherwise.
//
// A gradient of a type without a program paints nothing (logged once); gradients with more
// stops than the programs hold upload the first kMaxStops - 1 and the last (logged once).
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/CoverageCache.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PixelBox.h"
#include "Render/Geometry/StrokeOutline.h"
#include "Render/Shape/PLGradientRamp.h"
#include "Render/Shape/PLPatternShader.h"
#include "Render/Shape/PLVertex.h"

namespace Tolvane::Core {

class CoverageCanvas;
class GLShader;
class RingSink;
class PLBrush;
class PLPaintBatch;
class PLShape;

class PLPainter {
public:
    explicit PLPainter(PLShape* shape);
    ~PLPainter();
    PLPainter(const PLPainter&) = delete;
    PLPainter& operator=(const PLPainter&) = delete;

    // False when nothing could be drawn (no program for the brush, not in a tree).
    bool draw();
    // Paints blended over what the bound destination holds, each pixel at most once and with
    // the coverage draw gives (a ramp across the band, half at the outline, full inside it):
    // the band first, then the triangles where it did not paint, the destination's depth
    // buffer keeping the two and any overlap of the band with itself from painting a pixel
    // twice. For straight colour over an opaque picture, where GL's source-over blend is
    // exact; or, with blend kOver or kUnder, over or under any picture, the program laying it
    // there itself (framebuffer fetch, where the GL blend is off). Uses one depth level
    // (kOverLevels), below every level before it (OverDepth); the caller has enabled the depth
    // test with depth writes and the blending. Leaves the depth range whole and the depth test
    // at GL_LEQUAL.
    // With a matte, the paint's alpha is cut by it as well (PLPaintMatte); it is also taken
    // times opacity (the opacity of the layer the paint stands for, when it is its only one).
    bool drawOver(int level, PLPaintBlend blend = PLPaintBlend::kPlain,
                  const PLPaintMatte* matte = nullptr, float opacity = 1.0f);
    // What drawOver with the plain blend and no matte draws, handed to batch to be drawn with
    // the paints beside it (PLPaintBatch): a solid colour of a flat transform, not in 3D, whose
    // mesh is still held in memory. Uploads the mesh as drawOver would. False, with nothing
    // added, for any other paint, which drawOver draws.
    bool addTo(PLPaintBatch& batch, int level, float opacity = 1.0f);
    // Whether the brush has a program for blend and matte type (compiling it when it is new),
    // the coverage one for a shape on the coverage route; it is kept as the program of the next
    // paint with them.
    bool hasProgram(PLPaintBlend blend, int matteType = 0);
    // Draws runs of indices of the bound element buffer as GL_TRIANGLES.
    static void DrawTriangles(const std::vector<PLDrawCommand>& commands);
    static constexpr int kOverLevels = 1;
    // The depth of a level: 1 less (level + 1) steps; 2^18 levels fit in a 24-bit buffer with
    // 64 of its units between two of them.
    static constexpr float kOverDepthStep = 1.0f / 262144.0f;
    static constexpr int kOverDepthLevels = 262143;
    static float OverDepth(int level);
    // What a paint over a picture draws next lands at level's depth and passes only where
    // nothing at that level or below it was drawn (GL_LESS); EndDepthLevels puts back the whole
    // depth range and GL_LEQUAL.
    static void DepthAtLevel(int level);
    static void EndDepthLevels();
    // The blending for paints laid over a picture: GL's source-over of straight colour (over an
    // opaque picture), or none where the programs lay the paint over the pixel themselves.
    static void BlendOverPicture(bool byGL);
    // Writes the depth of the mesh's triangles (not of the anti-alias band) into the bound
    // destination, as the last draw placed them; the caller masks colour writes. False when draw
    // never found its program.
    bool drawDepth();
    // Whether drawArea can draw: the last draw found its program and uploaded its mesh.
    bool hasArea() const { return mProgram && mVertexBuffer != 0 && mIndexBuffer != 0; }
    // Draws the area the last draw painted (its band and its triangles, as uploaded then) into
    // the bound destination with the paint's program and transform, for a caller that writes
    // only depth (colour writes masked). False without hasArea.
    bool drawArea();
    // Draws the mesh and its band as the last draw uploaded them (attribute 0 only, two floats)
    // with whatever program is in use: the area a paint covers, for passes that work within it.
    // On the coverage route, the cover quad: the paint is transparent in it beyond the shape.
    void drawGeometry();
    void unprepare();
    // Lets go of the GL buffers of the mesh (and of a stroke's placed points): the next draw
    // uploads the mesh again. Programs are kept.
    void releaseBuffers();
    // The bytes the painter keeps for its next draw: its GL buffers at their capacities (the
    // software driver holds them in the process's memory) and a stroke's placed points.
    int64_t keptBytes() const;
    void setViewSize(int width, int height) { mViewSize = Vec2T<int>(width, height); }
    void setTransform(const Mat4T<float>& transform) { mTransform = transform; }
    const Mat4T<float>& transform() const { return mTransform; }

    // The program key for the brush; empty when no program paints it.
    static std::string programKey(const PLBrush& brush);
    // The fragment parameters last submitted (three vec3).
    const float* fragmentParameters() const { return mFrag; }
    GLuint bandBuffer() const { return mBandBuffer; }
    // How often a program was fetched from the shader manager.
    int programFetches() const { return mProgramFetches; }
    // Buffer uploads so far (allocations and updates).
    int uploads() const { return mUploads; }
    // Coverages the painters of this process have worked out (not those reused from a
    // CoverageCache), for tests.
    static uint64_t CoveragesMade();

    static constexpr float kBandStrokeMult = 0.5f;
    // The least box of pixels a solid fill's interior is cleared in rather than shaded: below it
    // the clears and the four strips' draws cost more than the shading they save.
    static constexpr int64_t kLeastClearedPixels = 128 * 128;

private:
    // Fetches the brush's program, uses it and submits the brush's uniforms (and the matte's,
    // mFreeUnit being the first texture unit left); false without one.
    bool beginPaint(PLPaintBlend blend, const PLPaintMatte* matte, float opacity = 1.0f);
    // The coverage route (PLPainterCoverage.cpp).
    bool coverageRoute() const;
    // Paints the shape from its coverage; at level's depth (drawOver) when level is not null.
    bool paintCoverage(PLPaintBlend blend, const PLPaintMatte* matte, float opacity,
                       const int* level);
    // The area the last paint covered, from its coverage, with the plain coverage program
    // (drawDepth, drawArea).
    bool drawCoverageArea();
    // Works out the coverage of the shape's outlines in its screen box and hands it to the
    // tree's canvas; the canvas, or null when none was drawn (no canvas, nothing on screen, a
    // box past the rasterizer's bound or a picture GL refused).
    CoverageCanvas* drawCoverage();
    // A coverage left out (why: what refused it): the log line, once, and the owner's list of
    // items not drawn name the shape and its layer.
    void noteCoverageRefused(const PixelBox& box, const char* why);
    // The shape as the items not drawn name it: "fill over 256 paths".
    std::string itemName() const;
    // Hands the shape's outlines to sink: a fill's rings, or a stroke's pieces.
    void handOutlines(RingSink& sink);
    // Whether the outlines are counted by the even-odd rule (a fill's rule; a stroke's pieces
    // are united, non-zero).
    bool evenOdd() const;
    // A stroke's pieces as handOutlines makes them.
    StrokeOutlineStyle strokeStyle() const;
    // What decides the coverage of the shape in box of the bound destination whose viewport
    // is viewport: its outlines and their placements, the paint's transform, the viewport, the
    // box, the fill rule or stroke style and anti-aliasing.
    CoverageCache::Key coverageKey(const PixelBox& viewport, const PixelBox& box) const;
    // The cover quad with the program in use, reading canvas's coverage.
    void drawCover(const CoverageCanvas& canvas);
    // The cover quad from the uploaded buffers (attribute 0), with the program in use.
    void drawCoverQuad();
    // Uses the last draw's program with its transform, for drawDepth and drawArea; false
    // without hasArea.
    bool useAreaProgram();
    void endPaint();
    // The mesh's triangles, with the element buffer bound.
    void drawTriangles();
    // A solid fill's interior laid by clears (draw): within the area drawn in (the viewport
    // within the scissor, which the scissor is put back to), the box of whole pixels the
    // triangles would lay the colour on unchanged, beyond the band's reach.
    struct InteriorClear {
        PixelBox area;
        PixelBox box;
        PixelBox scissor;
        bool scissored = false;
        // The area is the whole viewport.
        bool whole = false;
        float colour[4] = {};
        // Puts back the scissor the area was drawn under.
        void restoreScissor() const;
    };
    // Fills plan for the paint about to be drawn: false for any paint but a solid fill of a
    // convex outline whose box, drawn in past its band's reach, holds whole pixels.
    bool planInteriorClear(InteriorClear& plan);
    // Clears the box to the colour (and nothing else: a whole area is cleared to it and the
    // strips around the box back to transparent); the scissor is put back.
    void clearInterior(const InteriorClear& plan);
    // The triangles in the strips around the cleared box only.
    void drawAroundClear(const InteriorClear& plan);
    // Binds the uploaded triangle buffers to attribute 0, or the band's to attributes 0 and 1.
    void bindTriangles();
    void bindBand();
    void registerShaders(PLPaintBlend blend, int matteType, bool coverage);
    void buildShader(int32_t patternType, int32_t gradientType, PLPaintBlend blend, int matteType,
                     bool coverage);
    // The brush's uniforms, its alpha taken times opacity.
    void submitShaderData(const PLBrush& brush, float opacity);
    // The shape's opacity times opacity: the paint's alpha before the brush's own.
    float baseAlpha(float opacity) const;
    // A solid brush's colour; false for any other brush.
    static bool solidColour(const PLBrush& brush, ColorT<float>& colour);
    // Whether the GL buffers of the mesh fit what is left of the frame's draw budget
    // (DrawBudget), taking them from it; when not, the buffers held are let go (nothing of an
    // earlier mesh is drawn in place of this one), and so is the mesh (PLShape::releaseMesh:
    // built again when next prepared), and a log line says so once per painter.
    bool fitsDrawBudget();
    // Upload the mesh (when it changed) and bind it.
    void prepareArrayBuffer();
    void prepareAntiArrayBuffer();
    void uploadTriangles();
    bool uploadBand();

    PLShape* mShape;
    Vec2T<int> mViewSize;
    float mFrag[9] = {};
    // The outline planInteriorClear looks at, kept between paints so that it does not allocate.
    std::vector<float> mOutline;
    Mat4T<float> mTransform;
    GLuint mBandBuffer = 0;
    GLuint mVertexBuffer = 0;
    GLuint mIndexBuffer = 0;
    int mVertexCapacity = 0;
    int mIndexCapacity = 0;
    int mBandCapacity = 0;
    bool mBudgetRefusalLogged = false;
    bool mBudgetRouteLogged = false;
    bool mCoverageRefusalLogged = false;
    // The canvas's upload count right after this painter's last coverage (0 before any).
    uint64_t mCoverageUpload = 0;
    // A stroke's points placed in the shape's coordinates, kept between paints.
    std::vector<Vec2T<double>> mPlaced;
    // Per PLPaintBlend, matte type and coverage: its programs are registered with the shader
    // manager.
    bool mRegistered[3 * (PLPatternShader::kMaxMatteType + 1) * 2] = {};
    // The first texture unit the paint begun last leaves free.
    int mFreeUnit = 1;
    int mProgramFetches = 0;
    int mUploads = 0;
    // The program in use, as (pattern type, gradient type or 1); 0 when none.
    int32_t mProgramPattern = 0;
    int32_t mProgramSecond = 0;
    PLPaintBlend mProgramBlend = PLPaintBlend::kPlain;
    int mProgramMatte = 0;
    bool mProgramCoverage = false;
    std::shared_ptr<GLShader> mProgram;
    // The batch program, fetched once (PLPaintBatch).
    std::shared_ptr<GLShader> mBatchProgram;
    bool mBatchRegistered = false;
    // The colours of a gradient brush, kept while its stops stay the same.
    PLGradientRamp mRamp;
};

}  // namespace Tolvane::Core
