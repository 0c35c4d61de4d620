/*
 * Multiplies a layer's alpha by a matte read from a file, using one shader program per matte type.
 * Setters only record the change and raise a flag; prepareForFrame then swaps the source or
 * program, so it has to run before drawSelf, which gives up without a shader. The matte source
 * lives in the render manager's registry, and the effect keeps a raw pointer together with its
 * key. Teardown checks that pair against the registry before touching the source.
 */
#include "Render/Tree/TrackMatteEffect.h"

#include "Render/Common/TemplatePathResolver.h"
#include "Render/Foundation/Unique.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLQuad.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"
#include "Render/Tree/Shaders/TrackMatteShaderSources.h"

namespace Tolvane::Core {

namespace {

// A namespace-scope object, so the effect is registered under its match name during static
// initialisation.
RenderEffectRegistrar<TrackMatteEffect> TrackMatteEffectHelper(TrackMatteEffect::kMatchName);

// The upper bound is exclusive: 3 is a matte type, while 4 (kMatteNone) and -1 are not.
bool isMatteType(int type) {
    return type >= TrackMatteEffect::kMatteLuma && type < TrackMatteEffect::kMatteNone;
}

// The tree of the layer the effect belongs to; null outside a tree.
RenderManager* managerOf(const RenderPass& pass) {
    RenderLayer* layer = RenderLayer::parentLayerOf(pass);
    return layer != nullptr ? layer->manager() : nullptr;
}

}  // namespace

// Registers all five programs, kMatteNone included. Without a shader manager at this point each
// call does nothing, and prepareForFrame registers the one it needs later.
TrackMatteEffect::TrackMatteEffect(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    for (int type = kMatteLuma; type <= kMatteNone; ++type) addShaderToManager(type);
}

// The source pointer, its key and the shader are left at their defaults. Sharing the source would
// let one effect remove it from the registry while the other still used it.
TrackMatteEffect::TrackMatteEffect(const TrackMatteEffect& other)
    : RenderEffect(other), mMatteFile(other.mMatteFile), mMatteType(other.mMatteType) {}

TrackMatteEffect::~TrackMatteEffect() {
    removeMatteSource();
    mShader.reset();
}

// Type 2 gives "ZE_TrackMatte_2"; types 4 and -1 both give plain "ZE_TrackMatte", so all unmatted
// types share one program.
std::string TrackMatteEffect::ShaderKey(int type) {
    // A type outside 0..3 (negative ones too) draws without a matte.
    return isMatteType(type) ? std::string(kMatchName) + "_" + std::to_string(type)
                             : std::string(kMatchName);
}

// The matte type is fixed when the shader is compiled, through a define placed ahead of the
// source. Type 7 is written as 4, in step with the key ShaderKey gives it.
std::string TrackMatteEffect::getFragmentFunction(int type) {
    return "#define MATTE_TYPE " +
           std::to_string(isMatteType(type) ? type : static_cast<int>(kMatteNone)) + "\n" +
           Render_Tree_Shaders_TrackMatteFragment_glsl;
}

void TrackMatteEffect::addShaderToManager(int type) {
    std::shared_ptr<GLShaderManager> shaders =
        mParent != nullptr ? mParent->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_Tree_Shaders_TrackMatteVertex_glsl;
    property.fragmentSource = getFragmentFunction(type);
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
    shaders->addShader(ShaderKey(type), property);
}

RenderAVLayer* TrackMatteEffect::parentAVLayer() const {
    return dynamic_cast<RenderAVLayer*>(mParent);
}

std::string TrackMatteEffect::resolvedMatteFile() const {
    RenderManager* root = managerOf(*this);
    Config* config = root != nullptr ? root->config() : nullptr;
    if (config == nullptr || config->folderPath().empty()) {
        ZELogWarn("Track matte %s: no template folder to find it in", mMatteFile.c_str());
        return std::string();
    }
    return config->resolver().resolve(mMatteFile);
}

void TrackMatteEffect::setMatteFile(const std::string& name) {
    // The same name is skipped only while a source exists. Without one, prepareForFrame tries to
    // make it on each frame anyway.
    if (mMatteSource != nullptr && name == mMatteFile) return;
    mMatteFile = name;
    mFileChanged = true;
}

void TrackMatteEffect::setMatteType(int type) {
    if (type == mMatteType) return;
    mMatteType = type;
    mShaderDirty = true;
}

// Clearing the flag before the early return loses nothing: the source stays null, so
// prepareForFrame calls this again on the next frame.
void TrackMatteEffect::makeMatteSource() {
    RenderManager* root = managerOf(*this);
    mFileChanged = false;
    if (root == nullptr || mMatteFile.empty()) return;
    // A refused name gives an empty path: the source reports the file missing.
    const std::string id = root->createAVFileSource(resolvedMatteFile(), Unique::GenerateID(), 0.0,
                                                    std::string(), true);
    mMatteSource = id.empty() ? nullptr : root->source(id);
    mMatteSourceKey = mMatteSource != nullptr ? id : std::string();
    if (mMatteSource != nullptr) {
        // Pairs with unuseThisSource in removeMatteSource, which must name the same layer.
        if (RenderAVLayer* layer = parentAVLayer()) mMatteSource->useThisSource(layer);
    }
}

// Compares the stored pointer with what the registry returns for the key and never dereferences
// it, so the check also works after the source has been deleted.
AVSource* TrackMatteEffect::liveMatteSource() const {
    if (mMatteSource == nullptr) return nullptr;
    RenderManager* root = managerOf(*this);
    return root != nullptr && root->source(mMatteSourceKey) == mMatteSource ? mMatteSource
                                                                            : nullptr;
}

// The layer is taken off the source before the source is removed, since it may not exist
// afterwards. The pointer and key are cleared even when the registry no longer holds the source,
// which makes a second call harmless.
void TrackMatteEffect::removeMatteSource() {
    if (AVSource* source = liveMatteSource()) {
        if (RenderAVLayer* layer = parentAVLayer()) source->unuseThisSource(layer);
        managerOf(*this)->removeSource(mMatteSourceKey, true);
    }
    mMatteSource = nullptr;
    mMatteSourceKey.clear();
}

void TrackMatteEffect::prepareForFrame(const TimeUnit& time) {
    if (mMatteSource == nullptr) {
        makeMatteSource();
    } else if (mFileChanged) {
        // The old source has to go first, because makeMatteSource overwrites the key needed to
        // remove it.
        removeMatteSource();
        makeMatteSource();
    }
    if (!mShader || mShaderDirty) {
        std::shared_ptr<GLShaderManager> shaders =
            mParent != nullptr ? mParent->shaderManager() : nullptr;
        mShader = shaders ? shaders->getShader(ShaderKey(mMatteType)) : nullptr;
        if (!mShader && shaders) {
            // Made before its layer was in a tree: the programs were not registered then.
            addShaderToManager(mMatteType);
            mShader = shaders->getShader(ShaderKey(mMatteType));
        }
        // Cleared even if no program was found; the null mShader alone makes the next frame try
        // again.
        mShaderDirty = false;
    }
    // The layer is the source's user: without an AV layer to show it for, nothing is loaded.
    RenderAVLayer* layer = parentAVLayer();
    if (mMatteSource != nullptr && layer != nullptr) mMatteSource->update(layer, time, true);
}

// Draws the input on texture unit 0 and the matte on unit 1 into the current destination. A
// missing matte does not fail the draw: the placeholder texture takes its place.
bool TrackMatteEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings || !mShader) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);
    GLShader& shader = *mShader;
    shader.useProgram();
    // Each texture has its own flip sign, as the input and the matte can be stored in different
    // vertical orientations.
    shader.setUniform1f("flip_t", input->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
    std::shared_ptr<GLTexture> matte =
        mMatteSource != nullptr && mMatteSource->isValid() ? mMatteSource->glTexture() : nullptr;
    if (matte && matte->id != 0) {
        shader.setUniform1f("flip_m", matte->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("matteTexture", GL_TEXTURE_2D, matte->id, 1);
    } else {
        shader.setUniform1f("flip_m", 1.0f);
        shader.setUniformTexture("matteTexture", GL_TEXTURE_2D, settings->mPlaceholderTexture.id,
                                 1);
    }
    DrawGLQuad(shader, settings->mQuadBuffer);
    shader.unuseProgram();
    OpenGLSuite* gl = Driver::GL();
    // Unit 1 is unbound before unit 0 so that unit 0 is left as the active one.
    gl->glActiveTexture(GL_TEXTURE1);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void TrackMatteEffect::generateSourceTime(const TimeUnit& time,
                                          std::map<std::string, std::vector<double>>& sourceTimes,
                                          std::set<std::string>&) {
    RenderAVLayer* layer = parentAVLayer();
    if (mMatteSource != nullptr && layer != nullptr && mMatteSource->isValid()) {
        mMatteSource->generateSourceTime(layer, time, sourceTimes);
    }
}

// Unloads the source but leaves it registered, with pointer and key kept, so the next
// prepareForFrame can update it again. The shader is dropped and fetched anew from the manager.
void TrackMatteEffect::unprepare() {
    mShader.reset();
    mShaderDirty = true;
    AVSource* source = liveMatteSource();
    if (source != nullptr && parentAVLayer() != nullptr) source->unload(parentAVLayer());
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
