// The render object of a text source whose style folder is set: every character is drawn as the
// stack of style layers of the folder's text style file (TextStyleFile.h): fills and strokes in
// solid colours, gradients or images, each moved by its offset and optionally blurred inside the
// character's rectangle. Colour bitmap glyphs are drawn as in the plain renderer. Shapes, brushes,
// colours, gradients and images are built once per layout; per frame only transforms, opacity,
// flattening and rectangles change.
//
// Installed as the text source's styled factory when the library loads. Runs on the thread that
// owns the render tree's GL context.
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Render/Sources/TextSourceRender.h"
#include "Render/Text/TextStyleFile.h"

namespace Tolvane::Core {

class GaussianBlurEffect;

class TextSourceRenderStyle : public TextSourceRender {
public:
    using StyleEntry = std::tuple<std::shared_ptr<PLShape>, Vec2T<float>, float>;

    // Reads the style file once.
    TextSourceRenderStyle(TextSourceProvider* provider, const std::string& stylePath);
    ~TextSourceRenderStyle() override;

    void buildVertexBuffer(const std::vector<AnimationData>& animations) override;
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& out) override;

    // One character's painted copy for one style layer: (shape, offset, blur) in the
    // character's frame, for the builder's font size.
    StyleEntry createShapeFromStyle(CustomTextStyleData& style, const AnimationData& animation,
                                    size_t index);

    const std::vector<CustomTextStyleData>& styles() const { return mStyles; }

private:
    std::unique_ptr<GaussianBlurEffect> mBlurEffect;
    std::vector<CustomTextStyleData> mStyles;
};

}  // namespace Tolvane::Core
