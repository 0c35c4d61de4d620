#include "Render/GPU/CoverageCanvas.h"

#include <algorithm>
#include <cstdint>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

const char kWindKey[] = "CoverageCanvas_wind";
const char kCoverKey[] = "CoverageCanvas_cover";
const char kBandKey[] = "CoverageCanvas_band";
const char kCombineKey[] = "CoverageCanvas_combine";

// Placed as the shape paints place their vertices.
const char kPlacedVertex[] =
    "attribute vec2 avertex;\n"
    "attribute vec2 atcoord;\n"
    "uniform mat4 umvp;\n"
    "varying vec2 vtcoord;\n"
    "void main() {\n"
    "    vtcoord = atcoord;\n"
    "    vec4 position = umvp * vec4(avertex, 0.0, 1.0);\n"
    "    gl_Position = vec4(position.x, - position.y, position.zw);\n"
    "}\n";

const char kWindFragment[] =
    "void main() {\n"
    "    gl_FragColor = vec4(0.0);\n"
    "}\n";

const char kCoverVertex[] =
    "attribute vec2 avertex;\n"
    "void main() {\n"
    "    gl_Position = vec4(avertex, 0.0, 1.0);\n"
    "}\n";

const char kCoverFragment[] =
    "void main() {\n"
    "    gl_FragColor = vec4(1.0, 0.0, 0.0, 0.0);\n"
    "}\n";

const char kBandFragment[] =
    "varying vec2 vtcoord;\n"
    "uniform float strokeMult;\n"
    "void main() {\n"
    "    float c = min(1.0, (1.0 - abs(vtcoord.x * 2.0 - 1.0)) * strokeMult) *\n"
    "              min(1.0, vtcoord.y);\n"
    // The colour mask keeps the channel of the band's kind.
    "    gl_FragColor = vec4(0.0, c, c, c);\n"
    "}\n";

// A mask's coverage at the fragment's pixel (see the head of CoverageCanvas.h), written into the
// combined picture's green by the blend of the operation.
const char kCombineFragment[] =
    "uniform sampler2D ucoverage;\n"
    "uniform vec2 ucoverageTexel;\n"
    "uniform float uinverted;\n"
    "void main() {\n"
    "    vec2 at = gl_FragCoord.xy * ucoverageTexel;\n"
    "    vec4 here = texture2D(ucoverage, at);\n"
    "    vec2 dx = vec2(ucoverageTexel.x, 0.0);\n"
    "    vec2 dy = vec2(0.0, ucoverageTexel.y);\n"
    "    vec4 beside = vec4(texture2D(ucoverage, at + dx).r, texture2D(ucoverage, at - dx).r,\n"
    "                       texture2D(ucoverage, at + dy).r, texture2D(ucoverage, at - dy).r);\n"
    "    float most = max(max(beside.x, beside.y), max(beside.z, beside.w));\n"
    "    float least = min(min(beside.x, beside.y), min(beside.z, beside.w));\n"
    "    float fill = here.r > 0.5 ? 1.0 - here.g * step(least, 0.5)\n"
    "                              : here.g * step(0.5, most);\n"
    "    float c = max(fill, here.b) * (1.0 - here.a);\n"
    "    gl_FragColor = vec4(0.0, mix(c, 1.0 - c, uinverted), 0.0, 0.0);\n"
    "}\n";

const char kSample[] =
    "uniform sampler2D ucoverage;\n"
    "uniform vec2 ucoverageTexel;\n"
    "uniform float ucoverageFill;\n"
    "float canvasCoverage() {\n"
    "    vec2 at = gl_FragCoord.xy * ucoverageTexel;\n"
    "    vec4 here = texture2D(ucoverage, at);\n"
    "    if (here.r > 0.5) return 1.0;\n"
    "    vec2 dx = vec2(ucoverageTexel.x, 0.0);\n"
    "    vec2 dy = vec2(0.0, ucoverageTexel.y);\n"
    "    float beside = max(max(texture2D(ucoverage, at + dx).r, texture2D(ucoverage, at - "
    "dx).r),\n"
    "                       max(texture2D(ucoverage, at + dy).r, texture2D(ucoverage, at - "
    "dy).r));\n"
    "    return here.g * max(step(0.5, beside), 1.0 - ucoverageFill);\n"
    "}\n";

// The whole viewport as two triangles of a strip; the scissor keeps the box.
const float kCoverQuad[8] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

std::shared_ptr<GLShader> programFor(GLShaderManager& shaders, const char* key, const char* vertex,
                                     const char* fragment) {
    std::shared_ptr<GLShader> program = shaders.getShader(key);
    if (program) return program;
    GLShaderProperty property;
    property.vertexSource = vertex;
    property.fragmentSource = fragment;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"avertex", 0}, {"atcoord", 1}};
    shaders.addShader(key, property);
    return shaders.getShader(key);
}

}  // namespace

// What the passes change, read at begin and put back at end.
struct CoverageCanvas::SavedState {
    GLint framebuffer = 0;
    GLint scissor[4] = {0, 0, 0, 0};
    GLboolean scissorOn = GL_FALSE;
    GLboolean blendOn = GL_FALSE;
    GLint blendEquation[2] = {GL_FUNC_ADD, GL_FUNC_ADD};
    GLint blendFunc[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean stencilOn = GL_FALSE;
    GLint stencilFunc[3] = {GL_ALWAYS, 0, -1};
    GLint stencilOps[6] = {GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP, GL_KEEP};
    GLint stencilBackFunc[3] = {GL_ALWAYS, 0, -1};
    GLint stencilWriteMask[2] = {-1, -1};
    GLboolean depthOn = GL_FALSE;
    GLboolean cullOn = GL_FALSE;
    GLint program = 0;
    GLint arrayBuffer = 0;
    GLint elementBuffer = 0;
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLint clearStencil = 0;
    GLint activeTexture = GL_TEXTURE0;
    GLint texture0 = 0;

    void save(OpenGLSuite* gl) {
        gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        gl->glGetIntegerv(GL_SCISSOR_BOX, scissor);
        scissorOn = gl->glIsEnabled(GL_SCISSOR_TEST);
        blendOn = gl->glIsEnabled(GL_BLEND);
        gl->glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquation[0]);
        gl->glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquation[1]);
        gl->glGetIntegerv(GL_BLEND_SRC_RGB, &blendFunc[0]);
        gl->glGetIntegerv(GL_BLEND_DST_RGB, &blendFunc[1]);
        gl->glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendFunc[2]);
        gl->glGetIntegerv(GL_BLEND_DST_ALPHA, &blendFunc[3]);
        gl->glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
        stencilOn = gl->glIsEnabled(GL_STENCIL_TEST);
        gl->glGetIntegerv(GL_STENCIL_FUNC, &stencilFunc[0]);
        gl->glGetIntegerv(GL_STENCIL_REF, &stencilFunc[1]);
        gl->glGetIntegerv(GL_STENCIL_VALUE_MASK, &stencilFunc[2]);
        gl->glGetIntegerv(GL_STENCIL_BACK_FUNC, &stencilBackFunc[0]);
        gl->glGetIntegerv(GL_STENCIL_BACK_REF, &stencilBackFunc[1]);
        gl->glGetIntegerv(GL_STENCIL_BACK_VALUE_MASK, &stencilBackFunc[2]);
        gl->glGetIntegerv(GL_STENCIL_FAIL, &stencilOps[0]);
        gl->glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &stencilOps[1]);
        gl->glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &stencilOps[2]);
        gl->glGetIntegerv(GL_STENCIL_BACK_FAIL, &stencilOps[3]);
        gl->glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_FAIL, &stencilOps[4]);
        gl->glGetIntegerv(GL_STENCIL_BACK_PASS_DEPTH_PASS, &stencilOps[5]);
        gl->glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilWriteMask[0]);
        gl->glGetIntegerv(GL_STENCIL_BACK_WRITEMASK, &stencilWriteMask[1]);
        depthOn = gl->glIsEnabled(GL_DEPTH_TEST);
        cullOn = gl->glIsEnabled(GL_CULL_FACE);
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        gl->glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        gl->glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        gl->glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
        // combine samples the coverage on unit 0.
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
    }

    static void setEnabled(OpenGLSuite* gl, GLenum cap, GLboolean on) {
        if (on == GL_TRUE) {
            gl->glEnable(cap);
        } else {
            gl->glDisable(cap);
        }
    }

    void restore(OpenGLSuite* gl) const {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        gl->glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        setEnabled(gl, GL_SCISSOR_TEST, scissorOn);
        setEnabled(gl, GL_BLEND, blendOn);
        gl->glBlendEquationSeparate(static_cast<GLenum>(blendEquation[0]),
                                    static_cast<GLenum>(blendEquation[1]));
        gl->glBlendFuncSeparate(
            static_cast<GLenum>(blendFunc[0]), static_cast<GLenum>(blendFunc[1]),
            static_cast<GLenum>(blendFunc[2]), static_cast<GLenum>(blendFunc[3]));
        gl->glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
        setEnabled(gl, GL_STENCIL_TEST, stencilOn);
        gl->glStencilFuncSeparate(GL_FRONT, static_cast<GLenum>(stencilFunc[0]), stencilFunc[1],
                                  static_cast<GLuint>(stencilFunc[2]));
        gl->glStencilFuncSeparate(GL_BACK, static_cast<GLenum>(stencilBackFunc[0]),
                                  stencilBackFunc[1], static_cast<GLuint>(stencilBackFunc[2]));
        gl->glStencilOpSeparate(GL_FRONT, static_cast<GLenum>(stencilOps[0]),
                                static_cast<GLenum>(stencilOps[1]),
                                static_cast<GLenum>(stencilOps[2]));
        gl->glStencilOpSeparate(GL_BACK, static_cast<GLenum>(stencilOps[3]),
                                static_cast<GLenum>(stencilOps[4]),
                                static_cast<GLenum>(stencilOps[5]));
        gl->glStencilMaskSeparate(GL_FRONT, static_cast<GLuint>(stencilWriteMask[0]));
        gl->glStencilMaskSeparate(GL_BACK, static_cast<GLuint>(stencilWriteMask[1]));
        setEnabled(gl, GL_DEPTH_TEST, depthOn);
        setEnabled(gl, GL_CULL_FACE, cullOn);
        gl->glUseProgram(static_cast<GLuint>(program));
        gl->glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
        gl->glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        gl->glClearStencil(clearStencil);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture0));
        gl->glActiveTexture(static_cast<GLenum>(activeTexture));
    }
};

CoverageCanvas::CoverageCanvas() = default;

CoverageCanvas::~CoverageCanvas() = default;

const char* CoverageCanvas::SampleSource() { return kSample; }

bool CoverageCanvas::ensureSize(int width, int height) {
    OpenGLSuite* gl = Driver::GL();
    if (mFramebuffer != 0 && width <= mWidth && height <= mHeight) return true;
    // Grown to hold both sizes, so that alternating destinations do not reallocate.
    const int w = std::max(width, mWidth), h = std::max(height, mHeight);
    if (mFramebuffer == 0) gl->glGenFramebuffers(1, &mFramebuffer);
    if (mTexture == 0) gl->glGenTextures(1, &mTexture);
    if (mStencil == 0) gl->glGenRenderbuffers(1, &mStencil);
    GLint boundTexture = 0, boundRenderbuffer = 0;
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    gl->glBindRenderbuffer(GL_RENDERBUFFER, mStencil);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, w, h);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mStencil);
    mWidth = w;
    mHeight = h;
    if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        ZELogError("CoverageCanvas: the framebuffer of %dx%d pixels is incomplete", w, h);
        release();
        return false;
    }
    return true;
}

bool CoverageCanvas::ensureCombined() {
    if (mCombinedFramebuffer != 0 && mCombinedWidth == mWidth && mCombinedHeight == mHeight)
        return true;
    OpenGLSuite* gl = Driver::GL();
    if (mCombinedFramebuffer == 0) gl->glGenFramebuffers(1, &mCombinedFramebuffer);
    if (mCombinedTexture == 0) gl->glGenTextures(1, &mCombinedTexture);
    GLint boundTexture = 0;
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    gl->glBindTexture(GL_TEXTURE_2D, mCombinedTexture);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, mWidth, mHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mCombinedFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               mCombinedTexture, 0);
    mCombinedWidth = mWidth;
    mCombinedHeight = mHeight;
    const bool complete = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // Only green is ever drawn: red stays 0, which SampleSource reads as no fill.
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glEnable(GL_SCISSOR_TEST);
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    if (!complete) {
        ZELogError("CoverageCanvas: the combined picture of %dx%d pixels is incomplete", mWidth,
                   mHeight);
        gl->glDeleteFramebuffers(1, &mCombinedFramebuffer);
        gl->glDeleteTextures(1, &mCombinedTexture);
        mCombinedFramebuffer = mCombinedTexture = 0;
        mCombinedWidth = mCombinedHeight = 0;
        return false;
    }
    return true;
}

bool CoverageCanvas::begin(GLShaderManager& shaders, const PixelBox& box, bool maxBlend) {
    OpenGLSuite* gl = Driver::GL();
    GLint viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[0] + viewport[2], height = viewport[1] + viewport[3];
    // One pixel beyond the box is cleared too: reading takes the pixels beside each one.
    const PixelBox within =
        PixelBox{box.x - 1, box.y - 1, box.width + 2, box.height + 2}.intersected(
            PixelBox::Whole(width, height));
    if (box.empty() || within.empty()) return false;
    if (!WorkLimits::sizeFits(PictureKind::kPicture, width, height)) {
        ZELogError("CoverageCanvas: a viewport of %dx%d passes the picture bound", width, height);
        return false;
    }
    mWindProgram = programFor(shaders, kWindKey, kPlacedVertex, kWindFragment);
    mCoverProgram = programFor(shaders, kCoverKey, kCoverVertex, kCoverFragment);
    mBandProgram = programFor(shaders, kBandKey, kPlacedVertex, kBandFragment);
    mCombineProgram = programFor(shaders, kCombineKey, kCoverVertex, kCombineFragment);
    if (!mWindProgram || !mCoverProgram || !mBandProgram || !mCombineProgram) {
        ZELogError("CoverageCanvas: no programs to draw coverage with");
        return false;
    }
    if (!mSaved) mSaved = std::make_unique<SavedState>();
    mSaved->save(gl);
    if (!ensureSize(width, height)) {
        mSaved->restore(gl);
        return false;
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl->glEnable(GL_SCISSOR_TEST);
    gl->glScissor(within.x, within.y, within.width, within.height);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glStencilMask(0xFF);
    gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl->glClearStencil(0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_BLEND);
    mBox = within;
    mBeginBox = within;
    mMaxBlend = maxBlend;
    mWound = false;
    mBanded = false;
    mActive = true;
    return true;
}

void CoverageCanvas::next(const PixelBox& box) {
    if (!mActive) return;
    OpenGLSuite* gl = Driver::GL();
    mBox = PixelBox{box.x - 1, box.y - 1, box.width + 2, box.height + 2}.intersected(mBeginBox);
    mWound = false;
    mBanded = false;
    if (mBox.empty()) {
        // Nothing of it can be drawn; a scissor of no pixels keeps it so.
        gl->glScissor(0, 0, 0, 0);
        return;
    }
    gl->glScissor(mBox.x, mBox.y, mBox.width, mBox.height);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glStencilMask(0xFF);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void CoverageCanvas::useProgram(GLShader& program, const Mat4T<float>* mvp) {
    program.useProgram();
    if (mvp != nullptr) program.setUniformMatrix4f("umvp", *mvp);
}

void CoverageCanvas::wind(const Mat4T<float>& mvp, GLuint vertexBuffer, GLsizei stride,
                          GLuint indexBuffer, GLsizei count, bool nonZero, GLsizei first) {
    if (!mActive || count <= 0) return;
    OpenGLSuite* gl = Driver::GL();
    useProgram(*mWindProgram, &mvp);
    gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilMask(0xFF);
    gl->glStencilFunc(GL_ALWAYS, 0, 0xFF);
    if (nonZero) {
        gl->glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        gl->glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    } else {
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl->glEnableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * 4));
    gl->glDisableVertexAttribArray(0);
    mWound = true;
}

void CoverageCanvas::drawCoverQuad() {
    OpenGLSuite* gl = Driver::GL();
    if (mCoverBuffer == 0) {
        gl->glGenBuffers(1, &mCoverBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, mCoverBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof kCoverQuad, kCoverQuad, GL_STATIC_DRAW);
    } else {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mCoverBuffer);
    }
    gl->glEnableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(0);
}

void CoverageCanvas::cover() {
    if (!mActive || !mWound) return;
    OpenGLSuite* gl = Driver::GL();
    useProgram(*mCoverProgram, nullptr);
    gl->glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl->glEnable(GL_STENCIL_TEST);
    gl->glStencilFunc(GL_NOTEQUAL, 0, 0xFF);
    gl->glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    drawCoverQuad();
}

void CoverageCanvas::bands(const Mat4T<float>& mvp, GLuint bandBuffer, GLsizei first, GLsizei count,
                           float strokeMult, CoverageBand kind) {
    if (!mActive || count <= 0) return;
    OpenGLSuite* gl = Driver::GL();
    useProgram(*mBandProgram, &mvp);
    mBandProgram->setUniform1f("strokeMult", strokeMult);
    const GLboolean green = kind == CoverageBand::kFringe ? GL_TRUE : GL_FALSE;
    const GLboolean blue = kind == CoverageBand::kGrow ? GL_TRUE : GL_FALSE;
    const GLboolean alpha = kind == CoverageBand::kShrink ? GL_TRUE : GL_FALSE;
    gl->glColorMask(GL_FALSE, green, blue, alpha);
    if (!mMaxBlend && mBanded && kind != mLastBand) {
        // Each kind is drawn each pixel once on its own.
        gl->glStencilMask(0xFF);
        gl->glClear(GL_STENCIL_BUFFER_BIT);
    }
    mLastBand = kind;
    mBanded = true;
    if (mMaxBlend) {
        gl->glDisable(GL_STENCIL_TEST);
        gl->glEnable(GL_BLEND);
        gl->glBlendEquation(GL_MAX);
        gl->glBlendFunc(GL_ONE, GL_ONE);
    } else {
        // Each pixel once: the stencil is zero after the cover pass (or the clear).
        gl->glDisable(GL_BLEND);
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilMask(0xFF);
        gl->glStencilFunc(GL_EQUAL, 0, 0xFF);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, bandBuffer);
    gl->glEnableVertexAttribArray(0);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
    gl->glDrawArrays(GL_TRIANGLE_STRIP, first, count);
    gl->glDisableVertexAttribArray(0);
    gl->glDisableVertexAttribArray(1);
    if (mMaxBlend) gl->glBlendEquation(GL_FUNC_ADD);
}

void CoverageCanvas::end() {
    if (!mActive) return;
    mActive = false;
    mSaved->restore(Driver::GL());
}

void CoverageCanvas::combine(CoverageCombine op, bool inverted) {
    if (!mActive || mBox.empty() || !ensureCombined()) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mCombinedFramebuffer);
    gl->glDisable(GL_STENCIL_TEST);
    gl->glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
    // With b the coverage (the fragment's green) and a the combined picture's.
    gl->glBlendEquation(GL_FUNC_ADD);
    switch (op) {
        case CoverageCombine::kReplace:
            gl->glDisable(GL_BLEND);
            break;
        case CoverageCombine::kUnion:  // b + a (1 - b)
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            break;
        case CoverageCombine::kDifference:  // a (1 - b)
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
            break;
        case CoverageCombine::kIntersection:  // a b
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            break;
        case CoverageCombine::kXor:  // b (1 - a) + a (1 - b)
            gl->glEnable(GL_BLEND);
            gl->glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_SRC_COLOR);
            break;
    }
    mCombineProgram->useProgram();
    mCombineProgram->setUniformTexture("ucoverage", GL_TEXTURE_2D, mTexture, 0);
    mCombineProgram->setUniform2f("ucoverageTexel", 1.0f / static_cast<float>(mWidth),
                                  1.0f / static_cast<float>(mHeight));
    mCombineProgram->setUniform1f("uinverted", inverted ? 1.0f : 0.0f);
    drawCoverQuad();
    gl->glDisable(GL_BLEND);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
}

int CoverageCanvas::bindCombined(GLShader& program, int unit) const {
    program.setUniformTexture("ucoverage", GL_TEXTURE_2D, mCombinedTexture, unit);
    program.setUniform2f("ucoverageTexel",
                         mCombinedWidth > 0 ? 1.0f / static_cast<float>(mCombinedWidth) : 0.0f,
                         mCombinedHeight > 0 ? 1.0f / static_cast<float>(mCombinedHeight) : 0.0f);
    program.setUniform1f("ucoverageFill", 0.0f);
    return unit + 1;
}

int CoverageCanvas::bind(GLShader& program, int unit) const {
    program.setUniformTexture("ucoverage", GL_TEXTURE_2D, mTexture, unit);
    program.setUniform2f("ucoverageTexel", mWidth > 0 ? 1.0f / static_cast<float>(mWidth) : 0.0f,
                         mHeight > 0 ? 1.0f / static_cast<float>(mHeight) : 0.0f);
    program.setUniform1f("ucoverageFill", mWound ? 1.0f : 0.0f);
    return unit + 1;
}

void CoverageCanvas::release() {
    OpenGLSuite* gl = Driver::GL();
    if (mFramebuffer != 0) gl->glDeleteFramebuffers(1, &mFramebuffer);
    if (mTexture != 0) gl->glDeleteTextures(1, &mTexture);
    if (mStencil != 0) gl->glDeleteRenderbuffers(1, &mStencil);
    if (mCoverBuffer != 0) gl->glDeleteBuffers(1, &mCoverBuffer);
    if (mCombinedFramebuffer != 0) gl->glDeleteFramebuffers(1, &mCombinedFramebuffer);
    if (mCombinedTexture != 0) gl->glDeleteTextures(1, &mCombinedTexture);
    mFramebuffer = mTexture = mStencil = mCoverBuffer = 0;
    mCombinedFramebuffer = mCombinedTexture = 0;
    mWidth = mHeight = mCombinedWidth = mCombinedHeight = 0;
    mActive = false;
    mWindProgram.reset();
    mCoverProgram.reset();
    mBandProgram.reset();
    mCombineProgram.reset();
}

}  // namespace Tolvane::Core
