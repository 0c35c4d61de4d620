// PLPainter's stencil route: a shape whose mesher took it is painted from its coverage, drawn
// into the tree's coverage canvas from the outlines' fans and bands, with the brush's coverage
// program over the cover quad.
#include <cstdint>
#include <memory>

#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLShape.h"

namespace Tolvane::Core {

bool PLPainter::stencilRoute() const { return mShape->mesher().route() == PLMeshRoute::kStencil; }

CoverageCanvas* PLPainter::drawCoverage() {
    ShapeDrawingOwner* owner = mShape->owner();
    const PLMeshConstruct& mesh = mShape->mesher();
    const std::vector<PLDrawCommand>& commands = mesh.drawCommands();
    if (owner == nullptr || mVertexBuffer == 0 || mIndexBuffer == 0 ||
        commands.size() <= PLMeshConstruct::kStencilCover ||
        commands[PLMeshConstruct::kStencilCover].count == 0) {
        return nullptr;
    }
    std::shared_ptr<GLGlobalSettings> settings = owner->glGlobalSettings();
    std::shared_ptr<GLShaderManager> shaders = owner->shaderManager();
    if (!settings || !shaders) return nullptr;
    // The canvas has the bound destination's pixels: the shape's box within its viewport.
    GLint viewport[4] = {};
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    PixelBox box = mShape->screenBox(viewport[2], viewport[3]);
    box.x += viewport[0];
    box.y += viewport[1];
    CoverageCanvas& canvas = settings->coverageCanvas();
    if (box.empty() || !canvas.begin(*shaders, box, settings->maxBlend())) return nullptr;
    const PLDrawCommand& fans = commands[PLMeshConstruct::kStencilFans];
    if (mesh.stencilFill() && fans.count > 0) {
        canvas.wind(mTransform, mVertexBuffer, sizeof(PLVertex), mIndexBuffer,
                    static_cast<GLsizei>(fans.count), mesh.stencilNonZero());
        canvas.cover();
    }
    const auto bands = static_cast<GLsizei>(mesh.fringeVertices().size());
    if (mBandBuffer != 0 && bands > 0)
        canvas.bands(mTransform, mBandBuffer, 0, bands, mesh.stencilStrokeMult());
    canvas.end();
    return &canvas;
}

void PLPainter::drawCoverQuad() {
    const std::vector<PLDrawCommand>& commands = mShape->mesher().drawCommands();
    if (commands.size() <= PLMeshConstruct::kStencilCover) return;
    bindTriangles();
    const PLDrawCommand& cover = commands[PLMeshConstruct::kStencilCover];
    Driver::GL()->glDrawElements(
        GL_TRIANGLES, static_cast<GLsizei>(cover.count), GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(cover.first) * sizeof(uint32_t)));
}

void PLPainter::drawCover(const CoverageCanvas& canvas) {
    canvas.bind(*mProgram, mFreeUnit);
    drawCoverQuad();
}

bool PLPainter::paintStencil(PLPaintBlend blend, const PLPaintMatte* matte, float opacity,
                             const int* level) {
    const int matteType = matte != nullptr && matte->bind ? matte->type : 0;
    if (!hasProgram(blend, matteType)) return false;
    uploadTriangles();
    uploadBand();
    CoverageCanvas* canvas = drawCoverage();
    if (canvas == nullptr || !beginPaint(blend, matte, opacity)) {
        // Nothing on screen: uploaded all the same, the copies go.
        mShape->mesher().handleChanged();
        auto* gl = Driver::GL();
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return false;
    }
    // One depth level below every earlier paint's; the quad paints each pixel once.
    if (level != nullptr) DepthAtLevel(*level);
    drawCover(*canvas);
    if (level != nullptr) EndDepthLevels();
    endPaint();
    return true;
}

bool PLPainter::drawStencilArea() {
    if (!hasArea()) return false;
    // The canvas holds whatever was drawn last: this shape's coverage is drawn again.
    CoverageCanvas* canvas = drawCoverage();
    if (canvas == nullptr || !beginPaint(PLPaintBlend::kPlain, nullptr)) return false;
    drawCover(*canvas);
    mProgram->unuseProgram();
    auto* gl = Driver::GL();
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

}  // namespace Tolvane::Core
