/*
 * Supplies small effects and layer styles for import and render tests, and registers them under
 * match names so that templates can ask for them. Each registration pairs a function that creates
 * an object for a layer with one that copies an existing object and attaches it to another layer.
 * The constructors add the keyframe streams that loaders fill, and tests or drawing code find them
 * again by name. Drawing builds the shader on first use, so it needs a current GL context, while
 * creating an object and reading its streams does not depend on a shader.
 */
#include "ZE1TestDoubles.h"

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/GPU/GLQuad.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

namespace {

// Positions go through unchanged as clip coordinates, so the quad has to span -1 to 1 to cover the
// target. Both fragment shaders declare the same varying, and the names must stay equal for the
// programs to link.
const char kVertex[] = R"(attribute vec2 position;
attribute vec2 inCoords;
varying vec2 textureCoords;
void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = inCoords;
}
)";

// The input is not sampled, so every pixel of the target turns green, and the green area shows how
// large a target the effect was given.
const char kFillFragment[] = R"(varying vec2 textureCoords;
void main() {
    gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);
}
)";

// The overlay colour is multiplied by the input's alpha so that the result stays premultiplied and
// transparent pixels stay empty. The uniform's alpha is the opacity: blue at 0.5 over opaque red
// gives mix(1, 0, 0.5) = 0.5 red and 0.5 blue, with alpha still 1.
const char kOverlayFragment[] = R"(varying vec2 textureCoords;
uniform sampler2D inputTexture;
uniform vec4 colour;
void main() {
    vec4 c = texture2D(inputTexture, textureCoords);
    gl_FragColor = vec4(mix(c.rgb, colour.rgb * c.a, colour.a), c.a);
}
)";

// The attribute names must match those in kVertex, which both shaders share, so that positions
// arrive in slot 0 and texture coordinates in slot 1.
std::unique_ptr<GLShader> makeShader(const char* fragment) {
    auto shader = std::make_unique<GLShader>(kVertex, fragment, false);
    shader->addAttributeBinding("position", 0);
    shader->addAttributeBinding("inCoords", 1);
    return shader;
}

// With the name as a template argument, each name gets its own plain function, which can be
// registered as a function pointer although it captures nothing.
template <const char* kName>
RenderEffect* createParameterEffect(RenderLayer* layer) {
    return new ParameterTestEffect(layer, kName);
}
// The cast is unchecked, so this may only be registered beside a creator that makes a
// ParameterTestEffect. The parent is set after copying so that the copy belongs to the layer it
// was cloned for.
RenderEffect* cloneParameterEffect(RenderEffect* effect, RenderLayer* layer) {
    auto* copy = new ParameterTestEffect(*static_cast<ParameterTestEffect*>(effect));
    copy->setParent(layer);
    return copy;
}
RenderEffect* createFill(RenderLayer* layer) { return new FillTestEffect(layer); }
RenderEffect* cloneFill(RenderEffect* effect, RenderLayer* layer) {
    auto* copy = new FillTestEffect(*static_cast<FillTestEffect*>(effect));
    copy->setParent(layer);
    return copy;
}

// A shadow is there to have its streams filled and read. Its draw returns false, because drawSelf
// looks for the solidFill streams and this style has none.
RenderLayerStyle* createShadow(RenderAVLayer* layer) {
    return new ParameterTestStyle(layer, "dropShadow/enabled", 1,
                                  {{"dropShadow/mode2", PropertyValue::kNumber},
                                   {"dropShadow/color", PropertyValue::kColor},
                                   {"dropShadow/opacity", PropertyValue::kNumber},
                                   {"dropShadow/localLightingAngle", PropertyValue::kNumber},
                                   {"dropShadow/distance", PropertyValue::kNumber},
                                   {"dropShadow/blur", PropertyValue::kNumber}});
}
// One clone function serves both registered styles, since both are ParameterTestStyle objects that
// differ only in the name, order and streams they were built with.
RenderLayerStyle* cloneStyle(RenderLayerStyle* style, RenderAVLayer* layer) {
    auto* copy = new ParameterTestStyle(*static_cast<ParameterTestStyle*>(style));
    copy->setParent(layer);
    return copy;
}

// A named array is needed here, because a string literal cannot be a template argument.
char kParameters[] = "TL_Test_Parameters";

// Static registration: the names exist for every test of the program.
const bool kRegistered = [] {
    RenderEffectManager::registerEffect(kParameters, &createParameterEffect<kParameters>,
                                        &cloneParameterEffect);
    RenderEffectManager::registerEffect(FillTestEffect::kMatchName, &createFill, &cloneFill);
    ParameterTestStyle::registerStyles();
    return true;
}();

}  // namespace

ParameterTestEffect::ParameterTestEffect(RenderLayer* layer, const std::string& matchName)
    : RenderEffect(layer, matchName) {
    NamedGroupStream& group = *streamGroup();
    // Streams are found by match name and not by position, so the numbering may jump from -0003 to
    // -0012. There is one stream for each kind of value: number, colour, point and layer id.
    group.addKeyframeStream(matchName + "-0001", "Gamma Value", PropertyValue::kNumber);
    group.addKeyframeStream(matchName + "-0002", "Tint", PropertyValue::kColor);
    group.addKeyframeStream(matchName + "-0003", "Centre", PropertyValue::kSpatial2D);
    group.addKeyframeStream(matchName + "-0012", "Layer", PropertyValue::kLayerId);
}

// The suffix includes its hyphen, as in "-0001", and is appended to the effect's own match name.
std::shared_ptr<KeyframeStream> ParameterTestEffect::stream(const std::string& suffix) const {
    return streamGroup()->getKeyframeStreamByMatchName(matchName() + suffix);
}

FillTestEffect::FillTestEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {}

bool FillTestEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    // Returning false before any GL call leaves the current target untouched when there is nothing
    // to draw with.
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (!mShader) mShader = makeShader(kFillFragment);
    // The destination is selected before the quad is drawn, so that the green lands in it.
    settings->mFrameBufferManager->useCurrentDestination(true);
    mShader->useProgram();
    DrawGLQuad(*mShader, settings->mQuadBuffer);
    mShader->unuseProgram();
    return true;
}

ParameterTestStyle::ParameterTestStyle(RenderAVLayer* layer, const std::string& name,
                                       uint32_t order,
                                       const std::vector<std::pair<std::string, int>>& streams)
    : RenderLayerStyle(layer, name, order) {
    // The key serves as both match name and display name.
    for (const auto& s : streams) streamGroup()->addKeyframeStream(s.first, s.first, s.second);
}

std::shared_ptr<KeyframeStream> ParameterTestStyle::stream(const std::string& key) const {
    return streamGroup()->getKeyframeStreamByMatchName(key);
}

void ParameterTestStyle::registerStyles() {
    RenderLayerStyleManager::registerLayerStyle("solidFill/enabled",
                                                &ParameterTestStyle::createOverlay, &cloneStyle);
    RenderLayerStyleManager::registerLayerStyle("dropShadow/enabled", &createShadow, &cloneStyle);
}

RenderLayerStyle* ParameterTestStyle::createOverlay(RenderAVLayer* layer) {
    // The last two names must equal the ones drawSelf looks up, or the overlay would not draw. The
    // mode can be loaded but has no influence on the drawing.
    return new ParameterTestStyle(layer, "solidFill/enabled", 4,
                                  {{"solidFill/mode2", PropertyValue::kNumber},
                                   {"solidFill/color", PropertyValue::kColor},
                                   {"solidFill/opacity", PropertyValue::kNumber}});
}

bool ParameterTestStyle::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    std::shared_ptr<KeyframeStream> colourStream = stream("solidFill/color");
    std::shared_ptr<KeyframeStream> opacityStream = stream("solidFill/opacity");
    if (!input || mParent == nullptr || !colourStream || !opacityStream) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    ColorT<float> colour;
    // Opacity starts at 0, so if no value is loaded the mix returns the input unchanged.
    float opacity = 0.0f;
    KeyframeStream::LoadValueForTime(colourStream, time.millSeconds(), colour);
    KeyframeStream::LoadValueForTime(opacityStream, time.millSeconds(), opacity, true);
    if (!mShader) mShader = makeShader(kOverlayFragment);
    settings->mFrameBufferManager->useCurrentDestination(true);
    mShader->useProgram();
    mShader->setUniformTexture("inputTexture", GL_TEXTURE_2D, input->id, 0);
    // The opacity takes the fourth component, so an alpha stored in the colour itself has no
    // effect.
    mShader->setUniform4f("colour", colour.r, colour.g, colour.b, opacity);
    DrawGLQuad(*mShader, settings->mQuadBuffer);
    mShader->unuseProgram();
    return true;
}

void ParameterTestStyle::unprepare() {
    // Dropping the shader is enough to start again, because the next drawSelf finds it missing and
    // builds a new one.
    mShader.reset();
    RenderLayerStyle::unprepare();
}

}  // namespace TolvaneTest
