// Draws a mask group's mesh into the current render destination: the layer's source picture
// where the masks cover it, nothing elsewhere, with a soft edge reaching one layer pixel to each
// side of every outline (the fringe strip first, alpha rising to 0.75 on the outline, then the
// fill). Without a source texture it draws black with the coverage as alpha.
//
// drawOver paints the masked source over what the destination holds instead, for a layer whose
// masked picture would be composited by source-over onto the picture: by GL's blend over an
// opaque picture, or over any picture by a program that reads back the pixel it draws on
// (framebuffer fetch).
//
// On the coverage route (the mesher's route()) there is no mesh: MaskCoverage works out the masks'
// combined coverage on the CPU and hands it to the tree's coverage canvas, and one quad over the
// group's box (its pixel box, or the whole destination) paints the source through it, in both
// modes, each pixel once; programs of their own (the *_canvas keys) read the coverage.
//
// It neither sets nor restores blending, depth or stencil state, beyond drawOver's depth range
// and test. Buffers grow to the largest
// mesh seen and are re-created smaller when a large one (over 1000 vertices) is less than half
// used. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureUtil.h"

namespace Tolvane::Core {

class GLShaderManager;
class MaskGroup;
class RenderLayer;

class MaskPainter {
public:
    explicit MaskPainter(MaskGroup* group);
    ~MaskPainter();

    MaskPainter(const MaskPainter&) = delete;
    MaskPainter& operator=(const MaskPainter&) = delete;

    // Clears the destination and paints the masked source (within the group's pixel box when it
    // has one); always true.
    bool draw(const std::shared_ptr<GLTexture>& source);
    // Paints the masked source at `opacity` over what the bound destination holds, each pixel
    // once: the fill at depth level firstLevel + 1 first, then the fringe at firstLevel where
    // neither the fill nor an earlier part of the fringe painted (test LESS, levels as
    // PLPainter::DepthAtLevel places them). The caller has bound the destination with its depth
    // buffer and levels (GLRenderDestination::beginOverPaint), the depth test with writes and
    // the blend on; or, with overPicture, the blend off: the program lays the masked source over
    // the pixel it reads back (the context has framebuffer fetch). Within the group's pixel box
    // when it has one. False when there is no source or program.
    bool drawOver(const std::shared_ptr<GLTexture>& source, float opacity, int firstLevel,
                  bool overPicture = false);
    void prepareArrayBuffer();
    void prepareAntiArrayBuffer();
    // Deletes the GL buffers and drops the shader; the next draw makes them again.
    void unprepare();

    GLuint fringeBuffer() const { return mFringeBuffer; }
    GLuint fillVertexBuffer() const { return mFillVertexBuffer; }
    int fillVertexCapacity() const { return mFillVertexCapacity; }
    int indexCapacity() const { return mIndexCapacity; }
    int fringeVertexCapacity() const { return mFringeVertexCapacity; }

    static constexpr const char* kSourceShaderKey = "MaskPainter_source";
    static constexpr const char* kNoSourceShaderKey = "MaskPainter_no_source";
    // The source program laying its colour over the picture it reads back (made when first used).
    static constexpr const char* kSourceOverShaderKey = "MaskPainter_source_over";
    // The three programs again, with the coverage read from the coverage canvas.
    static constexpr const char* kSourceCanvasShaderKey = "MaskPainter_source_canvas";
    static constexpr const char* kNoSourceCanvasShaderKey = "MaskPainter_no_source_canvas";
    static constexpr const char* kSourceOverCanvasShaderKey = "MaskPainter_source_over_canvas";
    // Edge factor of the fringe on the outline.
    static constexpr float kFringeStrokeMult = 0.75f;
    // The depth levels drawOver takes: the fill's and the fringe's.
    static constexpr int kOverLevels = 2;

private:
    void registerShaders();
    // The source program laying its colour over the picture (canvas: reading the canvas).
    void registerOverShader(GLShaderManager& manager, bool canvas);
    void registerCanvasShaders(GLShaderManager& manager);
    // The source (or no-source) program in use with the group's matrix and the source's
    // uniforms (overPicture: the source program that lays it over the picture; canvas: the one
    // reading the coverage canvas); false without a layer, shader manager or program.
    bool useProgram(const std::shared_ptr<GLTexture>& source, float opacity, RenderLayer& owner,
                    bool overPicture = false, bool canvas = false);
    // The mesh's parts, their buffers bound first.
    void drawFringe();
    void drawFill();
    void bindFringe();
    // Limits drawing to the group's pixel box when it has one; whether it did.
    bool scissorToPixelBox();
    // Unbinds the program and the buffers and gives the source its filters back; the mesh's
    // changes are taken in.
    void finishDraw();
    // Whether the GL buffers of the mesh fit what is left of the frame's draw budget
    // (DrawBudget), taking them from it; when not, the buffers held are let go, the group takes
    // the coverage route for the frame (MaskMeshConstructor::takeCoverageRouteForDrawBudget) and
    // a log line says so once per painter.
    bool meshFits();
    // The clear and the draw, within whatever scissor draw set.
    bool drawMesh(const std::shared_ptr<GLTexture>& source, RenderLayer& owner);
    // The coverage route: the coverage handed to the canvas, then the quad over the group's box
    // at depth level (none when negative). False when the canvas or a program failed.
    bool drawThroughCanvas(const std::shared_ptr<GLTexture>& source, float opacity,
                           RenderLayer& owner, int level, bool overPicture);

    MaskGroup* mGroup;
    GLuint mFringeBuffer = 0;
    GLuint mFillVertexBuffer = 0;
    GLuint mIndexBuffer = 0;
    // The coverage route's quad, made when first used.
    GLuint mQuadBuffer = 0;
    // The coverage route's outline in pixels, kept between draws.
    std::vector<Vec2T<double>> mCoveragePoints;
    int mFillVertexCapacity = 0;
    int mIndexCapacity = 0;
    int mFringeVertexCapacity = 0;
    bool mBudgetRefusalLogged = false;
    bool mCoverageRefusalLogged = false;
    std::shared_ptr<GLShader> mShader;
    // The source, read at the fragment's place, is read unfiltered while it has the viewport's
    // size (every read on a texel's centre).
    UnfilteredReads mUnfiltered;
    bool mShadersRegistered = false;
    bool mOverShaderRegistered = false;
    bool mCanvasShadersRegistered = false;
    bool mOverCanvasShaderRegistered = false;
};

}  // namespace Tolvane::Core
