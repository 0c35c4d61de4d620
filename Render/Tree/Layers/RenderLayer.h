// Abstract base of every layer of a composition: source layers (and the text, shape and
// adjustment layers built on them), compositions themselves, and the content-less null, camera
// and light layers. A layer is a RenderPass whose parent pass is the composition that holds it.
//
// A layer owns its identity (id, UI key, kind, flag word, parent-link id), its timing (start,
// in point, duration, stretch, stretch map, time remap, time extension), its transform (a
// TransformManager plus a layer-local matrix) and its effect chain (RenderEffect objects it
// owns, mirrored in the "ADBE Effect Parade" group). Every parameter hangs under the root stream
// group, so editing, keyframe loading and change tracking work alike for every layer kind.
// Effects, layer styles, masks and importers reach the tree's GPU services only through the
// accessors of this class; the root of the tree (the render manager) answers glGlobalSettings.
//
// Implementation is split by concern: RenderLayer.cpp (identity, tree access, effect list),
// RenderLayerTiming.cpp, RenderLayerTransform.cpp and RenderLayerDrawing.cpp.
//
// Overriding: drawSelf draws the layer's picture (the base runs the effect chain on its input);
// prepareForFrame resets per-frame state before drawSelf; unprepare releases GL resources;
// hasContent tells the composition whether there is anything to composite.
//
// Threads: a layer belongs to one render tree and is used on the thread that draws it; other
// threads change it only under the render manager's draw lock.
//
// Template data may link layers to themselves or in a loop (parent links, collapsed
// compositions shown by their own layers). Every walk over such links is bounded: a layer seen
// twice ends the walk there (the cycle counts as no parent) and is reported once per layer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/RenderPass.h"
#include "Render/Geometry/ShapeDrawingOwner.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/LayerLinkWalk.h"
#include "Render/Tree/Layers/LayerSizeExtendData.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"

namespace Tolvane::Core {

class IndexedGroupStream;
class KeyframeStream;
class RenderAVLayer;
class RenderComp;
class RenderEffect;
class RenderManager;
class TransformManager;

// Sampling mode handed to the compositor; the values are the compositor's.
using LayerResampleMode = int32_t;

// How a point is given to the point conversions: layer pixels with the origin at the top left
// and y down (kCoordinateTopLeft), or centred with y up and z towards the viewer
// (kCoordinateCentred).
enum CoordinateSystemMode : int32_t {
    kCoordinateTopLeft = 0,
    kCoordinateCentred = 1,
};

class RenderLayer : public RenderPass, public ShapeDrawingOwner {
public:
    enum Kind : int32_t {
        kKindComposition = -1,
        kKindSource = 0,  // source or null layer
        kKindLight = 1,
        kKindCamera = 2,
        kKindText = 3,
        kKindShape = 4,
    };

    // The flag word.
    enum Flag : int32_t {
        kFlagEnabled = 0x1,
        kFlagInitial = 0x2,  // part of the initial word; nothing reads it
        kFlagEffects = 0x4,  // effects and layer styles apply only while set
        kFlagCollapse = 0x80,
        kFlagAutoOrient = 0x100,
        kFlagAdjustment = 0x200,
        kFlagTimeRemap = 0x400,
        kFlag3D = 0x800,
        kFlagAimAtAnchor = 0x2000,  // the anchor point is the point of interest
        kFlagNull = 0x10000,
    };
    static constexpr int32_t kInitialFlags = kFlagEnabled | kFlagInitial;

    RenderLayer(RenderComp* comp, int kind);
    // Copies identity (the same layer id), flags, timing, transform and matrices; clones every
    // effect through the effect registry. The size-extension record starts fresh.
    RenderLayer(const RenderLayer& other);
    ~RenderLayer() override;

    // The layer a pass belongs to: its parent when that is a layer, else null.
    static RenderLayer* parentLayerOf(const RenderPass& pass) {
        return dynamic_cast<RenderLayer*>(pass.parent());
    }

    // --- RenderPass ---
    // RenderPass's draw, inside a DrawingScope naming the layer.
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Runs the effect chain on input (see RenderLayerDrawing.cpp); true when an effect drew, the
    // result then being the texture of the tree's current render destination.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    // Per-frame reset: extend shift 0, size-extension record and pass size back to the base size.
    void prepareForFrame(const TimeUnit& time) override;
    bool hasAnimation() override;
    // The pass size (RenderPass's rule); compositions answer their own.
    int width(bool scaled) const override { return RenderPass::width(scaled); }
    int height(bool scaled) const override { return RenderPass::height(scaled); }

    // --- RenderPassOwner (what the layer's passes ask of it) ---
    // The parent composition's size; 0 outside a composition.
    int containerWidth(bool scaled) const override;
    int containerHeight(bool scaled) const override;
    // The view of the composition that really draws the layer (RenderComp::viewRect) while that
    // composition draws a window of itself; all of the parent composition otherwise.
    RectT<float> containerView() const override;
    // (1, 1) without asking the sizes unless that composition draws a window.
    Vec2T<float> containerViewShare() const override;
    // From the tree's render settings; 1, unchanged and false outside a tree.
    float resolutionRatio() const override;
    int convertByResolutionRatio(int value) const override;
    bool mipmapEnabled() const override;

    // --- Operations added by layers ---
    virtual bool hasContent() const = 0;
    virtual void preparePropertyForFrame(const TimeUnit& time);
    virtual TimeUnit layerStartTime() const;
    virtual TimeUnit layerInPoint() const;
    virtual TimeUnit layerOutPoint() const;
    virtual TimeUnit layerDuration() const;
    virtual void setLayerStartTime(const TimeUnit& time);
    virtual void setLayerInPoint(const TimeUnit& time);
    virtual void setLayerDuration(const TimeUnit& time);
    virtual void offsetLayerTime(const TimeUnit& delta);
    // The composition's current time in this layer's local time.
    virtual TimeUnit currentLocalTime() const;
    // Centred 3D world matrix (origin at the composition centre, y up) from the current values;
    // the time is not used.
    virtual Mat4T<float> getWorldTransform3d(const TimeUnit& time);
    virtual Mat4T<float> mvpMatrix();
    virtual bool visibleAtCurrentTime();
    virtual void setParentComp(RenderComp* comp);
    // The root of the tree; null outside a tree.
    virtual RenderManager* manager() const;
    // The tree's GPU state; empty outside a tree, and so are the four service accessors.
    std::shared_ptr<GLGlobalSettings> glGlobalSettings() const override;
    // The tree's render settings; empty outside a tree. The root answers.
    virtual std::shared_ptr<RenderSettings> renderSettings() const;

    // --- Identity and flags ---
    const std::string& layerID() const { return mLayerID; }
    // "layer <id>", for log lines about the shapes it draws.
    std::string drawingName() const override { return "layer " + mLayerID; }
    // Joins the tree's items not drawn as "layer <id>: item".
    void noteNotDrawn(const std::string& item) override;
    void setLayerId(const std::string& id) { mLayerID = id; }
    const std::string& uiKey() const { return mUIKey; }
    void setUIKey(const std::string& key) { mUIKey = key; }
    const std::string& linkedLayerID() const { return mLinkedLayerID; }
    void setLinkedLayerID(const std::string& id) { mLinkedLayerID = id; }
    // The parent-link layer in the same composition; null when none, and null (reported once)
    // when the link names this layer itself.
    RenderLayer* linkedLayer() const;
    // The layer drawing this composition as a collapsed precomposition, or null.
    RenderLayer* collapseCompLayer() const;
    int32_t layerKind() const { return mLayerKind; }

    int32_t layerFlags() const { return mLayerFlags; }
    void setLayerFlags(int32_t flags) { mLayerFlags = flags; }
    void addLayerFlags(int32_t flags) { mLayerFlags |= flags; }
    void removeLayerFlags(int32_t flags) { mLayerFlags &= ~flags; }
    bool enabled() const { return (mLayerFlags & kFlagEnabled) != 0; }
    // Also marks the composition's content dirty.
    void setEnabled(bool enabled);
    // A camera is always 3D.
    bool is3D() const override { return (mLayerFlags & kFlag3D) != 0 || mLayerKind == kKindCamera; }
    bool isCollapse() const override {
        return (mLayerFlags & kFlagCollapse) != 0 && !mSuppressCollapse;
    }
    bool isAdjustmentLayer() const override { return (mLayerFlags & kFlagAdjustment) != 0; }
    bool shouldCollapse() const { return isCollapse() && !mEffects.empty(); }
    void setSuppressCollapse(bool suppress) { mSuppressCollapse = suppress; }
    bool suppressCollapse() const { return mSuppressCollapse; }
    LayerResampleMode resampleMode() const { return mResampleMode; }
    void setResampleMode(LayerResampleMode mode) { mResampleMode = mode; }

    // --- Tree access ---
    RenderComp* parentComp() const { return mParentComp; }
    std::shared_ptr<GLFrameBufferManager> frameBufferManager() const override;
    std::shared_ptr<GLTextureManager> textureManager() const;
    std::shared_ptr<GLShaderManager> shaderManager() const override;
    // A texture from the tree's pool; empty without a tree.
    std::shared_ptr<GLTexture> generateTexture(int width, int height) override;

    // --- Effect list (the layer owns its effects) ---
    // Appends the effect; null and an effect already in the list are refused (false), so that
    // no effect is ever deleted twice.
    bool addEffect(RenderEffect* effect);
    // Inserts at index, or appends past the end; an effect already in the list is ignored.
    void insertEffectAt(RenderEffect* effect, size_t index);
    // Takes the effect out of the list (every occurrence) and deletes it once when destroy.
    void removeEffect(RenderEffect* effect, bool destroy);
    void clearEffects();
    RenderEffect* getEffectByIndex(size_t index) const;
    // The first effect of that exact match name.
    RenderEffect* getEffectByName(const std::string& matchName) const;
    const std::vector<RenderEffect*>& effects() const { return mEffects; }
    // More effects than WorkLimits::kMaxLayerEffects allows: the tree is refused where it is
    // built, and readers build no further effects for the layer.
    bool carriesTooManyEffects() const;
    // Effects whose root group is enabled; 0 while the effects switch (0x4) is off.
    int numValidEffects() const;
    RenderEffect* lastValidEffect() const;
    const std::shared_ptr<IndexedGroupStream>& effectParade() const { return mEffectParade; }

    // --- Timing (RenderLayerTiming.cpp) ---
    TimeUnit parentTimeToLocalTime(const TimeUnit& parentTime) const;
    TimeUnit localTimeToParentTime(const TimeUnit& localTime) const;
    TimeUnit localTimeToSourceTime(const TimeUnit& localTime) const;
    TimeUnit parentTimeToSourceTime(const TimeUnit& parentTime) const;
    // Sets or clears the stretch map (key: parent ms since the in point, value: local seconds)
    // and builds its inverse.
    void setStretchStream(const std::shared_ptr<KeyframeStream>& stream);
    const std::shared_ptr<KeyframeStream>& stretchStream() const { return mStretchStream; }
    const std::shared_ptr<KeyframeStream>& inverseStretchStream() const {
        return mInverseStretchStream;
    }
    // Installs a copy of the record, or clears it when empty; false (nothing changed) when the
    // kept head and tail are longer than the layer.
    bool setTimeExtendData(const std::shared_ptr<LayerTimeExtendData>& data);
    const std::shared_ptr<LayerTimeExtendData>& timeExtendData() const { return mTimeExtendData; }
    double unextendedLocalIn() const { return mUnextendedLocalIn; }
    double unextendedLocalDuration() const { return mUnextendedLocalDuration; }
    double stretch() const { return mStretch; }
    void setStretch(double stretch) { mStretch = stretch; }
    const std::shared_ptr<KeyframeStream>& timeRemapStream() const { return mTimeRemapStream; }
    // In [in point, out point) (or [out, in) for a negative duration), within 1e-6 s; never
    // with a zero stretch.
    bool visibleAt(const TimeUnit& parentTime) const;
    // Whether the layer's picture exists at that time: sources that run out (videos, nested
    // compositions) only while visible; everything else always.
    bool usableAt(const TimeUnit& parentTime) const;

    // --- Transform (RenderLayerTransform.cpp) ---
    const std::shared_ptr<TransformManager>& transformManager() const { return mTransformManager; }
    void setAnchor(const Vec3T<float>& anchor);
    void setPosition(const Vec3T<float>& position);
    // Degrees.
    void setRotation(const Vec3T<float>& degrees);
    // Factors (1 = 100 %).
    void setScale(const Vec3T<float>& factors);
    // 0..1.
    void setAlpha(float alpha);
    void setTransform(const Vec3T<float>& anchor, const Vec3T<float>& position,
                      const Vec3T<float>& degrees, const Vec3T<float>& factors);
    Vec3T<float> anchor() const;
    Vec3T<float> position() const;
    Vec3T<float> rotation() const;
    Vec3T<float> scale() const;
    float alpha() const;
    // The opacity times that of the collapsed owners showing this composition.
    float getCurrentAlpha() const;
    const Mat4T<float>& getLayerLocalAETransform() const { return mLayerLocalTransform; }
    void setLayerLocalAETransform(const Mat4T<float>& matrix);
    const Vec2T<float>& extendShift() const { return mExtendShift; }

    // The layer's own matrix from the current values (anchored: with the anchor offset).
    Mat4T<float> getAETransform(bool anchored) const;
    Mat4T<float> getAETransform2d(bool anchored) const;
    // The same at the local time of a parent time.
    Mat4T<float> getAETransform(const TimeUnit& parentTime, bool anchored) const;
    Mat4T<float> getAETransform2d(const TimeUnit& parentTime, bool anchored) const;
    // Through parent links only.
    Mat4T<float> getWorldAETransformNoCollapse(const TimeUnit& parentTime, bool anchored) const;
    Mat4T<float> getWorldAETransformNoCollapse2d(const TimeUnit& parentTime, bool anchored) const;
    // Current values, through parent links or, without one, the collapsed owner.
    Mat4T<float> getCurrentWorldAETransform(bool anchored) const;
    Mat4T<float> getCurrentWorldAETransform2d(bool anchored) const;
    // The compositor's matrix: world x extend shift x layer-local matrix.
    Mat4T<float> getCurrentWorldAETransformWithLocal() const;

    Vec3T<float> localPointToCompPoint(const Vec3T<float>& point, CoordinateSystemMode mode,
                                       const TimeUnit& parentTime) const;
    Vec3T<float> compPointToLocalPoint(const Vec3T<float>& point, CoordinateSystemMode mode,
                                       const TimeUnit& parentTime) const;
    // Through the camera (3D) or the composition's orthographic projection (2D), to composition
    // pixels with the origin at the bottom left and the projected depth.
    Vec3T<float> localPointToCompPoint(const Vec3T<float>& point, const TimeUnit& parentTime) const;
    Vec3T<float> compPointToLocalPoint(const Vec3T<float>& point, const TimeUnit& parentTime) const;

    // --- Drawing (RenderLayerDrawing.cpp) ---
    LayerSizeExtendData& layerSizeExtendData() { return mSizeExtendData; }
    // The record the effect chain would produce at that time, without drawing; matrix is moved
    // so that it maps extended-texture coordinates to layer coordinates.
    LayerSizeExtendData calculateFinalSize(const TimeUnit& parentTime, Mat4T<float>& matrix);

protected:
    // For layers whose picture runs out outside their visible span (videos, nested compositions,
    // custom providers); the source layer answers for its source.
    virtual bool contentFollowsVisibility() const { return false; }
    // The next layer of a walk over parent links: the linked layer, else (when asked) the
    // collapsed owner. Null when there is none, when the walk passed it already (a loop: it then
    // counts as no parent) or when the walk is too deep; both are reported once per layer.
    const RenderLayer* walkParent(LayerLinkWalk& walk, bool withCollapseOwner) const;
    // Steps 2 to 6 of the centred world matrix: own (the layer's anchored matrix) under its
    // parent, moved to the centred, y-up frame of the composition.
    Mat4T<float> centredWorldTransform(const Mat4T<float>& own) const;
    void markCompDirty();

    RenderComp* mParentComp;
    std::string mUIKey;
    bool mSuppressCollapse = false;
    std::string mLayerID;
    std::string mLinkedLayerID;
    int32_t mLayerKind;
    int32_t mLayerFlags = kInitialFlags;
    double mStretch = 1.0;
    std::shared_ptr<KeyframeStream> mInverseStretchStream;
    std::shared_ptr<KeyframeStream> mStretchStream;
    TimeUnit mStartTime;
    TimeUnit mInPoint;
    TimeUnit mDuration;
    std::shared_ptr<LayerTimeExtendData> mTimeExtendData;
    double mUnextendedLocalIn = 0.0;
    double mUnextendedLocalDuration = 0.0;
    std::shared_ptr<KeyframeStream> mTimeRemapStream;
    std::shared_ptr<TransformManager> mTransformManager;
    std::shared_ptr<IndexedGroupStream> mEffectParade;
    std::vector<RenderEffect*> mEffects;
    LayerResampleMode mResampleMode = 0;
    Mat4T<float> mLayerLocalTransform;
    Vec2T<float> mExtendShift;
    LayerSizeExtendData mSizeExtendData;

private:
    Mat4T<float> worldNoCollapse(const TimeUnit& parentTime, bool anchored, bool force2D,
                                 LayerLinkWalk& walk) const;
    Mat4T<float> currentWorld(bool anchored, bool force2D, LayerLinkWalk& walk) const;
    double compFrameRate() const;
    TimeUnit compCurrentTime() const;
    void attachStreams();

    // A link cycle or an over-deep chain through this layer was reported already.
    mutable bool mLinkProblemReported = false;
};

}  // namespace Tolvane::Core
