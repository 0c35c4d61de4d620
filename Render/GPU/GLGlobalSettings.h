// The GL resources and switches shared by every layer, effect and pass of one render tree: the
// destination stack, the texture pool, the shader registry, the full-screen quad, one vertex
// array object, a 10 x 10 transparent texture (stands in where a source has no picture), a
// placeholder picture, the coverage canvas and the coverages kept for reuse, the cached GL version
// code and cached blend and depth-test switches. The tree's settings and audio belong to its
// render manager.
//
// The constructor makes no GL call: GL resources are created at the first commit or
// updateBeforeDraw on the drawing thread, whose context owns them. One frame is updateBeforeDraw,
// drawing, updateAfterDraw. No lock; used on the drawing thread of its tree. Every texture the
// pool handed out must be given back before this object is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/CoverageCache.h"
#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/PixelBox.h"
#include "Render/GPU/TextureBoxCopy.h"

namespace Tolvane::Core {

class GLGlobalSettings {
public:
    // The full-screen quad: four vertices of x, y, u, v (16 bytes each; position at byte 0,
    // texture coordinate at byte 8), drawn as a GL_TRIANGLE_FAN.
    static const float kQuadVertices[16];
    static constexpr int kQuadStride = 16;
    static constexpr int kTransparentTextureSize = 10;

    GLGlobalSettings();
    ~GLGlobalSettings();

    GLGlobalSettings(const GLGlobalSettings&) = delete;
    GLGlobalSettings& operator=(const GLGlobalSettings&) = delete;

    // Creates whatever GL resources are still missing; cheap to call every frame.
    void initDefaultGLSource();
    // initDefaultGLSource. Programs are not built here: each is built by its first useProgram,
    // so a tree compiles only the programs it draws with (most registered ones never are).
    void commit();
    // Binds the vertex array, turns blending and depth testing off.
    void updateBeforeDraw(const TimeUnit& time);
    // One ageing step of the texture pool; unbinds the vertex array.
    void updateAfterDraw(const TimeUnit& time);

    // These skip the GL call when the cached switch already has the wanted value.
    void enableBlend();
    // Also resets the blend equation to add and the function to source-over.
    void disableBlend();
    void enableDepthTest();
    // Also resets the depth function to GL_LEQUAL.
    void disableDepthTest();

    // Copies the pixels of box from source to the same place in target by a draw (see
    // TextureBoxCopy); false, with a log line, when it could not.
    bool copyBox(const GLTexture& source, const GLTexture& target, const PixelBox& box);
    // A picture of source's size and format from the pool holding source's pixels of box (the
    // rest as the pool left it); null, with a log line, when the copy failed.
    std::shared_ptr<GLTexture> copyOfBox(const GLTexture& source, const PixelBox& box);

    // The picture of coverage shapes are drawn through without meshing them (CoverageCanvas).
    CoverageCanvas& coverageCanvas() { return mCoverageCanvas; }
    // The coverages kept for reuse by the shapes of the tree (CoverageCache).
    CoverageCache& coverageCache() { return mCoverageCache; }
    // Blending by maximum (GL_MAX): OpenGL ES 3, desktop GL, or GL_EXT_blend_minmax. Asked once
    // per tree.
    bool maxBlend();

    bool vertexArraySupported() const { return mVertexArraySupported.value_or(false); }
    // Whether half-float (RGBA16F) textures can be drawn into: OpenGL ES 3 with
    // GL_EXT_color_buffer_half_float or GL_EXT_color_buffer_float, or desktop GL 3.0 and later.
    // OpenGL ES 2 answers false. Asked of GL once per tree, on the drawing thread.
    bool halfFloatRenderable();
    // Fragment stages may read the pixel they write (GL_EXT_shader_framebuffer_fetch, coherent):
    // asked once per context.
    bool framebufferFetch();
    // Depth storage of 24 bits without stencil (GL_DEPTH_COMPONENT24): OpenGL ES 3, desktop GL,
    // or OpenGL ES 2 with GL_OES_depth24. Asked once per tree.
    bool depth24Storage();
    int glVersion() const { return mGLVersion.value_or(0); }

    std::shared_ptr<GLFrameBufferManager> mFrameBufferManager;
    std::shared_ptr<GLTextureManager> mTextureManager;
    std::shared_ptr<GLShaderManager> mShaderManager;
    GLTexture mPlaceholderTexture;
    GLTexture mTransparentTexture;
    GLuint mQuadBuffer = 0;
    GLuint mVertexArray = 0;
    bool mBlendEnabled = false;
    bool mDepthTestEnabled = false;
    bool mPlaceholderFailed = false;
    std::optional<bool> mVertexArraySupported;
    std::optional<int32_t> mGLVersion;
    std::optional<bool> mHalfFloatRenderable;
    std::optional<bool> mFramebufferFetch;
    std::optional<bool> mDepth24Storage;
    std::optional<bool> mMaxBlend;

private:
    TextureBoxCopy mBoxCopy;
    CoverageCanvas mCoverageCanvas;
    CoverageCache mCoverageCache;

    // The context's version code (GLBase::GetOpenGLVersion), asked once and kept in mGLVersion.
    int versionCode();
    // The context names the extension (GL_NUM_EXTENSIONS names on OpenGL ES 3, the one string
    // otherwise).
    bool hasExtension(const char* name);
};

}  // namespace Tolvane::Core
