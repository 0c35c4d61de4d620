/*
 * Settles, per owner, whether a blur reads a premultiplied copy or the input itself, and holds
 * that choice in a Source for one draw. Both read() and the caller of ProgramHead() must go by the
 * same InShader answer, or the program would not suit the picture. A Source that holds the input
 * changes the filters of that shared texture from its construction to its destruction.
 */
#include "Render/Effects/Common/PremultipliedInput.h"

#include <utility>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/RenderPassOwner.h"

extern const char Render_Effects_Common_PremultipliedFetch_glsl[];

namespace Tolvane::Core {

PremultipliedInput::Source::Source(std::shared_ptr<GLTexture> texture, bool inShader)
    : mTexture(std::move(texture)), mInShader(inShader) {
    // Empty sources and sources holding a copy leave the GL alone here and in the destructor.
    if (!mTexture || !mInShader) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture->id);
    // Filters are state of the texture, which others may sample too, so the old ones are read
    // before being overwritten.
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &mMinFilter);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mMagFilter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unit 0 is left active with nothing bound, so the Source must exist before the input is bound
    // for the draw.
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

PremultipliedInput::Source::Source(Source&& other) noexcept
    : mTexture(std::move(other.mTexture)),
      mInShader(other.mInShader),
      mMinFilter(other.mMinFilter),
      mMagFilter(other.mMagFilter) {
    // mInShader was copied, so the null texture is what stops the moved-from destructor from
    // restoring the filters early.
    other.mTexture.reset();
}

PremultipliedInput::Source::~Source() {
    if (!mTexture || !mInShader) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture->id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mMinFilter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mMagFilter);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void PremultipliedInput::Source::setUniforms(GLShader& shader) const {
    if (!mTexture || !mInShader) return;
    shader.setUniform2f("fetchSize", static_cast<float>(mTexture->width),
                        static_cast<float>(mTexture->height));
}

bool PremultipliedInput::InShader(const RenderPassOwner* owner) {
    return owner != nullptr && EffectPreciseFormat(owner) != ColorFormatRGBA16F;
}

std::string PremultipliedInput::ProgramHead(bool inShader) {
    // A define reaches only the text after it, so it has to precede the fetch.
    std::string head = inShader ? "#define PREMULTIPLY_IN_SHADER\n" : "";
    head += Render_Effects_Common_PremultipliedFetch_glsl;
    return head;
}

PremultipliedInput::Source PremultipliedInput::read(RenderPassOwner* owner,
                                                    const std::shared_ptr<GLTexture>& input) {
    if (owner == nullptr || !input) return Source();
    if (InShader(owner)) return Source(input, true);
    // A failed copy gives a Source that tests false.
    return Source(mCopy.draw(owner, input), false);
}

}  // namespace Tolvane::Core
