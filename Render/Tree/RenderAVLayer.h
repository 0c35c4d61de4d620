// The layer that shows something: a media file, a nested composition, a solid, a custom frame
// provider (and, through subclasses, text and shapes). It adds to RenderLayer everything that
// turns a source picture into a composited layer: the binding to an AVSource by source id, the
// track matte, the blend mode and the CompositeRenderPass that draws the finished layer into
// its composition. Source layers always run their effects (flag 0x4 from construction).
//
// Per frame the composition calls draw (prepareForFrame, then drawSelf). prepareForFrame
// renders the track matte when it needs rendering and brings the source to the layer's time;
// drawSelf draws the masks, runs the effect chain and composites with opacity, transform,
// camera, matte and blend mode. Effects that read another layer call prepareForFrameForce and
// getPureSourceTexture on it.
//
// The layer registers as a user of its source and unregisters before it is destroyed; the
// source belongs to the render manager's registry. Drawing thread only.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "Render/GPU/BlendMode.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

class MaskGroup;

class RenderAVLayer : public RenderLayer {
public:
    explicit RenderAVLayer(RenderComp* comp);
    // kind: 0, or 3 text, 4 shape.
    RenderAVLayer(RenderComp* comp, int kind);
    // A copy that shows its own duplicate of the other's source.
    RenderAVLayer(const RenderAVLayer& other);
    // Asks the copy constructor to share the other's source.
    struct ShareSource {};
    // A copy that shows the very source of the other.
    RenderAVLayer(RenderAVLayer* other, ShareSource);
    RenderAVLayer& operator=(const RenderAVLayer&) = delete;
    ~RenderAVLayer() override;

    // --- RenderPass / RenderLayer ---
    void prepareForFrame(const TimeUnit& time) override;
    // Masks, effects and compositing; always true.
    bool drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) override;
    // Rebinds the source by id after the tree is built.
    void contentLoaded() override;
    void unprepare() override;
    bool hasAnimation() override;
    // A valid bound source; without one only an adjustment layer with valid effects.
    bool hasContent() const override;
    void setParentComp(RenderComp* comp) override;

    // --- Source binding ---
    // Binds the source (null detaches it and clears the id); the layer takes the source's size
    // and, while it has no duration, the source's.
    virtual void setAVSource(AVSource* source);
    // Stores the id; with bind, looks it up in the registry and binds the result.
    void setSourceID(const std::string& id, bool bind);
    const std::string& sourceID() const { return mSourceID; }
    // The bound source, rebound by id when its key no longer equals the id (after a replacement).
    AVSource* layerSource();
    AVSource* boundSource() const { return mSource; }
    // Unregisters from the source and forgets it and the id.
    void removeSource();
    // The source (or, unbound, the source registered under the id) shows a composition.
    bool isCompositeLayer() const;
    bool isBareLayer() const { return false; }

    // --- Per frame ---
    void prepareForFrameForce(const TimeUnit& time);
    void prepareForFrameWithMask(const TimeUnit& time, bool drawMasks, bool forceSourceUpdate);
    // The layer's masks over source into the masked texture (the source itself when the masks
    // draw nothing).
    void drawMask(const std::shared_ptr<GLTexture>& source, const TimeUnit& localTime);
    std::shared_ptr<GLTexture> getPureSourceTexture();
    std::shared_ptr<GLTexture> getSourceTexture();
    // Adds the source times this layer needs at a parent time (matte layer and effects too);
    // visited holds the layer ids handled already.
    virtual void generateSourceTime(const TimeUnit& time, AVSource::SourceTimes& needs,
                                    std::set<std::string>& visited);
    // The layer must be drawn on its own, not in a 3D batch.
    virtual bool break3DDepthTest();
    void useOITLastDepthTexture(GLuint texture);

    // --- Matte, blend mode, masks ---
    // The layer above this one when a matte type is set, unless it is a camera.
    RenderLayer* matteLayer() const;
    int matteType() const { return mMatteType; }
    void setMatteType(int type);
    BlendMode blendMode() const { return mBlendMode; }
    void setBlendMode(BlendMode mode);
    // The mask group has masks and is enabled.
    bool hasMask() const;
    const std::shared_ptr<MaskGroup>& maskGroup() const { return mMaskGroup; }
    // Enabled layer styles; none are attached in this build of the layer.
    int numValidLayerStyle() const { return 0; }
    CompositeRenderPass* compositeRenderPass() const { return mCompositePass; }

protected:
    bool contentFollowsVisibility() const override;

private:
    // The composite pass; the mask group (a copy of other's when given) with its parameters in
    // the root group.
    void setUpParts(const MaskGroup* otherMasks);
    void renderMatte(const TimeUnit& time);
    // The layer's placement on the composite pass: 2D projection, or camera for a 3D layer.
    void setPlacement(CompositeRenderPass& pass, RenderComp* comp, bool identity);
    void setMatte(CompositeRenderPass& pass, RenderComp* comp, bool renderedMatteOpaque);
    std::shared_ptr<GLTexture> runEffects(const std::shared_ptr<GLTexture>& input,
                                          const TimeUnit& time);
    void drawNormal(const std::shared_ptr<GLTexture>& background, std::shared_ptr<GLTexture> source,
                    RenderComp* comp, const TimeUnit& local);
    void drawAdjustment(const std::shared_ptr<GLTexture>& background, RenderComp* comp,
                        const TimeUnit& time, const TimeUnit& local);
    void drawCollapsed(const std::shared_ptr<GLTexture>& background,
                       std::shared_ptr<GLTexture> source, RenderComp* comp, const TimeUnit& time,
                       const TimeUnit& local);

    GLuint mDepthRenderbuffer = 0;
    std::shared_ptr<GLTexture> mMatteTexture;
    std::shared_ptr<GLTexture> mMaskedTexture;
    bool mMatteRendered = false;
    AVSource* mSource = nullptr;
    std::string mSourceID;
    int mMatteType = CompositeRenderPass::kMatteNone;
    BlendMode mBlendMode = kBlendNormal;
    std::shared_ptr<MaskGroup> mMaskGroup;
    CompositeRenderPass* mCollapsePass = nullptr;
    CompositeRenderPass* mCompositePass = nullptr;
};

}  // namespace Core
}  // namespace Tolvane
