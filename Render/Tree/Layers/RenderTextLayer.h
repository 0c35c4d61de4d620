// A text layer: an AV layer whose source is a text source fed by a TextSourceProvider. The
// provider draws the glyphs already placed by the layer's MVP matrix into a picture the size of
// the composition, so the layer prepares that matrix every frame before its source renders and
// composites the finished picture untransformed. Text layers are created collapsed (0x80) and
// are always as large as their composition.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

class TextSourceProvider;

class RenderTextLayer : public RenderAVLayer {
public:
    explicit RenderTextLayer(RenderComp* comp);
    // A copy of the provider pointing back to the copy, with a text source of its own.
    RenderTextLayer(const RenderTextLayer& other);
    RenderTextLayer& operator=(const RenderTextLayer&) = delete;
    ~RenderTextLayer() override;

    // The parent composition's size.
    int width(bool scaled) const override;
    int height(bool scaled) const override;
    // Binding a text source makes the layer use that source's provider.
    void setAVSource(AVSource* source) override;
    // The laid-out text's rectangle with every animator offset at zero.
    RectT<float> layerRect() override;
    Mat4T<float> mvpMatrix() override { return mMVP; }
    void prepareForFrame(const TimeUnit& time) override;
    // Masks, effects, styles, track matte and compositing; always true.
    bool drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) override;

    const std::shared_ptr<TextSourceProvider>& provider() const { return mProvider; }
    // More text animators, over all the provider's animator groups, than
    // WorkLimits::kMaxTextAnimators allows: the tree is refused where it is built.
    bool carriesTooManyAnimators() const;

private:
    void registerTextSource();

    std::shared_ptr<TextSourceProvider> mProvider;
    Mat4T<float> mMVP;
};

}  // namespace Tolvane::Core
