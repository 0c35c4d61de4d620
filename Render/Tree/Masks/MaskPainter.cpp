/*
 * Draws a mask group's covered area on the GPU, either into the current destination or over
 * content already there, textured with a source picture when one is given. Both entry points first
 * choose a route. A mesh that fits the draw budget is uploaded and drawn as a fill plus an
 * anti-aliasing fringe. Otherwise the kept masks are turned into a coverage canvas, which one quad
 * covering the viewport then samples. Shaders are registered when first needed, and GL buffers
 * live on between draws, so uploads depend on the mesh's change mark, which is cleared only once a
 * draw is finished.
 */
#include "Render/Tree/Masks/MaskPainter.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/DrawBudget.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBufferUpload.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/PictureFailure.h"
#include "Render/GPU/Shaders/ShaderSources.h"
#include "Render/Geometry/FrameWork.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Masks/MaskCoverage.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskMeshConstructor.h"
#include "Render/Tree/Shaders/MaskShaderSources.h"

namespace Tolvane::Core {

namespace {

// The mask painter's vertex stage with the fragment stage given.
GLShaderProperty maskProgram(std::string fragment) {
    GLShaderProperty property;
    property.vertexSource = Render_Tree_Shaders_MaskPainterVertex_glsl;
    property.priority = kGLShaderPriority2;
    // The attribute locations are fixed here because the buffer setup below addresses them by
    // number: 0 is the position, 1 the fringe coordinate.
    property.attributeBindings = {{"atPos", 0}, {"atCoord", 1}};
    property.fragmentSource = std::move(fragment);
    return property;
}

// Goes at the very front of the fragment source, since GLSL wants #extension lines ahead of any
// other code.
const char kOverPicture[] =
    "#extension GL_EXT_shader_framebuffer_fetch : require\n#define OVER_PICTURE\n";
const char kCanvasCoverage[] = "#define CANVAS_COVERAGE\n";

// The whole viewport through the mask painter's vertex stage with the identity matrix, which
// maps (x, y) to clip (x - 1, 1 - y); a strip of four.
const PLVertex kCanvasQuad[4] = {{0.0f, 2.0f}, {2.0f, 2.0f}, {0.0f, 0.0f}, {2.0f, 0.0f}};

}  // namespace

// Registration does nothing while the group has no parent layer, so useProgram tries it again at
// each draw.
MaskPainter::MaskPainter(MaskGroup* group) : mGroup(group) { registerShaders(); }

MaskPainter::~MaskPainter() { unprepare(); }

// The flag is set only after a manager was found, so an early call without one leaves the work to
// a later call.
void MaskPainter::registerShaders() {
    if (mShadersRegistered) return;
    RenderLayer* layer = mGroup->parent();
    std::shared_ptr<GLShaderManager> manager = layer ? layer->shaderManager() : nullptr;
    if (!manager) return;  // not in a tree yet: registered at the first draw
    manager->addShader(kNoSourceShaderKey,
                       maskProgram(Render_Tree_Shaders_MaskPainterNoSourceFragment_glsl));
    manager->addShader(kSourceShaderKey,
                       maskProgram(Render_Tree_Shaders_MaskPainterSourceFragment_glsl));
    mShadersRegistered = true;
}

// Registers one of two variants, with the coverage taken from the mesh or from the canvas, each
// with its own flag and key. The source is joined in a fixed order: the extension line and define,
// the blending code, the canvas define and sampling code if wanted, and last the fragment body
// that uses them.
void MaskPainter::registerOverShader(GLShaderManager& manager, bool canvas) {
    bool& registered = canvas ? mOverCanvasShaderRegistered : mOverShaderRegistered;
    if (registered) return;
    std::string fragment = std::string(kOverPicture) + Render_GPU_Shaders_StraightOver_glsl;
    if (canvas) fragment += std::string(kCanvasCoverage) + CoverageCanvas::SampleSource();
    manager.addShader(canvas ? kSourceOverCanvasShaderKey : kSourceOverShaderKey,
                      maskProgram(fragment + Render_Tree_Shaders_MaskPainterSourceFragment_glsl));
    registered = true;
}

// The define and the sampling function come before the fragment body, which needs both to be known
// by the time it is compiled.
void MaskPainter::registerCanvasShaders(GLShaderManager& manager) {
    if (mCanvasShadersRegistered) return;
    const std::string sample = std::string(kCanvasCoverage) + CoverageCanvas::SampleSource();
    manager.addShader(kNoSourceCanvasShaderKey,
                      maskProgram(sample + Render_Tree_Shaders_MaskPainterNoSourceFragment_glsl));
    manager.addShader(kSourceCanvasShaderKey,
                      maskProgram(sample + Render_Tree_Shaders_MaskPainterSourceFragment_glsl));
    mCanvasShadersRegistered = true;
}

bool MaskPainter::draw(const std::shared_ptr<GLTexture>& source) {
    RenderLayer* layer = mGroup->parent();
    if (!layer) return true;
    // A bounded source: the clear and the mask's triangles stay within its box.
    const bool boxed = scissorToPixelBox();
    const bool drawn = drawMesh(source, *layer);
    if (boxed) Driver::GL()->glDisable(GL_SCISSOR_TEST);
    return drawn;
}

// Returns whether the scissor test was turned on, so that the caller knows to turn it off again. A
// null box means the drawing is unbounded and GL state is left alone.
bool MaskPainter::scissorToPixelBox() {
    const PixelBox* box = mGroup->pixelBox();
    if (box == nullptr) return false;
    auto* gl = Driver::GL();
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(box->x, box->y, box->width, box->height);
    return true;
}

// Draws the masked source onto what is already in the destination. True means done, including when
// the mesh is empty and there is nothing to paint; false means there was no layer or source, or
// that the program or the coverage could not be had.
bool MaskPainter::drawOver(const std::shared_ptr<GLTexture>& source, float opacity, int firstLevel,
                           bool overPicture) {
    RenderLayer* layer = mGroup->parent();
    if (layer == nullptr || !source) return false;
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    // The route is tested first, so a group already on the coverage route takes nothing from the
    // draw budget for a mesh it will not upload. This also has to come before the empty test
    // below: on the coverage route the mesh may be empty while there are still masks to draw.
    if (mesh.route() == PLMeshRoute::kCoverage || !meshFits())
        return drawThroughCanvas(source, opacity, *layer, firstLevel, overPicture);
    if (mesh.fillVertices().empty()) return true;
    if (!useProgram(source, opacity, *layer, overPicture)) return false;
    const bool boxed = scissorToPixelBox();
    // The fill overwrites the fringe where both reach in a picture of its own: here the fill
    // goes first and the fringe only where nothing of this mask painted yet.
    prepareAntiArrayBuffer();
    prepareArrayBuffer();
    // The mesh uses two neighbouring depth levels. With firstLevel 4, the fill is drawn at 5 and
    // the fringe afterwards at 4.
    PLPainter::DepthAtLevel(firstLevel + 1);
    drawFill();
    if (mFringeBuffer != 0) {
        PLPainter::DepthAtLevel(firstLevel);
        // prepareArrayBuffer has pointed both attributes at the fill vertices, so they must be
        // turned back to the fringe buffer before its strip is drawn.
        bindFringe();
        drawFringe();
    }
    PLPainter::EndDepthLevels();
    if (boxed) Driver::GL()->glDisable(GL_SCISSOR_TEST);
    finishDraw();
    return true;
}

// Picks the shader key in steps, a later match replacing an earlier one: plain, then canvas, then
// over the picture. Without a source, overPicture has no effect. On success the program is in use
// with its matrix, size and source uniforms set; anti and strokeMult are left to the draw calls.
bool MaskPainter::useProgram(const std::shared_ptr<GLTexture>& source, float opacity,
                             RenderLayer& owner, bool overPicture, bool canvas) {
    registerShaders();
    std::shared_ptr<GLShaderManager> manager = owner.shaderManager();
    const char* key = !source ? kNoSourceShaderKey : kSourceShaderKey;
    if (canvas && manager) {
        registerCanvasShaders(*manager);
        key = !source ? kNoSourceCanvasShaderKey : kSourceCanvasShaderKey;
    }
    if (source && overPicture && manager) {
        registerOverShader(*manager, canvas);
        key = canvas ? kSourceOverCanvasShaderKey : kSourceOverShaderKey;
    }
    mShader = manager ? manager->getShader(key) : nullptr;
    if (!mShader) return false;
    mShader->useProgram();
    mShader->setUniformMatrix4f("umvp", mGroup->finalMatrix());
    const Vec2i size = mGroup->drawnSize();
    mShader->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    if (source) {
        mShader->setUniformTexture("ze1_texture", GL_TEXTURE_2D, source->id, 0);
        mShader->setUniform1f("flip", source->upsideDown ? -1.0f : 1.0f);
        mShader->setUniform1f("opacity", opacity);
        // Texels and pixels match one to one only if the source, the drawn size and the viewport
        // all agree. A 1920x1080 source in a 1920x1080 viewport qualifies; a 960x540 source
        // stretched over it does not. finishDraw ends what is added here.
        GLint viewport[4] = {};
        Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
        if (source->width == size.x && source->height == size.y && viewport[2] == size.x &&
            viewport[3] == size.y)
            mUnfiltered.add(0, source->id);
    }
    return true;
}

// Expects the fringe buffer to be bound to the attributes. With anti at 0 the shader uses the
// coordinate across the band, which the fill pass ignores.
void MaskPainter::drawFringe() {
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    mShader->setUniform1f("anti", 0.0f);
    mShader->setUniform1f("strokeMult", kFringeStrokeMult);
    Driver::GL()->glDrawArrays(GL_TRIANGLE_STRIP, 0,
                               static_cast<GLsizei>(mesh.fringeVertices().size()));
}

// Relies on prepareArrayBuffer having bound the index buffer and pointed the attributes at the
// fill vertices.
void MaskPainter::drawFill() {
    mShader->setUniform1f("anti", 1.0f);
    mShader->setUniform1f("strokeMult", 1.0f);
    PLPainter::DrawTriangles(mGroup->meshConstructor().drawCommands());
}

// Clears the change mark, so it must run after both the fill and the fringe were uploaded: each
// upload reads that mark, and clearing it in between would leave the second buffer with the old
// mesh. It also unbinds the buffers and attributes so that later drawing does not inherit them.
void MaskPainter::finishDraw() {
    mGroup->meshConstructor().handleChanged();
    mUnfiltered.end();
    if (mShader) mShader->unuseProgram();
    auto* gl = Driver::GL();
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Here the fringe goes first and the fill over it, so the fill wins where they overlap without any
// depth levels. This is the reverse of drawOver's order.
bool MaskPainter::drawMesh(const std::shared_ptr<GLTexture>& source, RenderLayer& owner) {
    if (auto framebuffers = owner.frameBufferManager()) framebuffers->useCurrentDestination(true);
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    if (mesh.route() == PLMeshRoute::kCoverage || !meshFits()) {
        // Level -1 asks for no depth level, and opacity 1 leaves the source as it is.
        drawThroughCanvas(source, 1.0f, owner, -1, false);
        return true;
    }
    if (mesh.fillVertices().empty()) return true;
    if (!useProgram(source, 1.0f, owner)) return true;
    prepareAntiArrayBuffer();
    if (mFringeBuffer != 0) drawFringe();
    prepareArrayBuffer();
    drawFill();
    finishDraw();
    return true;
}

// Works in two passes: the kept masks are rendered into the coverage canvas under the group's
// matrix, then a quad paints the source, or the plain mask, through that canvas. A group without
// masks counts as drawn. A negative level leaves the depth state untouched.
bool MaskPainter::drawThroughCanvas(const std::shared_ptr<GLTexture>& source, float opacity,
                                    RenderLayer& owner, int level, bool overPicture) {
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    if (mesh.outlines().empty()) return true;
    std::shared_ptr<GLGlobalSettings> settings = owner.glGlobalSettings();
    if (!settings) return false;
    const Vec2i size = mGroup->drawnSize();
    const PixelBox* pixelBox = mGroup->pixelBox();
    // Without a pixel box, the whole drawn size is covered.
    const PixelBox box = pixelBox != nullptr ? *pixelBox : PixelBox::Whole(size.x, size.y);
    CoverageCanvas& canvas = settings->coverageCanvas();
    const bool drawn = MaskCoverage::Draw(canvas, mesh, mGroup->finalMatrix(), box, mCoveragePoints,
                                          owner.drawingName());
    // With masks and pixels to draw, nothing drawn is a refusal (the rasterizer's bound, or a
    // picture GL would not make): named once, and listed with the layer. A frame past its bound
    // of drawing work, or one a picture was refused for, fails whole instead.
    if (!drawn && !box.empty() && !mCoverageRefusalLogged && !FrameWork::failed() &&
        !PictureFailure::failed()) {
        mCoverageRefusalLogged = true;
        ZELogWarn("Masks of %s are not drawn: their coverage of %dx%d pixels could not be made",
                  owner.drawingName().c_str(), box.width, box.height);
        owner.noteNotDrawn("masks");
    }
    // The program is only chosen once the coverage exists. On failure finishDraw still runs, so
    // the change mark and the GL bindings end up as after a normal draw.
    if (!drawn || !useProgram(source, opacity, owner, overPicture, true)) {
        finishDraw();
        return false;
    }
    auto* gl = Driver::GL();
    // The canvas takes texture unit 1 because useProgram has put the source on unit 0.
    canvas.bind(*mShader, 1);
    // Replaces the group's matrix set by useProgram, which has already been applied to the masks
    // in the canvas. With the identity, the quad's corner (0, 2) lands on clip (-1, -1) and (2, 0)
    // on (1, 1), so the four corners span the viewport.
    mShader->setUniformMatrix4f("umvp", Mat4T<float>());
    // The quad has no band coordinate, and with anti at 1 the shader ignores that attribute.
    mShader->setUniform1f("anti", 1.0f);
    // The quad never changes, so it is uploaded once and kept until unprepare.
    if (mQuadBuffer == 0) {
        gl->glGenBuffers(1, &mQuadBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof kCanvasQuad, kCanvasQuad, GL_STATIC_DRAW);
    } else {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
    }
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertex), nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertex), nullptr);
    // The quad spans the viewport, so the scissor is what limits painting to the box. When called
    // from draw the test may already be on; turning it off twice does no harm.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(box.x, box.y, box.width, box.height);
    if (level >= 0) PLPainter::DepthAtLevel(level);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (level >= 0) PLPainter::EndDepthLevels();
    gl->glDisable(GL_SCISSOR_TEST);
    // Makes unit 0 active again after the canvas was bound on unit 1.
    gl->glActiveTexture(GL_TEXTURE0);
    finishDraw();
    return true;
}

// Not a plain query: it asks the frame's draw budget for the mesh's buffers, and on refusal moves
// the group to the coverage route. Callers must then draw through the canvas. An empty mesh fits
// without asking for anything.
bool MaskPainter::meshFits() {
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    if (mesh.fillVertices().empty()) return true;
    DrawBudget::MeshBuffer buffers[] = {
        {mFillVertexBuffer, mFillVertexCapacity, static_cast<int64_t>(mesh.fillVertices().size()),
         sizeof(PLVertex), true},
        {mIndexBuffer, mIndexCapacity, static_cast<int64_t>(mesh.fillIndices().size()),
         sizeof(uint32_t), true},
        {mFringeBuffer, mFringeVertexCapacity, static_cast<int64_t>(mesh.fringeVertices().size()),
         sizeof(PLVertexAnti), mesh.antiAlias()},
    };
    int64_t bytes = 0;
    if (DrawBudget::takeMesh(buffers, std::size(buffers), bytes)) return true;
    // The group's coverage is worked out on the CPU instead: it hands GL no mesh.
    mesh.takeCoverageRouteForDrawBudget();
    // The switch of route happens at every refusal, but this painter logs only the first.
    if (!mBudgetRefusalLogged) {
        mBudgetRefusalLogged = true;
        RenderLayer* layer = mGroup->parent();
        ZELogWarn(
            "Mask group of %s: its mesh of %lld bytes passes what one draw (%lld) or what is "
            "left of the frame (%lld of %lld taken) may hand to GL; it takes the coverage "
            "route",
            layer != nullptr ? layer->drawingName().c_str() : "a layer",
            static_cast<long long>(bytes), static_cast<long long>(WorkLimits::kMaxDrawBufferBytes),
            static_cast<long long>(DrawBudget::frameBytes()),
            static_cast<long long>(WorkLimits::kMaxFrameDrawBufferBytes));
    }
    return false;
}

// Uploads the fill and leaves its buffers bound for drawFill. Attribute pointers refer to
// whichever array buffer is bound when they are set, so they come after the uploads; the index
// buffer has a binding point of its own and does not disturb this.
void MaskPainter::prepareArrayBuffer() {
    auto* gl = Driver::GL();
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    const bool changed = mesh.stateChanged();
    // The vertex count alone decides on shrinking, and the index buffer is dropped along with the
    // vertices. Both are then created again below.
    if (shouldShrinkGLBuffer(static_cast<int>(mesh.fillVertices().size()), mFillVertexCapacity)) {
        deleteGLBuffer(mFillVertexBuffer, mFillVertexCapacity);
        deleteGLBuffer(mIndexBuffer, mIndexCapacity);
    }
    if (mFillVertexBuffer == 0) gl->glGenBuffers(1, &mFillVertexBuffer);
    if (mIndexBuffer == 0) gl->glGenBuffers(1, &mIndexBuffer);
    uploadGLBuffer(GL_ARRAY_BUFFER, mFillVertexBuffer, mesh.fillVertices(), mFillVertexCapacity,
                   changed);
    uploadGLBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer, mesh.fillIndices(), mIndexCapacity,
                   changed);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    // The position also feeds atCoord, which the shader ignores while anti is 1.
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertex), nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertex), nullptr);
}

// Without anti-aliasing the fringe buffer is given up, and callers take a buffer name of 0 to mean
// that there is no fringe to draw.
void MaskPainter::prepareAntiArrayBuffer() {
    MaskMeshConstructor& mesh = mGroup->meshConstructor();
    if (!mesh.antiAlias()) {
        deleteGLBuffer(mFringeBuffer, mFringeVertexCapacity);
        return;
    }
    auto* gl = Driver::GL();
    if (shouldShrinkGLBuffer(static_cast<int>(mesh.fringeVertices().size()),
                             mFringeVertexCapacity)) {
        deleteGLBuffer(mFringeBuffer, mFringeVertexCapacity);
    }
    if (mFringeBuffer == 0) gl->glGenBuffers(1, &mFringeBuffer);
    uploadGLBuffer(GL_ARRAY_BUFFER, mFringeBuffer, mesh.fringeVertices(), mFringeVertexCapacity,
                   mesh.stateChanged());
    bindFringe();
}

// Each fringe vertex starts with a two-float position, so its coordinate begins 8 bytes in.
void MaskPainter::bindFringe() {
    auto* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mFringeBuffer);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertexAnti), nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertexAnti),
                              reinterpret_cast<const void*>(8));
}

// Lets go of the buffers and the shader. Names go back to 0, so a second call finds nothing to
// delete and a later draw creates them anew. The GL context that made the buffers must be current.
void MaskPainter::unprepare() {
    if (mFringeBuffer != 0 || mFillVertexBuffer != 0 || mIndexBuffer != 0) {
        deleteGLBuffer(mFringeBuffer, mFringeVertexCapacity);
        deleteGLBuffer(mFillVertexBuffer, mFillVertexCapacity);
        deleteGLBuffer(mIndexBuffer, mIndexCapacity);
    }
    if (mQuadBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mQuadBuffer);
        mQuadBuffer = 0;
    }
    mShader.reset();
}

}  // namespace Tolvane::Core
