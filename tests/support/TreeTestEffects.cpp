/*
 * Implements effects that draw their input as one textured quad, differing in fragment stage, quad
 * size and parameters. For each frame prepareForFrame() settles the parameters or the quad scale,
 * and drawSelf() then uses them. The shader is built at the first draw and kept until unprepare()
 * drops it. Public counters record the calls for tests to check.
 */
#include "support/TreeTestEffects.h"

#include "Render/GPU/GLQuad.h"
#include "Render/Tree/Layers/RenderLayer.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

namespace {

// Only the position is scaled, not the texture coordinates, so a smaller quad still shows the
// whole input: a scale of 0.5 maps -1..1 to -0.5..0.5.
const char kVertex[] = R"(attribute vec2 position;
attribute vec2 inCoords;
uniform vec4 quad;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(position * quad.xy + quad.zw, 0.0, 1.0);
    textureCoords = inCoords;
}
)";

const char kInvertFragment[] = R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
void main() {
    vec4 c = texture2D(inputTexture, textureCoords);
    gl_FragColor = vec4(1.0 - c.rgb, c.a);
}
)";

const char kCopyFragment[] = R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
void main() {
    gl_FragColor = texture2D(inputTexture, textureCoords);
}
)";

}  // namespace

QuadTestEffect::QuadTestEffect(RenderLayer* layer, const std::string& matchName,
                               const char* fragmentSource)
    : RenderEffect(layer, matchName), mFragmentSource(fragmentSource) {}

// The copy starts with zero counters, a full-target quad and no shader, so it builds its own
// program at its first draw.
QuadTestEffect::QuadTestEffect(const QuadTestEffect& other)
    : RenderEffect(other), mFragmentSource(other.mFragmentSource) {}

void QuadTestEffect::prepareForFrame(const TimeUnit&) { ++prepared; }

bool QuadTestEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    // Without an input, a parent layer or its GL settings the draw answers false and leaves the
    // drawn counter alone.
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (!mShader) {
        mShader = std::make_unique<GLShader>(kVertex, mFragmentSource, false);
        mShader->addAttributeBinding("position", 0);
        mShader->addAttributeBinding("inCoords", 1);
    }
    settings->mFrameBufferManager->useCurrentDestination(true);
    mShader->useProgram();
    mShader->setUniform4f("quad", mQuad[0], mQuad[1], mQuad[2], mQuad[3]);
    mShader->setUniformTexture("inputTexture", GL_TEXTURE_2D, input->id, 0);
    DrawGLQuad(*mShader, settings->mQuadBuffer);
    mShader->unuseProgram();
    ++drawn;
    return true;
}

// Both constructors add one and the destructor takes one away, so copies count as live objects
// too.
int InvertTestEffect::sLive = 0;

const ParameterTable<InvertTestEffect>& InvertTestEffect::Parameters() {
    using Row = ParameterTable<InvertTestEffect>::Row;
    // One table, built at the first call, serves all instances; its row ties parameter 1 to
    // mAmount.
    static const ParameterTable<InvertTestEffect> table({
        Row::Number(1, "Amount", &InvertTestEffect::mAmount, 1.0),
    });
    return table;
}

InvertTestEffect::InvertTestEffect(RenderLayer* layer)
    : QuadTestEffect(layer, kMatchName, kInvertFragment) {
    Parameters().create(*mStreamGroup, mParameters);
    ++sLive;
}

InvertTestEffect::InvertTestEffect(const InvertTestEffect& other)
    : QuadTestEffect(other), mAmount(other.mAmount) {
    ++sLive;
}

void InvertTestEffect::prepareForFrame(const TimeUnit& time) {
    QuadTestEffect::prepareForFrame(time);
    // Loads the values for this frame's time into mAmount. The fragment stage has no uniform for
    // it, so the amount shows only through amount().
    Parameters().load(mParameters, time.millSeconds(), *this);
}

InvertTestEffect::~InvertTestEffect() { --sLive; }

GrowTestEffect::GrowTestEffect(RenderLayer* layer)
    : QuadTestEffect(layer, kMatchName, kCopyFragment) {}

bool GrowTestEffect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit&) {
    // Answering false here leaves the size data untouched.
    if (mParent != nullptr && (mParent->isCollapse() || mParent->isAdjustmentLayer())) return false;
    // An input of 100 x 60 becomes 120 x 80, and the offset moves by 10 on both axes. The offset
    // is added to, which keeps what was there before.
    data.size = data.inputSize + 2 * kPadding;
    data.offset.x += kPadding;
    data.offset.y += kPadding;
    data.stepOffset = Vec2T<float>(kPadding, kPadding);
    return true;
}

void GrowTestEffect::prepareForFrame(const TimeUnit& time) {
    QuadTestEffect::prepareForFrame(time);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return;
    LayerSizeExtendData& data = layer->layerSizeExtendData();
    willExtendLayerSize(data, time);
    // The input fills the middle of the grown picture.
    mQuad[0] = static_cast<float>(data.inputSize.x) / static_cast<float>(data.size.x);
    mQuad[1] = static_cast<float>(data.inputSize.y) / static_cast<float>(data.size.y);
}

ES3TestEffect::ES3TestEffect(RenderLayer* layer)
    : QuadTestEffect(layer, kMatchName, kInvertFragment) {}

}  // namespace TolvaneTest
