/*
 * Two fragment shaders, each drawn as a single quad over an input texture, give styles whose
 * effect is easy to recognise in the output pixels. Static registrars make the styles known by
 * name before main runs. The shared base builds its shader at the first successful draw, keeps it
 * for later ones and drops it in unprepare.
 */
#include "TestLayerStyles.h"

#include "Render/GPU/GLQuad.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

namespace {

const char kVertex[] = R"(attribute vec2 position;
attribute vec2 inCoords;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = inCoords;
}
)";

const char kRedFragment[] = R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
void main() {
    gl_FragColor = vec4(1.0, 0.0, 0.0, texture2D(inputTexture, textureCoords).a);
}
)";

// Red and blue trade places, so (1, 0, 0, 1) becomes (0, 0, 1, 1). Order shows in the result: red
// then swap ends blue, swap then red ends red.
const char kSwapFragment[] = R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
void main() {
    gl_FragColor = texture2D(inputTexture, textureCoords).bgra;
}
)";

// Static registration from this file: the registry test finds these names only if it works
// across object files.
RenderLayerStyleRegistrar<RedTestStyle> RedTestStyleHelper(RedTestStyle::kName);
RenderLayerStyleRegistrar<SwapTestStyle> SwapTestStyleHelper(SwapTestStyle::kName);
RenderLayerStyleRegistrar<NoTestStyle> NoTestStyleHelper(NoTestStyle::kName);

}  // namespace

QuadTestStyle::QuadTestStyle(RenderAVLayer* layer, const char* name, unsigned order,
                             const char* fragment)
    : RenderLayerStyle(layer, name, order), mFragment(fragment) {}

// The compiled shader is not carried over; a copy builds its own when first drawn.
QuadTestStyle::QuadTestStyle(const QuadTestStyle& other)
    : RenderLayerStyle(other), mFragment(other.mFragment) {}

// Returns false before touching any state if the input, parent or settings are missing, so drawn
// counts completed draws only.
bool QuadTestStyle::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    // Overwritten on each draw, so both flags describe the latest one.
    sawLayerTexture = layerTexture() != nullptr;
    sawBackground = backgroundTexture() != nullptr;
    if (!mShader) {
        mShader = std::make_unique<GLShader>(kVertex, mFragment, false);
        mShader->addAttributeBinding("position", 0);
        mShader->addAttributeBinding("inCoords", 1);
    }
    settings->mFrameBufferManager->useCurrentDestination(true);
    mShader->useProgram();
    mShader->setUniformTexture("inputTexture", GL_TEXTURE_2D, input->id, 0);
    DrawGLQuad(*mShader, settings->mQuadBuffer);
    mShader->unuseProgram();
    ++drawn;
    return true;
}

// Clearing the pointer is what makes the next drawSelf compile again.
void QuadTestStyle::unprepare() {
    mShader.reset();
    RenderLayerStyle::unprepare();
}

RedTestStyle::RedTestStyle(RenderAVLayer* layer) : QuadTestStyle(layer, kName, 2, kRedFragment) {}

SwapTestStyle::SwapTestStyle(RenderAVLayer* layer)
    : QuadTestStyle(layer, kName, 8, kSwapFragment) {}

}  // namespace TolvaneTest
