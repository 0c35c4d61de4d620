// The picture of a blur whose taps fall between texels, read as premultiplied colour to the last
// bit the GL keeps. Where the tree can draw into half floats, a premultiplying pass copies the
// input into a half-float texture (PremultiplyPass) and the blur's linear fetches read it.
// Elsewhere (OpenGL ES 2) such a copy would round each premultiplied value to a byte, and the
// average divided by a small alpha would show it: there the blur reads its input as it is, its
// program premultiplies the four texels around each tap and mixes them itself
// (PremultipliedFetch.glsl), and the input is sampled nearest while the blur draws.
//
// A blur builds its program from ProgramHead(InShader(owner)) followed by its own text, which
// reads premultipliedAt(t) instead of texture2D(texture_q1k, t); each draw takes a Source from
// read(), binds source.texture() as its input, calls source.setUniforms on its program, draws,
// and lets the Source go (which restores the input's sampling).
//
// A plain object owned by its blur. Drawing thread of the tree only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/PremultiplyPass.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class PremultipliedInput {
public:
    // The picture one draw reads. Move-only; null when nothing could be read.
    class Source {
    public:
        Source() = default;
        Source(std::shared_ptr<GLTexture> texture, bool inShader);
        Source(Source&& other) noexcept;
        Source& operator=(Source&& other) = delete;
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;
        // Gives the input its own sampling again.
        ~Source();

        explicit operator bool() const { return mTexture != nullptr; }
        const GLTexture& texture() const { return *mTexture; }
        // The fetch's uniforms (the texture's size when the program premultiplies).
        void setUniforms(GLShader& shader) const;

    private:
        std::shared_ptr<GLTexture> mTexture;
        bool mInShader = false;
        // The input's filters while it is sampled nearest.
        GLint mMinFilter = 0;
        GLint mMagFilter = 0;
    };

    // Whether blurs on the owner's GL premultiply in their programs (no drawable half floats).
    static bool InShader(const RenderPassOwner* owner);
    // The text in front of a blur's program: the define of the variant and the fetch.
    static std::string ProgramHead(bool inShader);

    // The picture to read for input; null (with a log line from the copy) when it cannot be
    // drawn.
    Source read(RenderPassOwner* owner, const std::shared_ptr<GLTexture>& input);
    // Drops the copy's cached program.
    void release() { mCopy.release(); }

private:
    PremultiplyPass mCopy;
};

}  // namespace Tolvane::Core
