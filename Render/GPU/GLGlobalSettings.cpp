#include "Render/GPU/GLGlobalSettings.h"

#include <cstring>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/PlaceholderImage.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

const float GLGlobalSettings::kQuadVertices[16] = {
    -1.0f, 1.0f,  0.0f, 1.0f,  //
    -1.0f, -1.0f, 0.0f, 0.0f,  //
    1.0f,  -1.0f, 1.0f, 0.0f,  //
    1.0f,  1.0f,  1.0f, 1.0f,
};

GLGlobalSettings::GLGlobalSettings()
    : mFrameBufferManager(std::make_shared<GLFrameBufferManager>()),
      mTextureManager(std::make_shared<GLTextureManager>()),
      mShaderManager(std::make_shared<GLShaderManager>()) {
    mTextureManager->ageShift = 5;
}

GLGlobalSettings::~GLGlobalSettings() {
    DeleteTexture(mPlaceholderTexture);
    DeleteTexture(mTransparentTexture);
    if (mQuadBuffer != 0 || mVertexArray != 0) {
        OpenGLSuite* gl = Driver::GL();
        if (mQuadBuffer != 0) gl->glDeleteBuffers(1, &mQuadBuffer);
        if (mVertexArray != 0) gl->glDeleteVertexArrays(1, &mVertexArray);
    }
    mVertexArraySupported.reset();
    mGLVersion.reset();
    mHalfFloatRenderable.reset();
    // Destinations first: they hand their textures back to the pool, which goes last.
    mFrameBufferManager.reset();
    mShaderManager.reset();
    mTextureManager.reset();
}

bool GLGlobalSettings::halfFloatRenderable() {
    if (mHalfFloatRenderable) return *mHalfFloatRenderable;
    if (!mGLVersion) mGLVersion = GLBase::GetOpenGLVersion();
    const int code = *mGLVersion;
    bool renderable = code >= 28;
    if (GLBase::IsOpenGLES3(code)) {
        OpenGLSuite* gl = Driver::GL();
        GLint count = 0;
        gl->glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count && !renderable && gl->glGetStringi != nullptr; ++i) {
            const char* name = reinterpret_cast<const char*>(gl->glGetStringi(GL_EXTENSIONS, i));
            if (name == nullptr) continue;
            renderable = std::strcmp(name, "GL_EXT_color_buffer_half_float") == 0 ||
                         std::strcmp(name, "GL_EXT_color_buffer_float") == 0;
        }
    }
    mHalfFloatRenderable = renderable;
    return renderable;
}

void GLGlobalSettings::initDefaultGLSource() {
    if (!mGLVersion) mGLVersion = GLBase::GetOpenGLVersion();
    if (!mVertexArraySupported) {
        const int code = *mGLVersion;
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
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_DEPTH_TEST);
    mBlendEnabled = false;
    mDepthTestEnabled = false;
}

void GLGlobalSettings::updateAfterDraw(const TimeUnit&) {
    mTextureManager->update(false);
    if (mVertexArraySupported.value_or(false)) Driver::GL()->glBindVertexArray(0);
}

void GLGlobalSettings::enableBlend() {
    if (mBlendEnabled) return;
    Driver::GL()->glEnable(GL_BLEND);
    mBlendEnabled = true;
}

void GLGlobalSettings::disableBlend() {
    if (!mBlendEnabled) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glDisable(GL_BLEND);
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
    gl->glDepthFunc(GL_LEQUAL);
    mDepthTestEnabled = false;
}

}  // namespace Tolvane::Core
