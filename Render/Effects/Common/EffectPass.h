// One full-layer pass of an effect: the input texture goes through a fragment program into the
// current render destination of the effect's tree. Nearly every effect draws one or a few of
// these, so the steps live here once:
//
//   - the program is registered in the tree's shader manager under a key (the effect's match
//     name, or a key of its own for a second program), so every instance of an effect in one
//     tree shares one program; a generated program is keyed by its text (GeneratedKey), so an
//     animated parameter that comes back to an earlier value finds its program again instead of
//     compiling it anew;
//   - begin() binds and clears the current destination (viewport = its texture), fetches and
//     uses the program, binds the tree's full-screen quad to attribute locations 0 (position)
//     and 1 (texture coordinate), sets `flip` (-1 for an input stored upside down) and binds
//     the input to texture unit 0 under the sampler name (`texture_q1k` unless told);
//   - the effect then sets its own uniforms and extra textures (bindTexture, units 1 and up);
//   - draw() draws the quad as a triangle fan and releases the attribute arrays and the buffer.
//
// The standard vertex programs (EffectVertexA.glsl, EffectVertexB.glsl) pass the position
// through and hand the fragment stage the texture coordinate read through `flip`:
//   naming A: attributes `position`, `inCoords`, varying `textureCoords`;
//   naming B: attributes `position`, `input_uv`, varying `uv`.
// An effect that flips in its fragment stage gives its own vertex source.
//
// Blending and depth testing are off when a pass starts (the tree keeps them off between
// passes); a pass drawn with blending (begin's option) switches it off again in draw().
//
// A program that does not compile or link makes begin() answer null with one error line per
// program, so the effect answers false and its input passes on unchanged.
//
// Drawing thread of the tree only.
#pragma once

#include <memory>
#include <string>

#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class GLGlobalSettings;
class RenderPassOwner;

enum class EffectPassNaming { kA, kB };

class EffectPass {
public:
    // The standard vertex source of a naming.
    static const char* StandardVertex(EffectPassNaming naming);
    // A key that names a generated program by its text: prefix, then both sources.
    static std::string GeneratedKey(const std::string& prefix, const std::string& vertexSource,
                                    const std::string& fragmentSource);

    EffectPass() = default;
    // An empty vertex source means the standard one of the naming.
    EffectPass(std::string key, std::string fragmentSource,
               EffectPassNaming naming = EffectPassNaming::kA, std::string vertexSource = {},
               bool useGLSL3 = false);
    // A copy keeps the description and forgets the cached program (the clone of an effect
    // fetches it again from its own tree).
    EffectPass(const EffectPass& other);
    EffectPass& operator=(const EffectPass& other);

    // Puts the description in the owner's shader manager under the key; the first registration
    // of a key in a tree wins. Harmless to call again. Effects call it from their constructor.
    void registerProgram(const RenderPassOwner* owner) const;
    // Replaces the description (for a program generated from parameters); the cached program is
    // dropped when the key changes. Registers it when an owner is given.
    void setProgram(const RenderPassOwner* owner, std::string key, std::string fragmentSource,
                    std::string vertexSource = {}, bool useGLSL3 = false);

    // Draws with a program the effect made and keeps itself (one generated from its parameters
    // that stays out of the tree's cache): begin uses it as it stands and never registers it;
    // name labels it in the log line of a failed build. Setting the same program again costs
    // nothing; null leaves the pass without a program (begin then answers null).
    void setOwnedProgram(std::shared_ptr<GLShader> program, const std::string& name);

    // Binds and (when clear) clears the current destination, uses the program, binds the quad
    // and the input (flip from its orientation). Returns the program for the effect's uniforms,
    // or null (nothing drawn) when the owner has no tree or the program does not build.
    GLShader* begin(const RenderPassOwner* owner, const GLTexture& input, bool clear = true,
                    bool blend = false, const char* sampler = "texture_q1k");
    // begin without an input texture: for generators that read no picture. flip is 1.
    GLShader* beginWithoutInput(const RenderPassOwner* owner, bool clear = true,
                                bool blend = false);
    // Binds a further texture at a unit (1 and up) under a sampler name.
    void bindTexture(const char* sampler, GLuint texture, int unit);
    // Draws the quad and releases the attribute arrays and the array buffer; blending is
    // switched off again when begin switched it on.
    void draw();
    // The same for an effect that binds its own vertex buffer to locations 0 and 1 after begin:
    // draws count vertices in the mode (a triangle strip, say).
    void draw(GLenum mode, int count);

    // Drops the cached program (the tree keeps it); the next begin fetches it again.
    void release();

    const std::string& key() const { return mKey; }
    GLShader* program() const { return mShader.get(); }

private:
    GLShader* bindProgram(const RenderPassOwner* owner, bool clear, bool blend);

    std::string mKey;
    std::string mVertexSource;
    std::string mFragmentSource;
    bool mUseGLSL3 = false;
    EffectPassNaming mNaming = EffectPassNaming::kA;
    std::shared_ptr<GLShader> mShader;
    std::shared_ptr<GLGlobalSettings> mSettings;
    bool mBlending = false;
    // The key whose failed build was logged, so that a broken program logs once.
    std::string mFailedKey;
    // The program is the effect's own (setOwnedProgram), not fetched by the key.
    bool mOwned = false;
};

}  // namespace Tolvane::Core
