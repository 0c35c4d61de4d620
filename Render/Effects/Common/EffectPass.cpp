/*
 * Runs one draw of a program into the current destination. A description (key and sources) is
 * registered with the owner's shader manager, and bindProgram fetches the program by key, builds
 * it and sets up the quad; alternatively the effect supplies a program of its own. State set by
 * begin, such as blending and the bound buffer, lasts until draw undoes it, so each draw needs its
 * own successful begin.
 */
#include "Render/Effects/Common/EffectPass.h"

#include <utility>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/Log/corelog/ZELog.h"

extern const char Render_Effects_Common_EffectVertexA_glsl[];
extern const char Render_Effects_Common_EffectVertexB_glsl[];

namespace Tolvane::Core {

namespace {

// Attribute locations of the tree's quad: position at byte 0, texture coordinate at byte 8.
constexpr int kPositionLocation = 0;
// Both locations are used twice, for the bindings in registerProgram and for the quad in
// bindProgram, and have to agree there.
constexpr int kCoordsLocation = 1;

const char* coordsAttribute(EffectPassNaming naming) {
    return naming == EffectPassNaming::kB ? "input_uv" : "inCoords";
}

}  // namespace

const char* EffectPass::StandardVertex(EffectPassNaming naming) {
    return naming == EffectPassNaming::kB ? Render_Effects_Common_EffectVertexB_glsl
                                          : Render_Effects_Common_EffectVertexA_glsl;
}

// The key holds the full text, not a hash, so programs with different sources do not collide
// through hashing. The 2 in the reserve is for the two line breaks.
std::string EffectPass::GeneratedKey(const std::string& prefix, const std::string& vertexSource,
                                     const std::string& fragmentSource) {
    std::string key;
    key.reserve(prefix.size() + vertexSource.size() + fragmentSource.size() + 2);
    key += prefix;
    key += '\n';
    key += vertexSource;
    key += '\n';
    key += fragmentSource;
    return key;
}

EffectPass::EffectPass(std::string key, std::string fragmentSource, EffectPassNaming naming,
                       std::string vertexSource, bool useGLSL3)
    : mKey(std::move(key)),
      mVertexSource(vertexSource.empty() ? StandardVertex(naming) : std::move(vertexSource)),
      mFragmentSource(std::move(fragmentSource)),
      mUseGLSL3(useGLSL3),
      mNaming(naming) {}

// mOwned is copied but the program is not: the copy of a pass with its own program answers null
// from begin until setOwnedProgram is called on it.
EffectPass::EffectPass(const EffectPass& other)
    : mKey(other.mKey),
      mVertexSource(other.mVertexSource),
      mFragmentSource(other.mFragmentSource),
      mUseGLSL3(other.mUseGLSL3),
      mNaming(other.mNaming),
      mOwned(other.mOwned) {}

EffectPass& EffectPass::operator=(const EffectPass& other) {
    // Without this check, assigning a pass to itself would drop its cached program.
    if (this == &other) return *this;
    mKey = other.mKey;
    mVertexSource = other.mVertexSource;
    mFragmentSource = other.mFragmentSource;
    mUseGLSL3 = other.mUseGLSL3;
    mNaming = other.mNaming;
    mOwned = other.mOwned;
    mShader.reset();
    mSettings.reset();
    mBlending = false;
    mFailedKey.clear();
    return *this;
}

void EffectPass::registerProgram(const RenderPassOwner* owner) const {
    if (owner == nullptr || mKey.empty()) return;
    std::shared_ptr<GLShaderManager> shaders = owner->shaderManager();
    if (!shaders) return;
    GLShaderProperty property;
    property.useGLSL3 = mUseGLSL3;
    property.vertexSource = mVertexSource;
    property.fragmentSource = mFragmentSource;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", kPositionLocation},
                                  {coordsAttribute(mNaming), kCoordsLocation}};
    // As the first registration of a key stays, changed sources need a changed key to take effect.
    shaders->addShader(mKey, property);
}

void EffectPass::setProgram(const RenderPassOwner* owner, std::string key,
                            std::string fragmentSource, std::string vertexSource, bool useGLSL3) {
    // Compared before mKey is overwritten. A program of the effect's own is dropped even if its
    // name equals the new key, since it did not come from the manager.
    if (key != mKey || mOwned) mShader.reset();
    mOwned = false;
    mKey = std::move(key);
    mFragmentSource = std::move(fragmentSource);
    mVertexSource = vertexSource.empty() ? StandardVertex(mNaming) : std::move(vertexSource);
    mUseGLSL3 = useGLSL3;
    if (owner != nullptr) registerProgram(owner);
}

void EffectPass::setOwnedProgram(std::shared_ptr<GLShader> program, const std::string& name) {
    // Set before the early return, because the same program under the same name may have been
    // fetched by key until now.
    mOwned = true;
    if (program == mShader && name == mKey) return;
    mShader = std::move(program);
    mKey = name;
}

GLShader* EffectPass::bindProgram(const RenderPassOwner* owner, bool clear, bool blend) {
    if (owner == nullptr) return nullptr;
    std::shared_ptr<GLGlobalSettings> settings = owner->glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = owner->frameBufferManager();
    std::shared_ptr<GLShaderManager> shaders = owner->shaderManager();
    if (!settings || !destinations || !shaders) return nullptr;
    // For a program of the effect's own, mKey is only a label, so it must not be looked up in the
    // manager.
    if (!mShader && mOwned) return nullptr;
    if (!mShader) {
        mShader = shaders->getShader(mKey);
        if (!mShader) {
            // A clone drawn in a tree where no instance of its effect was made.
            registerProgram(owner);
            mShader = shaders->getShader(mKey);
        }
        if (!mShader) return nullptr;
    }
    mShader->buildShader();
    // Checked before the destination is touched, so a failed build leaves the destination
    // uncleared and the array buffer unbound.
    if (!mShader->linked()) {
        if (mFailedKey != mKey) {
            // Cut to 64 characters because a generated key contains whole shader sources.
            ZELogError("Effect program '%.64s' does not build; the effect is skipped",
                       mKey.c_str());
            mFailedKey = mKey;
        }
        return nullptr;
    }
    destinations->useCurrentDestination(clear);
    mShader->useProgram();
    OpenGLSuite* gl = Driver::GL();
    // The buffer must be bound before the attributes are set, as their pointers are byte offsets
    // into it: 0 for the position and 8, after two floats of 4 bytes, for the texture coordinate.
    gl->glBindBuffer(GL_ARRAY_BUFFER, settings->mQuadBuffer);
    const char* base = nullptr;
    mShader->setAttribute2fv(kPositionLocation, base, GLGlobalSettings::kQuadStride);
    mShader->setAttribute2fv(kCoordsLocation, base + 8, GLGlobalSettings::kQuadStride);
    mBlending = blend;
    if (blend) settings->enableBlend();
    // Kept so that draw can switch blending off through the same settings object.
    mSettings = std::move(settings);
    return mShader.get();
}

GLShader* EffectPass::begin(const RenderPassOwner* owner, const GLTexture& input, bool clear,
                            bool blend, const char* sampler) {
    GLShader* shader = bindProgram(owner, clear, blend);
    if (shader == nullptr) return nullptr;
    shader->setUniform1f("flip", input.upsideDown ? -1.0f : 1.0f);
    // Takes unit 0, which is why further textures start at unit 1.
    shader->setUniformTexture(sampler, GL_TEXTURE_2D, input.id, 0);
    return shader;
}

GLShader* EffectPass::beginWithoutInput(const RenderPassOwner* owner, bool clear, bool blend) {
    GLShader* shader = bindProgram(owner, clear, blend);
    if (shader != nullptr) shader->setUniform1f("flip", 1.0f);
    return shader;
}

// Belongs between begin and draw, while the program is in use; without a program it does nothing.
void EffectPass::bindTexture(const char* sampler, GLuint texture, int unit) {
    if (mShader) mShader->setUniformTexture(sampler, GL_TEXTURE_2D, texture, unit);
}

void EffectPass::draw() { draw(GL_TRIANGLE_FAN, 4); }

void EffectPass::draw(GLenum mode, int count) {
    // Covers only a pass without a program. One that failed to link is still held in mShader, so
    // callers must stop when begin answers null.
    if (!mShader) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glDrawArrays(mode, 0, count);
    mShader->disableVertexAttributeArray(kPositionLocation);
    mShader->disableVertexAttributeArray(kCoordsLocation);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Undone only if this pass enabled it, so the next pass starts with blending off.
    if (mBlending && mSettings) mSettings->disableBlend();
    mBlending = false;
    mSettings.reset();
}

// The key and the sources stay, which lets bindProgram fetch or register a keyed program again.
void EffectPass::release() {
    mShader.reset();
    mSettings.reset();
}

}  // namespace Tolvane::Core
