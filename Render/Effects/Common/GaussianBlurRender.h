// The engine's separable Gaussian blur of one texture, for any effect or pass that needs one
// (the Gaussian blur effect, the blur pyramid of the glow, the fast blur, distance fields, glass).
// A plain object owned by its user, not an effect.
//
// Contract (frozen: later effects build on it):
//   - construct with the threshold variant or not (the threshold variant keeps, in its first
//     pass, only texels whose luma exceeds 1 - threshold: the glow's bright pass);
//   - setBlurScale(px) whenever the size may have changed: cheap when its rounded value did not
//     change; sigma is the rounded size and the sample radius follows GaussianBlurKernel (sizes
//     below 0.5 copy; sizes above 60 keep the radius of 60);
//   - setPremultiplied(false) when the input holds straight colour that the blur is to multiply
//     by alpha first (the default true reads texels as stored): a pass before the blur copies
//     the input premultiplied into a pooled texture of its size, so that no fetch mixes straight
//     colours of neighbours;
//   - setTempTexture(t) to give the first pass a texture of the user's own (otherwise a pooled
//     one of the converted size is taken for each draw);
//   - draw(layer, size, input, threshold) blurs input into the layer's current render
//     destination, which it clears first: a vertical pass into the temp texture, then a
//     horizontal pass into the destination. size is in layer pixels; draw converts it by the
//     tree's resolution ratio for the temp texture and the texel steps. The output keeps the
//     input's orientation and its colour as summed (premultiplied when the input was). False,
//     with a log line, when nothing could be drawn (no texture, no program).
//
// Programs are generated from the kernel (six significant digits) out of GaussianBlurVertex.glsl
// and GaussianBlurFragment.glsl and registered in the tree's shader manager keyed by their text,
// so a size that comes back finds its program again and nothing compiles per frame.
//
// The Gaussian blur effect also finishes its output differently (setStyle: upright output,
// straight colour out of the last pass, a solid colour with the blurred alpha, four digits) and
// draws only inside a rectangle (setClipRect). With straight colour out, the vertical pass sums
// into a pooled texture of EffectPreciseFormat (half floats where the tree draws into them), so
// that the division by a faint alpha divides no rounded bytes. Drawing thread of the tree only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Blur/GaussianBlurKernel.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/PremultiplyPass.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class GaussianBlurRender {
public:
    // How the output is finished.
    struct Style {
        // The samples follow the input's flip: an input stored upside down comes out upright.
        bool upright = false;
        // The last pass divides the colour by the blurred alpha.
        bool straightOutput = false;
        // With no negative channel, the output is this colour's rgb with the blurred alpha.
        ColorT<float> color = ColorT<float>(-1.0f, -1.0f, -1.0f, -1.0f);
        // Significant digits of the numbers written into the programs.
        int digits = 6;

        bool colorMode() const;
        bool operator==(const Style& other) const;
    };

    explicit GaussianBlurRender(bool thresholdVariant);
    ~GaussianBlurRender();
    GaussianBlurRender(const GaussianBlurRender&) = delete;
    GaussianBlurRender& operator=(const GaussianBlurRender&) = delete;

    // The kernel rule of GaussianBlurKernel::setFromPixel; does not mark the program dirty.
    float calculateSampleRadiusAndSigmaFromPixel(float px);
    void setBlurScale(float px);
    void setPremultiplied(bool premultiplied) { mPremultiplied = premultiplied; }
    // Sum the vertical pass into EffectPreciseFormat even when the output stays premultiplied
    // (for a user that divides the output by its alpha itself and draws it into such a texture).
    void setPreciseSums(bool precise) { mPreciseSums = precise; }
    void setTempTexture(const std::shared_ptr<GLTexture>& texture) { mTempTexture = texture; }
    // The blur size (sigma) as an int; not the sample radius.
    int radius() const { return static_cast<int>(mKernel.sigma); }

    bool draw(RenderPassOwner* layer, const Vec2i& size, const std::shared_ptr<GLTexture>& input,
              float threshold);

    // The sources draw uses for the current kernel, variant and style.
    std::string getVertexFunction() const;
    std::string getFragmentFunction() const;

    void setStyle(const Style& style);
    // In pixels of draw's size, y from the top; a width or height of 0 or less is the whole size.
    void setClipRect(const RectT<float>& rect) { mClipRect = rect; }
    const GaussianBlurKernel& kernel() const { return mKernel; }
    void setKernel(const GaussianBlurKernel& kernel);
    // Forgets the cached program (the tree keeps it) and the temp texture of setTempTexture.
    void release();

private:
    std::string defines() const;
    void clip(RenderPassOwner* layer);
    void setUniforms(GLShader& shader, const Vec2i& viewSize, bool firstPass, float threshold);

    EffectPass mPass;
    PremultiplyPass mPremultiply;
    std::shared_ptr<GLTexture> mTempTexture;
    GaussianBlurKernel mKernel;
    bool mDirty = true;
    bool mThresholdVariant;
    bool mPremultiplied = true;
    bool mPreciseSums = false;
    Style mStyle;
    RectT<float> mClipRect;
    // The size of the current draw, which the clip rectangle is given in.
    Vec2i mDrawSize;
};

}  // namespace Tolvane::Core
