// A composition: a layer that holds layers. It is a RenderLayer (kind -1), so another
// composition can show it through a layer, and a LayerManager, so it owns a banded layer list in
// drawing order. The root of every render tree, the render manager, is itself a composition.
//
// This class keeps the composition's clock (frame rate, duration, current time), its size and
// orthographic projection, the collapsed owner that currently shows it, and its cameras and
// lights. Layers reach their composition for their frame rate and current time, for the layer
// with a given id (parent links), for the camera of 3D conversions and to mark the content
// dirty after a change.
//
// Used on the drawing thread of its tree; other threads change it under the render manager's
// draw lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Render/Foundation/Mat4T.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Tree/LayerManager.h"
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

class RenderAVLayer;
class RenderCameraLayer;
class RenderLightLayer;

class RenderComp : public RenderLayer, public LayerManager {
public:
    static constexpr double kDefaultFrameRate = 30.0;
    // Half the horizontal angle of view of the default camera (39.6 degrees in all).
    static constexpr float kDefaultCameraHalfAngle = 19.8f;

    // The main composition of a tree (the render manager's base). The final full-screen pass
    // draws to outputTexture (0: none) or outputFramebuffer (-1: none), flipped when asked.
    RenderComp(RenderComp* parent, const std::string& name, bool flip, unsigned int outputTexture,
               int outputFramebuffer);
    // An ordinary composition, registered with the tree's render manager under its name; the
    // parent must belong to a tree.
    RenderComp(RenderComp* parent, const std::string& name);
    // The same, with a size and a duration in frames at 30 fps.
    RenderComp(RenderComp* parent, int width, int height, unsigned long frames,
               const std::string& name);
    ~RenderComp() override;

    // --- RenderLayer ---
    // Chooses the current camera and prepares the layers' transforms (prepareDataForTime).
    void prepareForFrame(const TimeUnit& time) override;
    void unprepare() override;
    // The size of the composition that shows this one collapsed, else its own.
    int width(bool scaled) const override;
    int height(bool scaled) const override;
    bool hasAnimation() override;
    bool hasContent() const override { return true; }
    // The composition's own clock.
    TimeUnit currentLocalTime() const override;

    // --- LayerManager ---
    // Re-parents the layer, marks the content dirty and keeps the camera list.
    void layerAdded(RenderLayer* layer) override;
    void layerRemoved(RenderLayer* layer) override;

    // --- Composition ---
    virtual bool isDynamic() const { return false; }
    // The composition's own size (not its collapsed owner's); scaled by the resolution ratio
    // when asked.
    virtual int compWidth(bool scaled) const;
    virtual int compHeight(bool scaled) const;
    // The duration and current time keep their seconds and take the new rate.
    virtual void setFrameRate(double fps);
    // Clamps to [0, last frame]; false when it had to clamp.
    virtual bool setCurrentCompTime(const TimeUnit& time);
    // Frame count of the duration (ceiling rule).
    virtual int64_t durationFrame() const;

    // Own size and the orthographic projection that maps a composition point (x, y), origin at a
    // corner, to clip coordinates (2x/w - 1, 2y/h - 1).
    void setCompSize(int width, int height);
    void setCompDuration(unsigned long frames, bool adjustLayers);
    // With adjustLayers, layers with time extension first grow or shrink by the same delta.
    void setCompDuration(const TimeUnit& duration, bool adjustLayers);
    double duration() const { return mCompDuration.seconds(); }
    // The own rate, or (own rate 0) the render manager's; 0 when that is 0 too.
    double frameRate() const;
    const std::string& name() const { return mCompName; }
    bool isMainComp() const { return mCompKind == 1; }

    void markContentDirty(bool dirty) { mContentDirty = dirty; }
    bool isContentDirty() const { return mContentDirty; }

    // The layer currently showing this composition (set by the composition source).
    void setCurrentOwner(RenderAVLayer* owner) { mCurrentOwner = owner; }
    RenderAVLayer* currentOwner() const { return mCurrentOwner; }
    // The composition that really draws this one: up through collapsed owners.
    RenderComp* realRenderComp() const;
    const Mat4T<float>& compOrthoProjectionMatrix() const;

    // The last camera added that is enabled and visible at the time; null when none.
    RenderCameraLayer* cameraLayerInternal(const TimeUnit& time) const;
    // The camera that draws: the current camera of realRenderComp(), else its default camera.
    RenderCameraLayer* cameraLayer();
    // Made on first use: film of the composition size, horizontal angle of view 39.6 degrees,
    // looking at the composition's centre from -focal length.
    RenderCameraLayer* getDefaultCamera();
    const std::vector<RenderCameraLayer*>& cameras() const { return mCameras; }
    RenderCameraLayer* currentCamera() const { return mCurrentCamera; }
    // Layers of kind 1, in list order.
    std::vector<RenderLightLayer*> lightLayers() const;

    // Chooses the current camera for the time (keeping the previous one when none qualifies)
    // and prepares every layer's transform at its local time; layers not visible at the time are
    // unprepared, visible layers without content are prepared.
    void prepareDataForTime(const TimeUnit& time);

protected:
    bool mContentDirty = true;
    int32_t mCompKind = 0;
    double mFrameRate = kDefaultFrameRate;
    TimeUnit mCompDuration;
    std::string mCompName;
    TimeUnit mCurrentCompTime;
    Mat4T<float> mOrthoProjectionMatrix;
    RenderAVLayer* mCurrentOwner = nullptr;
    std::vector<RenderCameraLayer*> mCameras;
    RenderCameraLayer* mCurrentCamera = nullptr;
    RenderCameraLayer* mDefaultCamera = nullptr;
};

}  // namespace Core
}  // namespace Tolvane
