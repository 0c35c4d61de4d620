// The one place that fixes the order in which a source layer is put together: content, masks,
// effects, layer styles, transform, opacity, blend mode, track matte. Every builder of layers
// (the template importers of each format, the programmatic building of compositions) derives
// from this class, fills in the steps its description has, and calls assemble; none restates
// the order. Steps left alone keep the layer's defaults.
//
// The order matters: the content gives the layer its size, which masks and size-extending
// effects are laid out against, and the matte comes last because it refers to the layer above,
// which may only exist once the whole list is built.
#pragma once

namespace Tolvane::Core {

class RenderAVLayer;

class LayerAssembly {
public:
    virtual ~LayerAssembly() = default;

    // Runs every step on the layer, in the order above.
    void assemble(RenderAVLayer& layer);

protected:
    virtual void content(RenderAVLayer&) {}
    virtual void masks(RenderAVLayer&) {}
    virtual void effects(RenderAVLayer&) {}
    virtual void styles(RenderAVLayer&) {}
    virtual void transform(RenderAVLayer&) {}
    virtual void opacity(RenderAVLayer&) {}
    virtual void blend(RenderAVLayer&) {}
    virtual void matte(RenderAVLayer&) {}
};

}  // namespace Tolvane::Core
