/*
 * Paints one shape with GL, using a shader program chosen by its brush and buffers filled from its
 * mesh. A paint is first weighed against the draw budget, which may move the shape to the coverage
 * route; otherwise the program is put in use, its uniforms are set, and the anti-aliased band and
 * the triangles are uploaded and drawn. draw is for transparent pixels, drawOver lays a paint over
 * a picture by depth level, and addTo passes a solid paint to a PLPaintBatch instead. drawArea and
 * drawDepth draw the geometry again with the program kept from an earlier paint.
 */
#include "Render/Shape/PLPainter.h"

#include <atomic>
#include <iterator>
#include <string>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/GPU/DrawBudget.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBufferUpload.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLGradientPattern.h"
#include "Render/Shape/PLImagePattern.h"
#include "Render/Shape/PLPaintBatch.h"
#include "Render/Shape/PLPatternShader.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"

namespace Tolvane::Core {

namespace {

// Keeps the warning in hasProgram to one for the whole process: exchange hands back the old value,
// so only the first caller sees false.
std::atomic<bool> gLoggedType{false};

// The batch program's key with the shader manager.
const char kBatchKey[] = "PLPainter_batch";

// Runs act with the scissor on each non-empty strip of area around box.
template <typename Act>
void ForEachStrip(const PixelBox& area, const PixelBox& box, Act act) {
    // The caller turns the scissor test on beforehand and restores the box afterwards, since the
    // last strip's box is left set.
    OpenGLSuite* gl = Driver::GL();
    for (const PixelBox& strip : area.around(box)) {
        if (strip.empty()) continue;
        gl->glScissor(strip.x, strip.y, strip.width, strip.height);
        act();
    }
}

// Null for a brush of another class. programOf goes by patternType() while submitShaderData goes
// by these casts, so programOf has to allow for a null here.
const PLGradientPattern* gradientOf(const PLBrush& brush) {
    return dynamic_cast<const PLGradientPattern*>(&brush);
}

const PLImagePattern* imageOf(const PLBrush& brush) {
    return dynamic_cast<const PLImagePattern*>(&brush);
}

}  // namespace

PLPainter::PLPainter(PLShape* shape) : mShape(shape) {}

// Deletes GL objects, so a painter still holding some needs its GL context current when it is
// destroyed.
PLPainter::~PLPainter() { unprepare(); }

namespace {

// The program a brush paints with, as (pattern type, gradient type or 1); false when there is
// none (an unknown pattern or gradient type).
bool programOf(const PLBrush& brush, int32_t& pattern, int32_t& second) {
    pattern = brush.patternType();
    second = 1;
    if (pattern == kPLPatternGradient) {
        const PLGradientPattern* gradient = gradientOf(brush);
        second = gradient ? gradient->gradientType() : 0;
        // Tests a range: a gradient constant added between linear and sweep would pass here and
        // would need its program built in registerShaders as well.
        return second >= kPLGradientLinear && second <= kPLGradientSweep;
    }
    return pattern == kPLPatternSolid || pattern == kPLPatternImage;
}

// Both buildShader and hasProgram make their keys here, so a program is found under the name it
// was added with. Pattern 2, second 1, kOver, matte 3 and coverage give
// "PLPainter_2_1_over_matte3_coverage"; the plain blend and matte 0 add nothing.
std::string keyOf(int32_t pattern, int32_t second, PLPaintBlend blend = PLPaintBlend::kPlain,
                  int matteType = 0, bool coverage = false) {
    std::string key = "PLPainter_" + std::to_string(pattern) + "_" + std::to_string(second);
    if (blend == PLPaintBlend::kOver) key += "_over";
    if (blend == PLPaintBlend::kUnder) key += "_under";
    if (matteType != 0) key += "_matte" + std::to_string(matteType);
    if (coverage) key += "_coverage";
    return key;
}

}  // namespace

// The key of the plain variant, without matte or coverage; empty when the brush has no program.
std::string PLPainter::programKey(const PLBrush& brush) {
    int32_t pattern = 0, second = 0;
    return programOf(brush, pattern, second) ? keyOf(pattern, second) : std::string();
}

// Adds the sources of one program variant to the owner's shader manager under its key. It returns
// quietly when there is no manager or no shader for the type, and the lookup in hasProgram then
// decides whether anything is painted.
void PLPainter::buildShader(int32_t patternType, int32_t gradientType, PLPaintBlend blend,
                            int matteType, bool coverage) {
    ShapeDrawingOwner* owner = mShape->owner();
    std::shared_ptr<GLShaderManager> manager = owner ? owner->shaderManager() : nullptr;
    if (!manager) return;
    std::shared_ptr<PLPatternShader> shader =
        patternType == kPLPatternGradient
            ? PLPatternShader::CreateShaderByGradient(gradientType, blend, matteType, coverage)
            : PLPatternShader::CreateShaderByPattern(patternType, blend, matteType, coverage);
    if (!shader) return;
    GLShaderProperty property;
    property.vertexSource = shader->getVertexString();
    property.fragmentSource = shader->getFragmentString();
    property.priority = kGLShaderPriority2;
    // Fixed locations, because bindBand, bindTriangles and endPaint address the attributes by
    // number.
    property.attributeBindings = {{"avertex", 0}, {"atcoord", 1}};
    manager->addShader(keyOf(patternType, patternType == kPLPatternGradient ? gradientType : 1,
                             blend, matteType, coverage),
                       property);
}

void PLPainter::registerShaders(PLPaintBlend blend, int matteType, bool coverage) {
    // Gives every combination of blend, matte type and coverage its own flag. With a kMaxMatteType
    // of 4, blend 1, matte 2 and coverage come to (1 * 5 + 2) * 2 + 1 = 15. The matte type must be
    // in range, which hasProgram checks first.
    const auto index = (static_cast<size_t>(blend) * (PLPatternShader::kMaxMatteType + 1) +
                        static_cast<size_t>(matteType)) *
                           2 +
                       (coverage ? 1 : 0);
    if (mRegistered[index]) return;
    ShapeDrawingOwner* owner = mShape->owner();
    // Leaves the flag unset, so registration is tried again at a later paint, when the owner may
    // have a manager.
    if (!owner || !owner->shaderManager()) return;
    buildShader(kPLPatternSolid, 1, blend, matteType, coverage);
    buildShader(kPLPatternImage, 1, blend, matteType, coverage);
    buildShader(kPLPatternGradient, kPLGradientLinear, blend, matteType, coverage);
    buildShader(kPLPatternGradient, kPLGradientRadial, blend, matteType, coverage);
    buildShader(kPLPatternGradient, kPLGradientSweep, blend, matteType, coverage);
    mRegistered[index] = true;
}

// Fills the uniforms of the program in use, so useProgram comes first. The nine floats of mFrag go
// up as three vec3 whose slots mean different things for each kind of brush: 0 and 1 hold a
// picture's size or a radial gradient's highlight point. Slot 6 is the alpha for every kind, and
// planInteriorClear reads it afterwards.
void PLPainter::submitShaderData(const PLBrush& brush, float opacity) {
    GLShader& program = *mProgram;
    program.setUniformMatrix4f("umvp", mTransform);
    const AffineT<float> identity;
    // Uniforms keep their values in a program between uses, so both matrices are set on each
    // paint; the picture branch then replaces paintMat.
    program.setUniformMatrix3f("local", &identity, 1);
    program.setUniformMatrix3f("paintMat", &identity, 1);
    // Cleared first, or a slot the present brush does not set would keep what the previous brush
    // put there.
    for (float& f : mFrag) f = 0.0f;
    mFrag[2] = 1.0f;
    mFrag[6] = baseAlpha(opacity);

    if (const PLImagePattern* image = imageOf(brush)) {
        const std::shared_ptr<GLTexture>& texture = image->texture();
        if (texture) {
            program.setUniform1f("flip_tex", texture->upsideDown ? -1.0f : 1.0f);
            program.setUniformTexture("tex", GL_TEXTURE_2D, texture->id, 0);
            mFrag[0] = static_cast<float>(texture->width);
            mFrag[1] = static_cast<float>(texture->height);
        }
        const AffineT<float> inverse = image->transform().getInverse();
        program.setUniformMatrix3f("paintMat", &inverse, 1);
        mFrag[2] = static_cast<float>(image->edgeMode);
    } else if (const PLGradientPattern* gradient = gradientOf(brush)) {
        if (mRamp.update(*gradient)) {
            program.setUniformTexture("uramp", GL_TEXTURE_2D, mRamp.texture(), 0);
            program.setUniform2f("urampMap", mRamp.scale(), mRamp.offset());
        }
        mFrag[7] = static_cast<float>(gradient->colors().size());
        mFrag[8] = static_cast<float>(gradient->opacities().size());
        mFrag[6] *= brush.opacity() / 100.0f;
        if (gradient->gradientType() == kPLGradientRadial) {
            mFrag[0] = gradient->highlightPoint().x;
            mFrag[1] = gradient->highlightPoint().y;
            mFrag[3] = gradient->startPoint().x;
            mFrag[4] = gradient->startPoint().y;
            mFrag[5] = static_cast<float>(gradient->radius());
        } else if (gradient->gradientType() == kPLGradientLinear) {
            // Start and end as two vec3 with z 0, matching the count of 2 below.
            const float line[6] = {gradient->startPoint().x, gradient->startPoint().y, 0.0f,
                                   gradient->endPoint().x,   gradient->endPoint().y,   0.0f};
            program.setUniform3fv("ulinear", line, 2);
        }
    } else {
        // Opaque black stands when the brush is neither a solid fill nor a solid stroke, since
        // solidColour then leaves color as it was.
        ColorT<float> color(0.0f, 0.0f, 0.0f, 1.0f);
        solidColour(brush, color);
        const float c[4] = {color.r, color.g, color.b, color.a};
        program.setUniform4fv("ucolors", c, 1);
        // Brush opacity is a percentage, like the shape's: a shape at 50, an opacity of 1 and a
        // brush at 80 give 0.5 * 1 * 0.8 = 0.4.
        mFrag[6] *= brush.opacity() / 100.0f;
    }
    program.setUniform3fv("ufrag", mFrag, 3);
}

// Shared by submitShaderData and addTo, so a paint has the same alpha drawn by itself or in a
// batch.
float PLPainter::baseAlpha(float opacity) const { return mShape->opacity() / 100.0f * opacity; }

// Returns false and leaves colour untouched for any other brush. addTo uses the result as its test
// for a solid paint; submitShaderData ignores it and relies on its own default.
bool PLPainter::solidColour(const PLBrush& brush, ColorT<float>& colour) {
    if (const auto* fill = dynamic_cast<const PLSolidFillBrush*>(&brush)) {
        colour = fill->color();
        return true;
    }
    if (const auto* stroke = dynamic_cast<const PLSolidStrokeBrush*>(&brush)) {
        colour = stroke->color();
        return true;
    }
    return false;
}

// Asks DrawBudget whether the shape's buffers may go to GL, first as it is meshed and then, if the
// mesh can change over, on the coverage route. Callers must look at coverageRoute() after this
// call and not before, because the answer can change here. On a refusal the mesh is released and
// nothing may be drawn.
bool PLPainter::fitsDrawBudget() {
    PLMeshConstruct& mesh = mShape->mesher();
    int64_t bytes = 0;
    // Reads the mesh and the route afresh at each call, so the second weighing counts the cover
    // quad and leaves the band out.
    const auto weigh = [&]() {
        // A shape on the coverage route has no band.
        const bool band = mShape->antiAlias() && !coverageRoute();
        DrawBudget::MeshBuffer buffers[] = {
            {mVertexBuffer, mVertexCapacity, static_cast<int64_t>(mesh.vertices().size()),
             sizeof(PLVertex), true},
            {mIndexBuffer, mIndexCapacity, static_cast<int64_t>(mesh.indices().size()),
             sizeof(uint32_t), true},
            {mBandBuffer, mBandCapacity, static_cast<int64_t>(mesh.fringeVertices().size()),
             sizeof(PLVertexAnti), band},
        };
        return DrawBudget::takeMesh(buffers, std::size(buffers), bytes);
    };
    if (weigh()) return true;
    const char* kind = mShape->brushAttr().type == 1 ? "fill" : "stroke";
    const std::string owner = mShape->owner() != nullptr ? mShape->owner()->drawingName() : "";
    // A mesh past what GL may be handed is drawn from its coverage instead, its cover quad in
    // place of its triangles and band.
    const int64_t meshBytes = bytes;
    if (mesh.takeCoverageRouteForDrawBudget()) {
        if (!mBudgetRouteLogged) {
            mBudgetRouteLogged = true;
            ZELogWarn(
                "Shape %s (%s) of %s: its mesh of %lld bytes passes what one draw (%lld) or "
                "what is left of the frame (%lld of %lld taken) may hand to GL; it takes "
                "the coverage route",
                kind, mShape->label().c_str(), owner.c_str(), static_cast<long long>(meshBytes),
                static_cast<long long>(WorkLimits::kMaxDrawBufferBytes),
                static_cast<long long>(DrawBudget::frameBytes()),
                static_cast<long long>(WorkLimits::kMaxFrameDrawBufferBytes));
        }
        // Weighed again because the new route has buffers of its own to pay for; meshBytes has
        // kept the first figure for the log line above.
        if (weigh()) return true;
    }
    if (!mBudgetRefusalLogged) {
        mBudgetRefusalLogged = true;
        const std::string item = itemName();
        ZELogWarn(
            "Shape %s (%s) of %s is not drawn: its GL buffers of %lld bytes pass what is "
            "left of the frame's (%lld of %lld taken)",
            item.c_str(), mShape->label().c_str(), owner.c_str(), static_cast<long long>(bytes),
            static_cast<long long>(DrawBudget::frameBytes()),
            static_cast<long long>(WorkLimits::kMaxFrameDrawBufferBytes));
        // Inside the same guard as the log line, so the owner too is told only at the first
        // refusal.
        if (mShape->owner() != nullptr) mShape->owner()->noteNotDrawn(item);
    }
    mShape->releaseMesh();
    return false;
}

// Leaves the triangles' buffers bound and attribute 0 reading them, as drawTriangles needs.
void PLPainter::prepareArrayBuffer() {
    uploadTriangles();
    bindTriangles();
}

// Brings the vertex and index buffers up to date with the mesh. The mesh's changed() is read here
// and again in uploadBand, so the mesh is told of the upload only once both are done, in endPaint
// or addTo.
void PLPainter::uploadTriangles() {
    auto* gl = Driver::GL();
    PLMeshConstruct& mesh = mShape->mesher();
    const bool changed = mesh.changed();
    // The vertex count decides for both buffers; those deleted are generated again by the checks
    // for 0 below.
    if (shouldShrinkGLBuffer(static_cast<int>(mesh.vertices().size()), mVertexCapacity)) {
        deleteGLBuffer(mVertexBuffer, mVertexCapacity);
        deleteGLBuffer(mIndexBuffer, mIndexCapacity);
    }
    if (mVertexBuffer == 0) gl->glGenBuffers(1, &mVertexBuffer);
    if (mIndexBuffer == 0) gl->glGenBuffers(1, &mIndexBuffer);
    if (uploadGLBuffer(GL_ARRAY_BUFFER, mVertexBuffer, mesh.vertices(), mVertexCapacity, changed))
        ++mUploads;
    if (uploadGLBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer, mesh.indices(), mIndexCapacity,
                       changed))
        ++mUploads;
}

void PLPainter::prepareAntiArrayBuffer() {
    if (uploadBand()) bindBand();
}

// Brings the band's buffer up to date and returns whether the shape has one. Without
// anti-aliasing, or on the coverage route, the buffer is deleted, which is what lets draw,
// drawOver, addTo and drawGeometry take a non-zero mBandBuffer as the sign of a band. It must
// therefore run before they test it.
bool PLPainter::uploadBand() {
    PLMeshConstruct& mesh = mShape->mesher();
    if (!mShape->antiAlias() || coverageRoute()) {
        deleteGLBuffer(mBandBuffer, mBandCapacity);
        return false;
    }
    auto* gl = Driver::GL();
    if (shouldShrinkGLBuffer(static_cast<int>(mesh.fringeVertices().size()), mBandCapacity)) {
        deleteGLBuffer(mBandBuffer, mBandCapacity);
    }
    if (mBandBuffer == 0) gl->glGenBuffers(1, &mBandBuffer);
    if (uploadGLBuffer(GL_ARRAY_BUFFER, mBandBuffer, mesh.fringeVertices(), mBandCapacity,
                       mesh.changed()))
        ++mUploads;
    return true;
}

void PLPainter::bindBand() {
    auto* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBandBuffer);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertexAnti), nullptr);
    // The band coordinate follows the position, two floats of 4 bytes each, hence the offset of 8.
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertexAnti),
                              reinterpret_cast<const void*>(8));
}

// Chooses the program, puts it in use and fills its uniforms, in that order because the uniforms
// go to the program in use. After true the caller must finish with endPaint; after false no
// program has been put in use and endPaint must not be called, as mProgram may be null.
bool PLPainter::beginPaint(PLPaintBlend blend, const PLPaintMatte* matte, float opacity) {
    // A matte without a bind function counts as none, so the program without a matte is chosen.
    const int matteType = matte != nullptr && matte->bind ? matte->type : 0;
    if (!hasProgram(blend, matteType)) return false;
    mProgram->useProgram();
    submitShaderData(*mShape->brush(), opacity);
    // Unit 0 holds the brush's ramp or picture.
    mFreeUnit = matteType != 0 ? matte->bind(*mProgram, 1) : 1;
    return true;
}

// Makes mProgram the program for the brush, blend, matte and route, and returns whether there is
// one. It does not put it in use, so addTo can call it just to leave the program ready for
// drawArea and drawDepth.
bool PLPainter::hasProgram(PLPaintBlend blend, int matteType) {
    // Must come before registerShaders, which uses the matte type to index mRegistered.
    if (matteType < 0 || matteType > PLPatternShader::kMaxMatteType) return false;
    const std::shared_ptr<PLBrush>& brush = mShape->brush();
    ShapeDrawingOwner* owner = mShape->owner();
    if (!brush || owner == nullptr) return false;
    int32_t pattern = 0, second = 0;
    if (!programOf(*brush, pattern, second)) {
        if (!gLoggedType.exchange(true))
            ZELogWarn("Shape brush with a gradient type that has no program paints nothing");
        return false;
    }
    const bool coverage = coverageRoute();
    // Ahead of the lookup, as the manager has to hold the sources before getShader can find them
    // by key.
    registerShaders(blend, matteType, coverage);
    // The key string is built only when the brush's program changes.
    if (!mProgram || pattern != mProgramPattern || second != mProgramSecond ||
        blend != mProgramBlend || matteType != mProgramMatte || coverage != mProgramCoverage) {
        std::shared_ptr<GLShaderManager> manager = owner->shaderManager();
        // A failed fetch leaves mProgram null, and the first condition above then makes the next
        // call try again.
        mProgram = manager ? manager->getShader(keyOf(pattern, second, blend, matteType, coverage))
                           : nullptr;
        mProgramPattern = mProgram ? pattern : 0;
        mProgramSecond = mProgram ? second : 0;
        mProgramBlend = blend;
        mProgramMatte = matteType;
        mProgramCoverage = coverage;
        ++mProgramFetches;
    }
    return mProgram != nullptr;
}

// Closes what beginPaint opened and unbinds the buffers and attributes, so later draws do not read
// this shape's data.
void PLPainter::endPaint() {
    // Only after the uploads: uploadTriangles and uploadBand both depend on changed() still giving
    // its answer for this mesh.
    mShape->mesher().handleChanged();
    mProgram->unuseProgram();
    auto* gl = Driver::GL();
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Needs the index buffer bound, since the last argument is then an offset into it. first counts
// 32-bit indices and GL wants bytes, so a command starting at index 6 is drawn from byte 24.
void PLPainter::DrawTriangles(const std::vector<PLDrawCommand>& commands) {
    auto* gl = Driver::GL();
    for (const PLDrawCommand& command : commands) {
        if (command.count == 0) continue;
        gl->glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(command.count), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<uintptr_t>(command.first) * 4));
    }
}

void PLPainter::drawTriangles() { DrawTriangles(mShape->mesher().drawCommands()); }

// Works out whether a solid fill's interior can be cleared to its colour instead of shaded, and
// over which pixels. It needs mTransform and the alpha that beginPaint put in mFrag[6], so it runs
// after beginPaint. On false the plan may be half filled and must not be used.
bool PLPainter::planInteriorClear(InteriorClear& plan) {
    const std::shared_ptr<PLBrush>& brush = mShape->brush();
    const auto* fill = brush ? dynamic_cast<const PLSolidFillBrush*>(brush.get()) : nullptr;
    if (fill == nullptr || mShape->owner() == nullptr || mShape->owner()->is3D()) return false;
    OpenGLSuite* gl = Driver::GL();
    GLint viewport[4] = {};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    // The boxes below are worked out from the viewport's width and height alone, which holds only
    // when its origin is 0, 0.
    if (viewport[0] != 0 || viewport[1] != 0) return false;
    const PixelBox whole = PixelBox::Whole(viewport[2], viewport[3]);
    plan.scissored = gl->glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    plan.scissor = whole;
    if (plan.scissored) {
        GLint box[4] = {};
        gl->glGetIntegerv(GL_SCISSOR_BOX, box);
        plan.scissor = PixelBox{box[0], box[1], box[2], box[3]};
    }
    // The part of the viewport the scissor lets through. A viewport of 800 by 600 and a scissor at
    // 100, 50 of the same size leave 700 by 550 pixels at 100, 50, and whole is false.
    plan.area = whole.intersected(plan.scissor);
    plan.whole = plan.area == whole;
    const PLMeshConstruct& mesh = mShape->mesher();
    // Only a shape with a single outline qualifies. mOutline receives x and y in turn, so its
    // point count below is half its size.
    if (plan.area.empty() || !mesh.singleOutline(mOutline)) return false;
    const std::vector<PLVertexAnti>& band = mesh.fringeVertices();
    // The painter's vertex stage negates y after its matrix.
    plan.box = ProjectedInnerBox(mTransform, mOutline.data(), mOutline.size() / 2,
                                 band.empty() ? nullptr : &band[0].x, band.size(),
                                 sizeof(PLVertexAnti) / sizeof(float), true, viewport[2],
                                 viewport[3], plan.area);
    // A small box saves less shading than its clears and the strips' draws cost.
    if (plan.box.area() < kLeastClearedPixels) return false;
    // As the fragment stage works it out where the band is not: the colour, its alpha times the
    // submitted alpha.
    const ColorT<float>& c = fill->color();
    plan.colour[0] = c.r;
    plan.colour[1] = c.g;
    plan.colour[2] = c.b;
    plan.colour[3] = c.a * mFrag[6];
    return true;
}

// Lays the fill's colour in the planned box by clearing. It must run before the band is drawn,
// because the branch for the whole picture also clears the strips around the box, where the band
// goes.
void PLPainter::clearInterior(const InteriorClear& plan) {
    OpenGLSuite* gl = Driver::GL();
    GLfloat previous[4] = {};
    gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    // glClear covers the whole target unless the scissor test is on.
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glClearColor(plan.colour[0], plan.colour[1], plan.colour[2], plan.colour[3]);
    if (plan.whole) {
        // A clear of the whole picture costs GL next to nothing where a clear of part of it is
        // drawn: the whole is cleared to the colour and the strips around the box back to
        // transparent, as they were.
        gl->glScissor(plan.area.x, plan.area.y, plan.area.width, plan.area.height);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        ForEachStrip(plan.area, plan.box, [gl] { gl->glClear(GL_COLOR_BUFFER_BIT); });
    } else {
        gl->glScissor(plan.box.x, plan.box.y, plan.box.width, plan.box.height);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    // The clear colour is context state that other code may count on, so the value read at the
    // start is put back.
    gl->glClearColor(previous[0], previous[1], previous[2], previous[3]);
    plan.restoreScissor();
}

// Draws the full set of triangles once for each strip, the scissor keeping them off the cleared
// box. There the subtracting blend would undo the clear: a box already at alpha 0.4 under a paint
// of 0.4 would end at 0.
void PLPainter::drawAroundClear(const InteriorClear& plan) {
    Driver::GL()->glEnable(GL_SCISSOR_TEST);
    ForEachStrip(plan.area, plan.box, [this] { drawTriangles(); });
    plan.restoreScissor();
}

// Puts back the box recorded in the plan. The test is switched off only if it was off when the
// plan was made, as clearInterior and drawAroundClear both turn it on.
void PLPainter::InteriorClear::restoreScissor() const {
    OpenGLSuite* gl = Driver::GL();
    gl->glScissor(scissor.x, scissor.y, scissor.width, scissor.height);
    if (!scissored) gl->glDisable(GL_SCISSOR_TEST);
}

// Paints the shape with the plain blend into pixels taken to be transparent: the band first, then
// the triangles. Returns false when nothing was painted, because of the budget or for want of a
// program.
bool PLPainter::draw() {
    if (!fitsDrawBudget()) return false;
    if (coverageRoute()) return paintCoverage(PLPaintBlend::kPlain, nullptr, 1.0f, nullptr);
    if (!beginPaint(PLPaintBlend::kPlain, nullptr)) return false;
    auto* gl = Driver::GL();
    // Uploads and binds the band, and settles whether mBandBuffer is 0, which the lines below go
    // by.
    prepareAntiArrayBuffer();
    PLMeshConstruct& mesh = mShape->mesher();
    const bool is3D = mShape->owner()->is3D();
    const bool subtract = mBandBuffer != 0 && !mShape->allowedBlend();
    // Drawn into transparent pixels, the triangles by the subtracting blend lay the paint's
    // colour unchanged wherever the band does not reach: for a solid fill those pixels are
    // cleared to it instead of shaded (a background rectangle is most of a frame), before the
    // band, which they do not meet.
    InteriorClear clear;
    const bool clears = subtract && planInteriorClear(clear);
    if (clears) clearInterior(clear);
    if (is3D) {
        // A positive offset moves the band slightly farther away than the triangles, so the two do
        // not compete for the same depth where they overlap.
        gl->glEnable(GL_POLYGON_OFFSET_FILL);
        gl->glPolygonOffset(1.0f, 1.0f);
    }
    const bool band = mBandBuffer != 0 && !mesh.fringeVertices().empty();
    if (band) {
        mProgram->setUniform1f("strokeMult", kBandStrokeMult);
        mProgram->setUniform1f("bandRamp", 0.0f);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mesh.fringeVertices().size()));
    }
    if (is3D) gl->glDisable(GL_POLYGON_OFFSET_FILL);
    // The triangles carry no band coordinate, bindTriangles having switched attribute 1 off, so
    // they get a value of their own in place of the band's.
    mProgram->setUniform1f("strokeMult", -1.0f);
    // Only after the band's draw, as it points attribute 0 at the triangles instead.
    prepareArrayBuffer();
    if (subtract) {
        gl->glEnable(GL_BLEND);
        // Colour becomes source * 1 - destination * 0, the paint's own; alpha becomes source -
        // destination. A paint of alpha 0.8 leaves 0.8 on an empty pixel and 0.5 where the band
        // has already laid 0.3.
        gl->glBlendEquation(GL_FUNC_SUBTRACT);
        gl->glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ONE);
    }
    if (clears) {
        drawAroundClear(clear);
    } else {
        drawTriangles();
    }
    if (subtract) {
        // Equation and factors return to source-over even though blending is switched off, so code
        // that only enables blending gets the usual blend.
        gl->glBlendEquation(GL_FUNC_ADD);
        gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
        gl->glDisable(GL_BLEND);
    }
    endPaint();
    return true;
}

// Levels count towards the viewer from the far plane at 1: level 0 lies one kOverDepthStep in
// front of it and level 3 four steps. Level 0 thus still passes GL_LESS against a depth buffer
// cleared to 1.
float PLPainter::OverDepth(int level) {
    return 1.0f - static_cast<float>(level + 1) * kOverDepthStep;
}

// With both ends of the range equal, every fragment gets the level's depth whatever its z. GL_LESS
// then lets a paint touch a pixel once, since its second fragment there has an equal depth.
void PLPainter::DepthAtLevel(int level) {
    auto* gl = Driver::GL();
    gl->glDepthRangef(OverDepth(level), OverDepth(level));
    gl->glDepthFunc(GL_LESS);
}

// Both drawOver and PLPaintBatch::flush end with this, so single and batched paints leave the same
// depth state.
void PLPainter::EndDepthLevels() {
    auto* gl = Driver::GL();
    gl->glDepthRangef(0.0f, 1.0f);
    gl->glDepthFunc(GL_LEQUAL);
}

// With byGL, ordinary source-over: alpha 0.5 laid over alpha 0.5 gives 0.5 + 0.5 * (1 - 0.5) =
// 0.75. Without it blending is off and what the program puts out replaces the pixel.
void PLPainter::BlendOverPicture(bool byGL) {
    auto* gl = Driver::GL();
    if (!byGL) {
        gl->glDisable(GL_BLEND);
        return;
    }
    gl->glEnable(GL_BLEND);
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Paints the shape over what is already there. Neither the blend nor the depth test is enabled
// here, so the caller sets both, and it must give later paints higher levels, or earlier ones
// would hide them.
bool PLPainter::drawOver(int level, PLPaintBlend blend, const PLPaintMatte* matte, float opacity) {
    if (!fitsDrawBudget()) return false;
    if (coverageRoute()) return paintCoverage(blend, matte, opacity, &level);
    if (!beginPaint(blend, matte, opacity)) return false;
    auto* gl = Driver::GL();
    // One depth level below every earlier paint's: what this paint drew turns it away.
    DepthAtLevel(level);
    // Both meshes uploaded once, then bound in turn.
    prepareAntiArrayBuffer();
    prepareArrayBuffer();
    PLMeshConstruct& mesh = mShape->mesher();
    if (mBandBuffer != 0 && !mesh.fringeVertices().empty()) {
        // The band first, at its whole coverage across the outline (its inner half lies over
        // the triangles), so that the triangles paint only the pixels it left.
        bindBand();
        mProgram->setUniform1f("strokeMult", kBandStrokeMult);
        mProgram->setUniform1f("bandRamp", 1.0f);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mesh.fringeVertices().size()));
        // Reset before the triangles, which use the same program and would otherwise be drawn with
        // the band's setting.
        mProgram->setUniform1f("bandRamp", 0.0f);
        bindTriangles();
    }
    mProgram->setUniform1f("strokeMult", -1.0f);
    drawTriangles();
    EndDepthLevels();
    endPaint();
    return true;
}

// Puts the paint into the batch in place of drawOver, and returns false when it has to be drawn by
// itself. Each refusal comes before batch.add, so the batch is left as it was and the caller can
// go on to drawOver with the same level, once it has flushed the batch to keep the order.
bool PLPainter::addTo(PLPaintBatch& batch, int level, float opacity) {
    const std::shared_ptr<PLBrush>& brush = mShape->brush();
    ShapeDrawingOwner* owner = mShape->owner();
    ColorT<float> colour;
    // A paint on the coverage route is drawn by itself (drawOver), from its coverage.
    if (!brush || owner == nullptr || owner->is3D() || coverageRoute() ||
        !solidColour(*brush, colour) || !PLPaintBatch::FlatTransform(mTransform)) {
        return false;
    }
    PLMeshConstruct& mesh = mShape->mesher();
    // The mesh's triangles are read from memory: once a draw has let them go (after uploading
    // them), the paint is drawn by itself until the mesh is built again.
    for (const PLDrawCommand& command : mesh.drawCommands()) {
        // A command of 6 indices from 0 against an emptied index list gives 6 > 0 and the paint is
        // refused. PLPaintBatch::add reads the indices unchecked and depends on this.
        if (command.count != 0 && command.first + command.count > mesh.indices().size())
            return false;
    }
    std::shared_ptr<GLShaderManager> manager = owner->shaderManager();
    if (!manager) return false;
    // Tried once for each painter. The three attribute locations are those PLPaintBatch::flush
    // points its vertex data at.
    if (!mBatchRegistered) {
        std::shared_ptr<PLPatternShader> shader = PLPatternShader::Create(kPLShaderSolidBatch);
        GLShaderProperty property;
        property.vertexSource = shader->getVertexString();
        property.fragmentSource = shader->getFragmentString();
        property.priority = kGLShaderPriority2;
        property.attributeBindings = {{"avertex", 0}, {"atcoord", 1}, {"apaint", 2}};
        manager->addShader(kBatchKey, property);
        mBatchProgram = manager->getShader(kBatchKey);
        mBatchRegistered = true;
    }
    // A GL whose vertex stage holds fewer uniforms than the batch program's arrays does not
    // link it (built once): its paints are drawn one by one.
    if (!mBatchProgram) return false;
    mBatchProgram->buildShader();
    // Its own program too, for drawArea and drawDepth, as drawOver leaves it.
    if (!mBatchProgram->linked() || !hasProgram(PLPaintBlend::kPlain, 0)) return false;
    // Weighed as drawOver weighs it; a refused mesh is left out here, and drawOver then
    // refuses it again; one sent to the coverage route for it is drawn by drawOver.
    if (!fitsDrawBudget() || coverageRoute()) return false;
    // Uploaded as drawOver uploads it, for what draws the paint's area later.
    uploadBand();
    uploadTriangles();
    PLBatchedPaint paint;
    paint.program = mBatchProgram;
    // Only pointers are passed for the matrix and the mesh. batch.add copies what they point to,
    // so they need to stay valid just for that call.
    paint.transform = &mTransform;
    paint.colour[0] = colour.r;
    paint.colour[1] = colour.g;
    paint.colour[2] = colour.b;
    paint.colour[3] = colour.a;
    // As submitShaderData works it out for a solid brush.
    paint.alpha = baseAlpha(opacity);
    // A separate multiplication in the same order as there, so that rounding also comes out the
    // same.
    paint.alpha *= brush->opacity() / 100.0f;
    paint.level = level;
    // Relies on uploadBand having run above, which deletes the buffer of a shape that no longer
    // has a band.
    paint.band = mBandBuffer != 0 ? &mesh.fringeVertices() : nullptr;
    paint.vertices = &mesh.vertices();
    paint.indices = &mesh.indices();
    paint.commands = &mesh.drawCommands();
    batch.add(paint);
    // After batch.add, which reads the triangles from memory: the mesh may let them go once it
    // knows they are uploaded.
    mesh.markUploaded();
    auto* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

void PLPainter::bindTriangles() {
    auto* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    gl->glEnableVertexAttribArray(0);
    // bindBand leaves this attribute on and pointing into the band's buffer; the triangles may
    // have more vertices than that buffer holds.
    gl->glDisableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertex), nullptr);
}

// Draws band and triangles with whatever program is in use, giving positions only. It uploads
// nothing and works from the buffers an earlier paint left, skipping those that are 0.
void PLPainter::drawGeometry() {
    auto* gl = Driver::GL();
    PLMeshConstruct& mesh = mShape->mesher();
    if (coverageRoute()) {
        // The program in use reads no coverage: the quad the paint lies in, transparent beyond
        // the shape, where a pass working within the area leaves the destination as it is.
        if (mVertexBuffer == 0 || mIndexBuffer == 0) return;
        drawCoverQuad();
        gl->glDisableVertexAttribArray(0);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return;
    }
    gl->glEnableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    if (mBandBuffer != 0 && !mesh.fringeVertices().empty()) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mBandBuffer);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PLVertexAnti), nullptr);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mesh.fringeVertices().size()));
    }
    if (mVertexBuffer != 0 && mIndexBuffer != 0) {
        bindTriangles();
        drawTriangles();
    }
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Puts the kept program in use for drawing geometry alone; hasArea() is asked first. The matrix is
// sent again because mTransform may have changed since the paint. Other uniforms stay as they
// were, so callers can count on which pixels are covered but not on their colour.
bool PLPainter::useAreaProgram() {
    if (!hasArea()) return false;
    mProgram->useProgram();
    mProgram->setUniformMatrix4f("umvp", mTransform);
    return true;
}

// Draws the triangles without the band, so the soft edge leaves no depth. Unlike drawArea it
// uploads the triangles first.
bool PLPainter::drawDepth() {
    if (coverageRoute()) return drawCoverageArea();
    if (!useAreaProgram()) return false;
    auto* gl = Driver::GL();
    prepareArrayBuffer();
    drawTriangles();
    mProgram->unuseProgram();
    gl->glDisableVertexAttribArray(0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// Covers everything the paint may have touched, the band included, from the buffers already
// uploaded.
bool PLPainter::drawArea() {
    if (coverageRoute()) return drawCoverageArea();
    if (!useAreaProgram()) return false;
    drawGeometry();
    mProgram->unuseProgram();
    return true;
}

// Frees the GL buffers and the placed points but keeps the program, so the next paint only has to
// upload again.
void PLPainter::releaseBuffers() {
    if (mBandBuffer != 0 || mVertexBuffer != 0 || mIndexBuffer != 0) {
        deleteGLBuffer(mBandBuffer, mBandCapacity);
        deleteGLBuffer(mVertexBuffer, mVertexCapacity);
        deleteGLBuffer(mIndexBuffer, mIndexCapacity);
    }
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity
    // that keptBytes counts.
    std::vector<Vec2T<double>>().swap(mPlaced);
}

// Counts capacities and not what is in use, as that is the memory held: an index buffer with room
// for 300 entries adds 1200 bytes however few are drawn. The gradient ramp's texture is not
// included.
int64_t PLPainter::keptBytes() const {
    return static_cast<int64_t>(mVertexCapacity) * static_cast<int64_t>(sizeof(PLVertex)) +
           static_cast<int64_t>(mIndexCapacity) * static_cast<int64_t>(sizeof(uint32_t)) +
           static_cast<int64_t>(mBandCapacity) * static_cast<int64_t>(sizeof(PLVertexAnti)) +
           static_cast<int64_t>(mPlaced.capacity() * sizeof(Vec2T<double>));
}

// Drops the buffers, the program and the gradient ramp. With mProgram null, hasProgram fetches
// again at the next paint; mRegistered stays set, so the sources are not added to the manager a
// second time.
void PLPainter::unprepare() {
    releaseBuffers();
    mProgramPattern = 0;
    mProgramSecond = 0;
    mProgramBlend = PLPaintBlend::kPlain;
    mProgramMatte = 0;
    mProgramCoverage = false;
    mProgram.reset();
    mRamp.release();
}

}  // namespace Tolvane::Core
