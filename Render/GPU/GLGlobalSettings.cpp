/*
 * Holds the GL objects and state that the passes of one render tree share: the quad buffer, the
 * vertex array, two stock textures, the managers, and cached answers about what the context can
 * do. updateBeforeDraw creates whatever is still missing and puts blending and depth testing into
 * a known state; updateAfterDraw ages the texture pool and unbinds the vertex array. The
 * capability queries build on versionCode and are worked out once, so the first of them needs a
 * current context.
 */
#include "Render/GPU/GLGlobalSettings.h"

#include <cstring>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PlaceholderImage.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// Each row is x, y, u, v for one corner, running top left, bottom left, bottom right, top right,
// which is the order a triangle fan needs. Position -1 maps to texture coordinate 0 and position 1
// to 1, so the picture is not flipped.
const float GLGlobalSettings::kQuadVertices[16] = {
    -1.0f, 1.0f,  0.0f, 1.0f,  //
    -1.0f, -1.0f, 0.0f, 0.0f,  //
    1.0f,  -1.0f, 1.0f, 0.0f,  //
    1.0f,  1.0f,  1.0f, 1.0f,
};

GLGlobalSettings::GLGlobalSettings()
    : mFrameBufferManager(std::make_shared<GLFrameBufferManager>()),
      mTextureManager(std::make_shared<GLTextureManager>()),
      mShaderManager(std::make_shared<GLShaderManager>()),
      mCoverageCache(WorkLimits::kMaxKeptCoverageBytes) {
    mTextureManager->ageShift = 5;
}

// Needs the tree's context to be current, since GL names are deleted here. A context of the same
// share group is not enough for the vertex array, because GL does not share those between
// contexts.
GLGlobalSettings::~GLGlobalSettings() {
    DeleteTexture(mPlaceholderTexture);
    DeleteTexture(mTransparentTexture);
    mBoxCopy.release();
    mCoverageCanvas.release();
    if (mQuadBuffer != 0 || mVertexArray != 0) {
        OpenGLSuite* gl = Driver::GL();
        if (mQuadBuffer != 0) gl->glDeleteBuffers(1, &mQuadBuffer);
        if (mVertexArray != 0) gl->glDeleteVertexArrays(1, &mVertexArray);
    }
    mVertexArraySupported.reset();
    mGLVersion.reset();
    mHalfFloatRenderable.reset();
    mFramebufferFetch.reset();
    mDepth24Storage.reset();
    mMaxBlend.reset();
    // Destinations first: they hand their textures back to the pool, which goes last.
    mFrameBufferManager.reset();
    mShaderManager.reset();
    mTextureManager.reset();
}

// mQuadBuffer is 0 until initDefaultGLSource has run, so commit or updateBeforeDraw comes before
// the first copy.
bool GLGlobalSettings::copyBox(const GLTexture& source, const GLTexture& target,
                               const PixelBox& box) {
    if (!mShaderManager) return false;
    return mBoxCopy.copy(*mShaderManager, mQuadBuffer, source, target, box);
}

std::shared_ptr<GLTexture> GLGlobalSettings::copyOfBox(const GLTexture& source,
                                                       const PixelBox& box) {
    if (!mTextureManager) return nullptr;
    // The texture has the full size of the source, not that of the box, so the same box
    // coordinates hold in both.
    std::shared_ptr<GLTexture> copy =
        mTextureManager->generateTexture(source.width, source.height, source.format);
    if (copy && !copyBox(source, *copy, box)) mTextureManager->restoreTexture(copy);
    return copy;
}

bool GLGlobalSettings::hasExtension(const char* wanted) {
    OpenGLSuite* gl = Driver::GL();
    // OpenGL ES 3 lists its extensions one by one, so whole names can be compared. The entry point
    // is tested too, as the driver table may hold null for it.
    if (GLBase::IsOpenGLES3(versionCode()) && gl->glGetStringi != nullptr) {
        GLint count = 0;
        gl->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const char* name = reinterpret_cast<const char*>(gl->glGetStringi(GL_EXTENSIONS, i));
            if (name != nullptr && std::strcmp(name, wanted) == 0) return true;
        }
        return false;
    }
    // One string of names separated by spaces.
    const char* names = reinterpret_cast<const char*>(gl->glGetString(GL_EXTENSIONS));
    const size_t length = std::strlen(wanted);
    // A null list ends the loop at once and gives false. Stepping on by the length of the match
    // stays inside the string, because that many characters have just matched.
    for (const char* at = names; at != nullptr && (at = std::strstr(at, wanted)) != nullptr;
         at += length) {
        // A match counts only as a whole word. Looking for "GL_EXT_shader_framebuffer_fetch" also
        // hits the start of "GL_EXT_shader_framebuffer_fetch_non_coherent", where the next
        // character is '_', so the search goes on. Testing at == names first avoids reading before
        // the string.
        const bool starts = at == names || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

int GLGlobalSettings::versionCode() {
    // The first answer is kept for good, even the 0 that stands for no current context.
    if (!mGLVersion) mGLVersion = GLBase::GetOpenGLVersion();
    return *mGLVersion;
}

bool GLGlobalSettings::halfFloatRenderable() {
    if (mHalfFloatRenderable) return *mHalfFloatRenderable;
    const int code = versionCode();
    // Code 28 is desktop 3.0. OpenGL ES 3 must also name one of the two extensions, and ES 2.0
    // (code 2) is turned down without a look at the list.
    const bool renderable = code >= 28 || (GLBase::IsOpenGLES3(code) &&
                                           (hasExtension("GL_EXT_color_buffer_half_float") ||
                                            hasExtension("GL_EXT_color_buffer_float")));
    mHalfFloatRenderable = renderable;
    return renderable;
}

bool GLGlobalSettings::framebufferFetch() {
    if (!mFramebufferFetch) mFramebufferFetch = hasExtension("GL_EXT_shader_framebuffer_fetch");
    return *mFramebufferFetch;
}

bool GLGlobalSettings::depth24Storage() {
    if (mDepth24Storage) return *mDepth24Storage;
    const int code = versionCode();
    // ES 3 and desktop 3.0 upwards answer from the version alone; only older contexts, such as ES
    // 2.0, have their extension list searched.
    mDepth24Storage = GLBase::IsOpenGLES3(code) || code >= 28 || hasExtension("GL_OES_depth24");
    return *mDepth24Storage;
}

bool GLGlobalSettings::maxBlend() {
    if (mMaxBlend) return *mMaxBlend;
    const int code = versionCode();
    mMaxBlend = GLBase::IsOpenGLES3(code) || code >= 28 || hasExtension("GL_EXT_blend_minmax");
    return *mMaxBlend;
}

// Runs before every draw, so each object has its own test and is created only while missing. After
// the first successful run little more than these tests remains.
void GLGlobalSettings::initDefaultGLSource() {
    const int code = versionCode();
    if (!mVertexArraySupported) {
        // Vertex arrays are used from ES 3.0 (code 3) and desktop 3.0 (code 28) on; ES 2.0 (2) and
        // desktop 2.1 (27) go without.
        mVertexArraySupported = (code >= 3 && code <= 19) || code >= 28;
    }
    OpenGLSuite* gl = Driver::GL();
    if (mVertexArray == 0 && *mVertexArraySupported) gl->glGenVertexArrays(1, &mVertexArray);
    if (mQuadBuffer == 0) {
        gl->glGenBuffers(1, &mQuadBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, mQuadBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof kQuadVertices, kQuadVertices, GL_STATIC_DRAW);
    }
    if (mPlaceholderTexture.id == 0 && !mPlaceholderFailed) {
        const std::vector<uint8_t> jpeg = DecodePlaceholderImage();
        if (DecodeEncodedImageTexture(jpeg.data(), static_cast<uint32_t>(jpeg.size()),
                                      mPlaceholderTexture)) {
            gl->glActiveTexture(GL_TEXTURE0);
            gl->glBindTexture(GL_TEXTURE_2D, mPlaceholderTexture.id);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glBindTexture(GL_TEXTURE_2D, 0);
        } else {
            // Tried once per tree: the decoder will not change its mind frame by frame.
            mPlaceholderFailed = true;
            ZELogError("GLGlobalSettings: the placeholder picture does not decode");
        }
    }
    if (mTransparentTexture.id == 0) {
        mTransparentTexture =
            CreateTexture(kTransparentTextureSize, kTransparentTextureSize, true, nullptr);
        // Created without pixel data, the texture gets its zeros by this upload, four bytes for
        // each RGBA pixel.
        static const uint8_t kZeros[kTransparentTextureSize * kTransparentTextureSize * 4] = {};
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, mTransparentTexture.id);
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTransparentTextureSize,
                            kTransparentTextureSize, GL_RGBA, GL_UNSIGNED_BYTE, kZeros);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
}

void GLGlobalSettings::commit() { initDefaultGLSource(); }

void GLGlobalSettings::updateBeforeDraw(const TimeUnit&) {
    initDefaultGLSource();
    OpenGLSuite* gl = Driver::GL();
    if (*mVertexArraySupported) gl->glBindVertexArray(mVertexArray);
    // GL is switched off directly here, not through disableBlend and disableDepthTest: those
    // return early when their flag is already false, and would miss state that other code left on
    // in the context.
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    mBlendEnabled = false;
    mDepthTestEnabled = false;
}

void GLGlobalSettings::updateAfterDraw(const TimeUnit&) {
    mTextureManager->update(false);
    // value_or covers a call made before any initDefaultGLSource, when support is still undecided.
    // Unbinding keeps later attribute changes made elsewhere out of this tree's vertex array.
    if (mVertexArraySupported.value_or(false)) Driver::GL()->glBindVertexArray(0);
}

void GLGlobalSettings::enableBlend() {
    if (mBlendEnabled) return;
    Driver::GL()->glEnable(GL_BLEND);
    mBlendEnabled = true;
}

void GLGlobalSettings::disableBlend() {
    // The flag, not GL, is asked, so blending has to be turned on through enableBlend; after a
    // bare glEnable this would return without doing anything.
    if (!mBlendEnabled) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glDisable(GL_BLEND);
    // Equation and function go back to ordinary alpha blending, so a mode chosen by one pass does
    // not leak into the next one that enables blending.
    gl->glBlendEquation(GL_FUNC_ADD);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mBlendEnabled = false;
}

void GLGlobalSettings::enableDepthTest() {
    if (mDepthTestEnabled) return;
    Driver::GL()->glEnable(GL_DEPTH_TEST);
    mDepthTestEnabled = true;
}

void GLGlobalSettings::disableDepthTest() {
    if (!mDepthTestEnabled) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glDisable(GL_DEPTH_TEST);
    // The comparison is reset along with the test, so the next pass to enable depth testing starts
    // from GL_LEQUAL whatever the last one chose.
    gl->glDepthFunc(GL_LEQUAL);
    mDepthTestEnabled = false;
}

}  // namespace Tolvane::Core
