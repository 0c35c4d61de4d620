/*
 * Draws the input texture over the whole destination with one of four fixed quads, so the turn
 * lies in the texture coordinates and the shader only copies. The constructor settles the type and
 * size and registers the shader under the pass name; the vertex buffer and the shader handle are
 * obtained when first needed. Both are kept from frame to frame until unprepare() drops them,
 * after which the next draw obtains them again.
 */
#include "Render/GPU/RotateRenderPass.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {

// Four vertices x, y, u, v drawn as a triangle strip; the positions are the same for every
// type and the texture coordinates turn the picture.
const float kRotationVertices[4][16] = {
    {1, 1, 1, 1, 1, -1, 1, 0, -1, 1, 0, 1, -1, -1, 0, 0},
    {1, 1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, -1, -1, 1, 0},
    {1, 1, 0, 0, 1, -1, 0, 1, -1, 1, 1, 0, -1, -1, 1, 1},
    {1, 1, 1, 0, 1, -1, 0, 0, -1, 1, 1, 1, -1, -1, 0, 1},
};

bool turnsSideways(RotationType type) {
    return type == kRotationQuarter || type == kRotationThreeQuarter;
}

}  // namespace

RotationType RotateRenderPass::RotationTypeFromAngle(int angle) {
    // The remainder of a negative angle is negative in C++, so a full turn is added before the
    // second remainder: -90 becomes 270, which gives three quarters.
    const int d = ((angle % 360) + 360) % 360;
    if (d < 46 || d > 315) return kRotationNone;
    if (d <= 135) return kRotationQuarter;
    if (d <= 225) return kRotationHalf;
    return kRotationThreeQuarter;
}

// A 1920 x 1080 picture turned by a quarter makes a pass of 1080 x 1920. The swap reads the
// parameter, as the member is not yet set while the base is being constructed.
RotateRenderPass::RotateRenderPass(RenderPassOwner* layer, int width, int height, RotationType type)
    : RenderPass(layer, kPassName, turnsSideways(type) ? height : width,
                 turnsSideways(type) ? width : height),
      mRotationType(type) {
    registerShader();
}

RotateRenderPass::RotateRenderPass(RenderPassOwner* layer, int width, int height, int angle)
    : RotateRenderPass(layer, width, height, RotationTypeFromAngle(angle)) {}

RotateRenderPass::~RotateRenderPass() {
    if (mVertexBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
}

void RotateRenderPass::registerShader() {
    std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_FlipVertexLowp_glsl;
    property.fragmentSource = Render_GPU_Shaders_CopyFragment_glsl;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
    shaders->addShader(kPassName, property);
}

void RotateRenderPass::prepareForFrame(const TimeUnit&) {
    if (mVertexBuffer != 0) return;
    // A type outside the table's four rows falls back to row 0, the unturned picture, instead of
    // reading past the array.
    const int type = mRotationType >= 0 && mRotationType <= 3 ? mRotationType : 0;
    mVertexBuffer = MakeGLQuadBuffer(kRotationVertices[type]);
}

bool RotateRenderPass::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mParent == nullptr) return false;
    // Covers callers that reach drawSelf without going through draw().
    if (mVertexBuffer == 0) prepareForFrame(time);
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);
    if (!mShader) mShader = settings->mShaderManager->getShader(kPassName);
    if (!mShader) return false;
    GLShader& shader = *mShader;
    shader.useProgram();
    // The sign tells the vertex shader whether the input is stored upside down, so the four quads
    // need no mirrored twins.
    shader.setUniform1f("flip", input->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
    DrawGLQuad(shader, mVertexBuffer, GL_TRIANGLE_STRIP);
    shader.unuseProgram();
    OpenGLSuite* gl = Driver::GL();
    // Leaves unit 0 active with no texture bound, so later code does not sample the input by
    // accident.
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void RotateRenderPass::unprepare() {
    mShader.reset();
    if (mVertexBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
        // Zero marks the buffer as gone: prepareForFrame then makes a new one, and the destructor
        // does not delete the name twice.
        mVertexBuffer = 0;
    }
}

}  // namespace Tolvane::Core
