/*
 * Draws one textured quad from a four-corner vertex buffer, with corners worked out on the CPU as
 * fractions of the view. The constructor only registers the program's sources; prepare() fetches
 * the program, makes the buffer and refills it after a change. draw() calls prepare() itself, so a
 * caller need only set the view size and rectangle beforehand. unprepare() drops both, and the
 * next draw builds them again.
 */
#include "Render/GPU/LocalBlendPass.h"

#include <cstdint>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

LocalBlendPass::LocalBlendPass(RenderPassOwner* layer) : mLayer(layer) {
    std::shared_ptr<GLShaderManager> shaders = layer ? layer->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_LocalBlendVertex_glsl;
    property.fragmentSource = Render_GPU_Shaders_LocalBlendFragment_glsl;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}};
    shaders->addShader(kShaderKey, property);
}

// The buffer name stays behind because both destructors would otherwise delete the same buffer;
// mDirty starts true, so the copy's first prepare() fills one of its own.
LocalBlendPass::LocalBlendPass(const LocalBlendPass& other)
    : mLayer(other.mLayer), mViewSize(other.mViewSize), mRect(other.mRect) {}

LocalBlendPass::~LocalBlendPass() { unprepare(); }

void LocalBlendPass::setViewSize(int width, int height) {
    if (mViewSize.x == width && mViewSize.y == height) return;
    mViewSize.set(width, height);
    mDirty = true;
}

void LocalBlendPass::setRect(const RectT<float>& rect) {
    if (mRect.x == rect.x && mRect.y == rect.y && mRect.width == rect.width &&
        mRect.height == rect.height) {
        return;
    }
    mRect = rect;
    mDirty = true;
}

void LocalBlendPass::prepare() {
    OpenGLSuite* gl = Driver::GL();
    if (!mShader && mLayer != nullptr) {
        std::shared_ptr<GLShaderManager> shaders = mLayer->shaderManager();
        if (shaders) mShader = shaders->getShader(kShaderKey);
    }
    if (mVertexBuffer == 0) gl->glGenBuffers(1, &mVertexBuffer);
    if (!mDirty) return;
    const float viewWidth = static_cast<float>(mViewSize.x);
    const float viewHeight = static_cast<float>(mViewSize.y);
    // The view size divides here, so it must be non-zero by now. A rectangle at (50, 20) of 100x40
    // in a 200x100 view gives left 0.25, right 0.75, top 0.2 and bottom 0.6.
    const float left = mRect.x / viewWidth;
    const float right = (mRect.x + mRect.width) / viewWidth;
    const float top = mRect.y / viewHeight;
    const float bottom = (mRect.y + mRect.height) / viewHeight;
    // The corners go round the outline, as the triangle fan needs; swapping two neighbours would
    // make its triangles overlap and leave a gap.
    const float corners[8] = {right, top, right, bottom, left, bottom, left, top};
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    mDirty = false;
}

void LocalBlendPass::draw(const std::shared_ptr<GLTexture>& texture) {
    if (!texture) return;
    prepare();
    // A program not found leaves mShader null, so the next draw asks for it again.
    if (!mShader) return;
    OpenGLSuite* gl = Driver::GL();
    GLShader& shader = *mShader;
    shader.useProgram();
    shader.setUniform1f("flip", texture->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, texture->id, 0);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    // With a buffer bound, the pointer is a byte offset into it: zero is the first corner.
    shader.setAttribute2fv(0, reinterpret_cast<const void*>(uintptr_t{0}), 8);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    shader.disableVertexAttributeArray(0);
    shader.unuseProgram();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void LocalBlendPass::unprepare() {
    mShader.reset();
    if (mVertexBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
        mVertexBuffer = 0;
    }
    // The next prepare() generates a new, empty buffer, which must be filled even if size and
    // rectangle stay the same.
    mDirty = true;
}

}  // namespace Tolvane::Core
