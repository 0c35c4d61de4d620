// The layer that shows something: a media file, a nested composition, a solid, a custom frame
// provider (and, through subclasses, text and shapes). It adds to RenderLayer everything that
// turns a source picture into a composited layer: the binding to an AVSource by source id, the
// track matte, the blend mode and the CompositeRenderPass that draws the finished layer into
// its composition. Source layers always run their effects (flag 0x4 from construction).
//
// Per frame the composition calls draw (prepareForFrame, then drawSelf). prepareForFrame
// renders the track matte when it needs rendering and brings the source to the layer's time;
// drawSelf draws the masks, runs the effect chain and composites with opacity, transform,
// camera, matte and blend mode. A rendered 2D matte costs its own pixels: its picture is cleared
// and drawn only within the box its layer draws in, and the compositor reads the rest as
// transparent. Effects that read another layer call prepareForFrameForce and
// getPureSourceTexture on it.
//
// The layer registers as a user of its source and unregisters before it is destroyed; the
// source belongs to the render manager's registry. Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/CompositeRenderPass.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

class AEBlendPass;
class AEBlendPass2;
class MaskGroup;
class NamedGroupStream;
class RenderLayerStyle;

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
    // ownComposite: the source's picture is for this layer's own composite (prepareForFrame),
    // so that a composition it shows may draw only the window of it that composite can show;
    // otherwise (an effect or a track matte reading the picture) it is drawn whole.
    void prepareForFrameWithMask(const TimeUnit& time, bool drawMasks, bool forceSourceUpdate,
                                 bool ownComposite);
    // The layer's masks over source into the masked texture (the source itself when the masks
    // draw nothing). box: the source is transparent outside these pixels, and only they are
    // drawn (null: the whole picture).
    void drawMask(const std::shared_ptr<GLTexture>& source, const TimeUnit& localTime,
                  const PixelBox* box = nullptr);
    std::shared_ptr<GLTexture> getPureSourceTexture();
    std::shared_ptr<GLTexture> getSourceTexture();
    // Adds the source times this layer needs at a parent time (matte layer and effects too);
    // visited holds the layer ids handled already.
    virtual void generateSourceTime(const TimeUnit& time, AVSource::SourceTimes& needs,
                                    std::set<std::string>& visited);
    // An adjustment layer that works with its composition's picture: one with effects to run on
    // what lies below it, or the track matte of the layer listed before it. Any other
    // adjustment layer (a null; one whose effects are absent or all switched off) draws nothing
    // into the picture and reads nothing of it, so it does not keep its composition, or the one
    // it shows, drawn whole. `before` is the layer listed just before this one; the overload
    // without it looks it up.
    bool adjustsPicture(const RenderLayer* before) const;
    bool adjustsPicture() const;
    // The layer must be drawn on its own, not in a 3D batch.
    virtual bool break3DDepthTest();
    // The draw scale for the composition this layer shows (RenderComp::setDrawScale): how much
    // smaller than its size the layer puts it on the output, in steps of 1/kCompScaleSteps, or
    // 1 when that is above kMaxReducedCompScale or when the picture is worked on at full size
    // (effects, styles, adjustsPicture, 3D, collapsing).
    float shownCompScale() const;
    // The window of the composition this layer shows (RenderComp::setWindow, CompWindow) that
    // its composite can show in its composition's picture; empty (drawn whole) where the layer
    // does more with the picture than laying it in 2D by its transform, or the composition
    // cannot be drawn in a window (RenderComp::windowable).
    PixelBox shownCompWindow(const RenderComp& shown) const;
    // A composition shown at more than this share of its size is drawn at full size: the saving
    // would be small and the picture would be resampled.
    static constexpr float kMaxReducedCompScale = 0.75f;
    // Draw scales are multiples of 1 / kCompScaleSteps.
    static constexpr int kCompScaleSteps = 16;
    // The layer may be drawn straight into its composition's accumulated picture: a plain 2D
    // layer whose only write to the composition's destination is its final composite (no layer
    // styles, track matte, adjustment, collapsing or mipmaps).
    virtual bool compositesInPlace() const;
    // The same for a layer of a plain (not peeled) 3D batch: its only write to the batch's
    // picture is a composite that tests no depth and keeps to a box it knows.
    virtual bool compositesInPlaceInBatch() const { return false; }
    // Every write of the layer's draw into its composition's picture goes into its compositor's
    // write log (layer styles draw beside it).
    virtual bool logsItsWrites() const;
    // The layer paints every pixel it covers fully opaque: a plain 2D layer showing an opaque
    // solid at full opacity, with nothing that cuts or changes it.
    bool paintsOpaqueSolid() const;
    // The same for any picture: an opaque solid, or a source picture known to be opaque (an
    // image without alpha), shown plainly at full opacity with nothing that cuts or changes it.
    bool paintsOpaquePicture() const;
    // The last draw handed the layer's own picture over as its composition's picture, and that
    // picture is opaque in every pixel.
    virtual bool handedOverOpaquePicture() const { return false; }
    void useOITLastDepthTexture(GLuint texture);

    // --- Matte, blend mode, masks ---
    // The layer above this one when a matte type is set, unless it is a camera.
    RenderLayer* matteLayer() const;
    int matteType() const { return mMatteType; }
    void setMatteType(int type);
    BlendMode blendMode() const { return mBlendMode; }
    void setBlendMode(BlendMode mode);
    // The mask group has masks (or a compatible-mode renderer) and is enabled.
    bool hasMask() const;
    const std::shared_ptr<MaskGroup>& maskGroup() const { return mMaskGroup; }
    CompositeRenderPass* compositeRenderPass() const { return mCompositePass; }

    // --- Layer styles (RenderAVLayerStyles.cpp) ---
    // A style's parameter group hangs in the "ADBE Layer Styles" group; styles draw in
    // ascending style order, each on the result of the one before.
    using LayerStyleMap = std::map<int32_t, std::shared_ptr<RenderLayerStyle>>;
    // Stores the style under its order (replacing a style of that order) and adds its
    // parameter group to the layer-style group; null is refused.
    void addLayerStyle(const std::shared_ptr<RenderLayerStyle>& style);
    // Removes the parameter group called name and the first style of that name.
    void removeLayerStyle(const std::string& name);
    // 0 while the layer-style group is disabled; else the styles whose group is enabled.
    int numValidLayerStyle() const;
    // The enabled style of highest order; empty while the effects switch (0x4) is off.
    std::shared_ptr<RenderLayerStyle> lastValidLayerStyle() const;
    // Instead of compositing as final: the layer is composited alone into a fresh cleared
    // texture of the current destination's size, for the styles to work on.
    void startToDrawStyle(const TimeUnit& localTime);
    // Runs the styles over that picture and blends the result over background with the
    // layer's opacity into the destination as it was before startToDrawStyle.
    void endOfDrawStyle(const std::shared_ptr<GLTexture>& background, const TimeUnit& localTime);
    const std::shared_ptr<NamedGroupStream>& layerStyleGroup() const { return mLayerStyleGroup; }
    const LayerStyleMap& layerStyles() const { return mLayerStyles; }

    // --- Bounds and hit tests (RenderAVLayerBounds.cpp). Corners are in pixels of the named
    // composition, y down; p1..p4 walk the layer rectangle from its origin corner: (x, y),
    // (x + w, y), (x + w, y + h), (x, y + h). A hit test evaluates the masks for its time: call
    // on the drawing thread or under the render manager's draw lock. ---
    virtual RectT<float> layerRect();
    // The layer's corners in its composition at composition time t.
    virtual void getLayerTightBoundingBox(const TimeUnit& time, Vec2T<float>& p1, Vec2T<float>& p2,
                                          Vec2T<float>& p3, Vec2T<float>& p4, bool scaled);
    // The corners of layerRect carried out through path (precomposition layers that lead to
    // this layer, outermost first) into the outermost composition at its time t; opacity is
    // multiplied by every opacity on the way. flag is not used.
    virtual void getLayerTightBoundingBox(std::vector<RenderAVLayer*>& path, const TimeUnit& time,
                                          Vec2T<float>& p1, Vec2T<float>& p2, Vec2T<float>& p3,
                                          Vec2T<float>& p4, float& opacity, bool flag);
    // The first form at the composition's current time.
    void getLayerTightBoundingBox(Vec2T<float>& p1, Vec2T<float>& p2, Vec2T<float>& p3,
                                  Vec2T<float>& p4, bool scaled);
    // Every place the layer is reached from the main composition: one polygon, opacity and
    // path of precomposition layers each.
    void getLayerTightBoundingBox(std::vector<std::vector<Vec2T<float>>>& polygons,
                                  std::vector<float>& opacities,
                                  std::vector<std::vector<RenderAVLayer*>>& paths);
    // The axis-aligned box of the corners at the composition's current time.
    RectT<float> getLayerBoundingBox(bool scaled);
    // The point lies in the layer's quadrilateral and, with enabled masks, in the masks.
    bool isPointInLayerTightBoundingBox(const TimeUnit& time, const Vec2T<float>& point,
                                        bool scaled);
    bool isPointInLayerTightBoundingBox(const Vec2T<float>& point, bool scaled);
    // The same in the outermost composition of path; the corners are appended to polygon.
    bool isPointInLayerTightBoundingBox(std::vector<RenderAVLayer*>& path,
                                        std::vector<Vec2T<float>>& polygon, const TimeUnit& time,
                                        const Vec2T<float>& point, float& opacity, bool flag);
    // The previous form at the render manager's current time.
    bool isPointInLayerTightBoundingBox(std::vector<RenderAVLayer*>& path,
                                        std::vector<Vec2T<float>>& polygon,
                                        const Vec2T<float>& point, float& opacity, bool flag);
    // The point of the layer's plane (layer pixels) seen at a point of its composition: where
    // the view ray through the point meets the layer, also for a turned 3D layer.
    Vec2T<float> compPointOnLayerPlane(const Vec2T<float>& point, const TimeUnit& parentTime) const;
    // (nearest, farthest) distance of the layer's corners along the camera's viewing axis; the
    // pair (largest float, its negative) for a 2D layer or without a camera. finalSize uses the
    // rectangle grown by the layer's effects.
    Vec2T<float> getLimitDistanceToCamera(const TimeUnit& time, bool finalSize);

protected:
    bool contentFollowsVisibility() const override;
    // For layers that draw their own way (shape layers): the per-frame pictures and the matte.
    const std::shared_ptr<GLTexture>& maskedTexture() const { return mMaskedTexture; }
    // The matte of this frame: the rendered one in composition space (its picture carries the
    // matte layer's opacity) or the raw matte source placed by its transform, at the layer's
    // opacity; matte type 0 without a matte layer.
    void setMatte(CompositeRenderPass& pass, RenderComp* comp);
    // This frame's matte picture, and whether it was rendered in composition space (else it is
    // the matte layer's own source picture, placed by its transform).
    const std::shared_ptr<GLTexture>& mattePicture() const { return mMatteTexture; }
    bool matteRendered() const { return mMatteRendered; }
    // Lets go of this frame's matte picture.
    void releaseMatte() {
        mMatteRendered = false;
        mMatteBoxed = false;
        mMatteTexture.reset();
    }
    // For layers whose picture is already drawn in composition space (shape and text layers):
    // the masks follow the layer (through the camera for a 3D layer), then masks, effects (on
    // what lies below for an adjustment layer, where the picture limits where they show), styles
    // and matte apply and the picture is composited untransformed over background (in a depth
    // peel, on the layer's own plane: placeOnOwnPlane).
    // adjustmentAsPicture gives an adjustment layer the picture's size and a rendered matte
    // opaque, as for a normal layer.
    void setCompSpaceMaskMatrices(RenderComp* comp);
    // The matrix that takes the layer's own space to the screen: through the camera for a 3D
    // layer, the composition's projection for a 2D one. A 3D layer without a camera leaves mvp
    // as it is.
    void updateCompSpaceMVP(Mat4T<float>& mvp);
    // pictureBox: the picture is transparent outside these pixels of the composition's
    // destination and holds nothing defined there; masks and compositing touch only them. Null:
    // the whole picture.
    void drawCompSpacePicture(const std::shared_ptr<GLTexture>& picture,
                              const std::shared_ptr<GLTexture>& background, const TimeUnit& time,
                              bool adjustmentAsPicture, const PixelBox* pictureBox = nullptr);
    // A masked picture that would be composited Normal over the composition's picture in place
    // (no effect, style or matte, 2D): the masks paint it straight over that picture, with GL's
    // source-over blend where the picture is opaque and by a program reading the picture back
    // elsewhere (framebuffer fetch), with no masked picture of its own and no composite. False,
    // with nothing drawn, when the layer does not qualify or the depth buffer or framebuffer
    // fetch cannot be used.
    bool paintMaskedStraightOver(const std::shared_ptr<GLTexture>& picture,
                                 const std::shared_ptr<GLTexture>& background,
                                 const TimeUnit& local, const PixelBox* pictureBox);

private:
    // The composite pass, the layer-style group and the mask group: new, or copies of model's.
    void setUpParts(const RenderAVLayer* model);
    void cloneLayerStyles(const RenderAVLayer& model);
    void releaseStyles();
    // The mask test of a hit: the composition point, made a layer point, lies in the masks.
    bool pointInMasks(const Vec2T<float>& layerPoint, const TimeUnit& localTime);
    void renderMatte(const TimeUnit& time);
    // For a picture drawn through the camera into the composition (a 3D layer's): places the
    // pass's quad on the layer's own plane, over all of it the view holds, and has the pass read
    // the picture (and the mask) at each fragment's place on the screen, so that the fragments
    // carry the plane's depth. False, with the pass as it was, for a 2D layer, without a camera
    // or when the plane is out of view or flattened.
    bool placeOnOwnPlane(CompositeRenderPass& pass, RenderComp* comp);
    // The layer's placement on the composite pass: 2D projection, or camera for a 3D layer.
    void setPlacement(CompositeRenderPass& pass, RenderComp* comp, bool identity);
    std::shared_ptr<GLTexture> runEffects(const std::shared_ptr<GLTexture>& input,
                                          const TimeUnit& time);
    // Starts a composite draw of the layer: the style pass when the layer has styles (true),
    // otherwise a final draw; then the layer's opacity and placement.
    bool beginComposite(CompositeRenderPass& pass, RenderComp* comp, const TimeUnit& local);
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
    // The rendered matte was cleared and drawn only within mMatteBox of its picture; the rest
    // holds whatever the pool left there.
    bool mMatteBoxed = false;
    PixelBox mMatteBox;
    AVSource* mSource = nullptr;
    std::string mSourceID;
    int mMatteType = CompositeRenderPass::kMatteNone;
    BlendMode mBlendMode = kBlendNormal;
    std::shared_ptr<MaskGroup> mMaskGroup;
    CompositeRenderPass* mCollapsePass = nullptr;
    CompositeRenderPass* mCompositePass = nullptr;
    std::shared_ptr<NamedGroupStream> mLayerStyleGroup;
    LayerStyleMap mLayerStyles;
    AEBlendPass* mStyleBlendPass = nullptr;
    AEBlendPass2* mStyleCopyPass = nullptr;
};

}  // namespace Tolvane::Core
