/*
 * Draws the cached fill or stroke of a drawing with a brush. updateData points the painter at one
 * of the two caches and picks the draw mode, and drawSelf acts on that choice. A fill first marks
 * its fans in the stencil, then draws the fringe and the cover through it; a stroke goes straight
 * to colour as strips. The painter holds pointers into the cache rather than copies, so the cache
 * has to outlive it, and the mode and cover offset are refreshed only by another updateData.
 */
#include "Render/Geometry/ShapePainter.h"

#include <algorithm>

#include "Render/GPU/Driver.h"
#include "Render/Geometry/Brush.h"
#include "Render/Geometry/DrawableShape.h"

namespace Tolvane::Core {

namespace {

constexpr GLsizei kVertexStride = 24;

// Describes ShapeBufferVertex to the shaders: x, y, z at location 0 and u, v, w at location 1, 12
// bytes in. The pointers refer to whichever array buffer is bound, so bind it first.
void pointAttributes(OpenGLSuite* gl) {
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
    gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                              reinterpret_cast<const void*>(12));
}

}  // namespace

// Anti-aliasing is read once here, for the brush program and the fringe pass alike; updateData
// does not refresh it. The nine fragment floats go up as three vec3s.
ShapePainter::ShapePainter(Brush* brush, DrawableShape* drawing, bool isFill)
    : RenderPass(drawing->parent(), "ZE_SHAPE_PAINTER", 0, 0),
      mDrawableShape(drawing),
      mAntiAlias(drawing->antiAlias()),
      mBrush(brush),
      mFragData(9, 0.0f) {
    mBrushProgram = BrushShader::create(BrushShader::getBrushShaderFeatures(brush, mAntiAlias));
    mStencilProgram = BrushShader::create(BrushShader::kStencilOnly);
    updateData(isFill);
}

// Needs a current GL context if the inverted quad was ever drawn.
ShapePainter::~ShapePainter() {
    if (mQuadBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mQuadBuffer);
}

void ShapePainter::updateData(bool isFill) {
    ShapeCache& cache = isFill ? static_cast<ShapeCache&>(mDrawableShape->fillCache())
                               : static_cast<ShapeCache&>(mDrawableShape->strokeCache());
    // Half the stroke plus its fringe, taken out of the inverse scale: a stroke of 10 with fringe
    // 1 at inverse scale 1 gives 6.
    mStrokeMult = isFill ? 1.0f
                         : (cache.strokeWidth() / 2.0f + cache.fringeWidth()) /
                               mDrawableShape->inverseScale();
    mPaths = &cache.getCachedPaths();
    mRangeFirst = &cache.range();
    mEmpty = false;
    if (mPaths->empty()) {
        mEmpty = true;
        return;
    }
    if (isFill) {
        // A single convex path can be stencilled with the brush program itself, saving a program
        // switch.
        mDrawMode = mPaths->size() == 1 && mPaths->front().convex ? kConvexFill : kStencilFill;
        const PathCache& only = mPaths->front();
        if (mDrawMode == kConvexFill && only.fillCount + only.strokeCount == 0) {
            mEmpty = true;
            return;
        }
        const PathCache& last = mPaths->back();
        // The cover quad follows the last path's strip. For a 4-point square the fan is 0 to 3,
        // the closed strip 4 to 13, and the quad starts at 14.
        mCoverFirst = last.strokeFirst + last.strokeCount;
        if (last.strokeFirst + last.strokeCount == 0) mCoverFirst = last.fillFirst + last.fillCount;
        mCoverCount = 6;
    } else {
        mDrawMode = kStroke;
        int32_t total = 0;
        for (const PathCache& path : *mPaths) total += path.fillCount + path.strokeCount;
        mEmpty = total == 0;
    }
}

bool ShapePainter::drawSelf(const std::shared_ptr<GLTexture>& /*input*/, const TimeUnit& /*time*/) {
    // An empty drawing still reports success; only the stencil clear value is set, and no pixel or
    // stencil content changes.
    if (mEmpty) {
        auto* gl = Driver::GL();
        gl->glEnable(GL_STENCIL_TEST);
        gl->glClearStencil(0);
        gl->glDisable(GL_STENCIL_TEST);
        return true;
    }
    switch (mDrawMode) {
        case kStroke:
            drawStroke();
            break;
        case kConvexFill:
            drawConvexFill();
            break;
        default:
            drawFill();
            break;
    }
    return true;
}

// The program must already be in use, since uniforms go to the current program. This also binds
// the shared vertex buffer and enables both attributes, which the caller disables after drawing.
void ShapePainter::submitShaderData(GLShader& program) {
    program.setUniformMatrix4f("umvp", mDrawableShape->getMVPTransform());
    program.setUniform2f("viewPort", static_cast<float>(mDrawableShape->width(false)),
                         static_cast<float>(mDrawableShape->height(false)));
    const auto& colors = mBrush->colors();
    if (!colors.empty()) {
        mColorData.resize(colors.size() * 4);
        for (size_t i = 0; i < colors.size(); ++i) {
            mColorData[4 * i] = colors[i].r;
            mColorData[4 * i + 1] = colors[i].g;
            mColorData[4 * i + 2] = colors[i].b;
            mColorData[4 * i + 3] = colors[i].a;
        }
        // The count comes from the colours, capped at kMaxStops, so the brush needs at least that
        // many stop positions.
        const int n = static_cast<int>(std::min(colors.size(), Brush::kMaxStops));
        program.setUniform4fv("ucolors", mColorData.data(), n);
        program.setUniform1fv("ucolorStops", mBrush->stops().data(), n);
    }
    // The inverse takes shape positions back into the brush's own space.
    Mat4T<float> paint;
    mBrush->getXform().getInverse(paint);
    program.setUniformMatrix4f("paintMat", paint);
    // Read as vec3s: extent and stroke multiplier; 0 and the complex point; radius, stop count and
    // 1.
    mFragData[0] = mBrush->getExtent().x;
    mFragData[1] = mBrush->getExtent().y;
    mFragData[2] = mStrokeMult;
    mFragData[3] = 0.0f;
    mFragData[4] = mBrush->getComplexPoint().x;
    mFragData[5] = mBrush->getComplexPoint().y;
    mFragData[6] = mBrush->getRadius();
    mFragData[7] = static_cast<float>(mBrush->stopCount());
    mFragData[8] = 1.0f;
    program.setUniform3fv("ufrag", mFragData.data(), 3);
    if (const auto& texture = mBrush->texture()) {
        program.setUniform1f("flip_tex", texture->upsideDown ? -1.0f : 1.0f);
        program.setUniformTexture("tex", GL_TEXTURE_2D, texture->id, 0);
    }
    mDrawableShape->vertexBuffer().bindShaderVertexBuffer();
    pointAttributes(Driver::GL());
}

// The order is fixed: clear the stencil, count the fans with colour off, freeze the stencil, draw
// the fringe, then the cover. Offsets in the path records are relative to the range, hence base in
// the draws from the shared buffer.
void ShapePainter::drawStencilAndCover(bool convex) {
    auto* gl = Driver::GL();
    const int32_t base = mRangeFirst->start;
    gl->glEnable(GL_STENCIL_TEST);
    gl->glClearStencil(0);
    gl->glClear(GL_STENCIL_BUFFER_BIT);
    gl->glStencilMask(0xFF);
    gl->glStencilFunc(GL_ALWAYS, 0, 0xFF);
    auto stencilOp = [gl, this] {
        if (mDrawableShape->fillRule() == kDrawableShapeFillNonZero) {
            // Fans of one orientation count up, of the other down: non-zero winding.
            gl->glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
            gl->glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        } else {
            gl->glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        }
    };
    if (convex) {
        stencilOp();
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        mBrushProgram->useProgram();
        submitShaderData(*mBrushProgram);
    } else {
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        stencilOp();
        mStencilProgram->useProgram();
        submitShaderData(*mStencilProgram);
    }
    // Even-odd: overlapping fans invert the stencil, so a pixel stays non-zero where an odd
    // number of fans cover it.
    for (const PathCache& path : *mPaths) {
        if (path.fillCount > 0)
            gl->glDrawArrays(GL_TRIANGLE_FAN, base + path.fillFirst, path.fillCount);
    }
    if (!convex) {
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
    }
    // From here on the stencil is only tested, so the fringe and cover cannot disturb the fill's
    // marks.
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (!convex) {
        mBrushProgram->useProgram();
        submitShaderData(*mBrushProgram);
    }
    const bool inverse = mDrawableShape->isShapeInverse();
    if (mAntiAlias) {
        // The fringe only where the fill will not be.
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Zero means outside the fill. An inverse shape paints that outside, so its fringe goes on
        // the marked pixels instead.
        gl->glStencilFunc(inverse ? GL_NOTEQUAL : GL_EQUAL, 0, 0xFF);
        for (const PathCache& path : *mPaths) {
            if (path.strokeCount > 0)
                gl->glDrawArrays(GL_TRIANGLE_STRIP, base + path.strokeFirst, path.strokeCount);
        }
    }
    // On the side that is not filled, the quad writes colour but no alpha, so the alpha left by
    // the fringe survives. The filled side then gets all four channels, with the stencil test
    // flipped.
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (!inverse) {
        gl->glStencilFunc(GL_EQUAL, 0, 0xFF);
        gl->glDrawArrays(GL_TRIANGLES, base + mCoverFirst, mCoverCount);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
        gl->glDrawArrays(GL_TRIANGLES, base + mCoverFirst, mCoverCount);
    } else {
        gl->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
        gl->glDrawArrays(GL_TRIANGLES, base + mCoverFirst, mCoverCount);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glStencilFunc(GL_EQUAL, 0, 0xFF);
        // The cover quad reaches only one unit past the shape, too small for the outside of an
        // inverse shape, so a quad over the whole drawing is used.
        drawInvertedQuad();
    }
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDisable(GL_STENCIL_TEST);
}

// Expects mBrushProgram in use with its other uniforms set. Only umvp is replaced, by the
// projection alone, because the corners are given in the drawing's width and height. The quad's
// buffer stays bound afterwards, so a later draw from the shared buffer has to go through
// submitShaderData again.
void ShapePainter::drawInvertedQuad() {
    auto* gl = Driver::GL();
    mBrushProgram->setUniformMatrix4f("umvp", mDrawableShape->getProjection());
    if (mQuadBuffer == 0) gl->glGenBuffers(1, &mQuadBuffer);
    const float w = static_cast<float>(mDrawableShape->width(false));
    const float h = static_cast<float>(mDrawableShape->height(false));
    // Six vertices in the ShapeBufferVertex layout; u 0.5 and v 1 are the values of interior fill
    // vertices, so no edge fades. The buffer is made once but refilled on each call with the
    // current size.
    const float quad[36] = {0, 0, 0, 0.5f, 1, 1, w, 0, 0, 0.5f, 1, 1, 0, h, 0, 0.5f, 1, 1,
                            w, 0, 0, 0.5f, 1, 1, w, h, 0, 0.5f, 1, 1, 0, h, 0, 0.5f, 1, 1};
    gl->glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    pointAttributes(gl);
    gl->glDrawArrays(GL_TRIANGLES, 0, 6);
}

void ShapePainter::drawFill() { drawStencilAndCover(false); }

void ShapePainter::drawConvexFill() { drawStencilAndCover(true); }

// Draws only the strips, without stencil or cover, and reads the range start at draw time, so a
// range that has moved is still found.
void ShapePainter::drawStroke() {
    auto* gl = Driver::GL();
    mBrushProgram->useProgram();
    submitShaderData(*mBrushProgram);
    const int32_t base = mRangeFirst->start;
    for (const PathCache& path : *mPaths) {
        if (path.strokeCount > 0)
            gl->glDrawArrays(GL_TRIANGLE_STRIP, base + path.strokeFirst, path.strokeCount);
    }
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
}

}  // namespace Tolvane::Core
