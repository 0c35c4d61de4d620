// The camera feed of a render context in camera mode. With its first camera the manager adds a
// layer of its own at the bottom of the main composition's camera band; that layer shows the camera
// directly, filling the output (no camera template), or a camera template's main composition,
// inside which the layers that stand for the camera (those showing the template's camera key) are
// switched to the camera. On the layers that show the camera it keeps the live effects: chroma
// key, skin touch-up, beauty and face reshape, from four settings records.
//
// Changes are queued and applied on the drawing thread: the render context calls
// checkTemplateChange at the start of every draw, which removes a template asked away, builds a
// template queued by setTemplate (a copy of its Config, so the caller's may change), and applies
// the settings records changed since (dirty bits; setting equal values queues nothing).
//
// An effect is made on the camera layers only when its class exists in the effect registry and
// the manager knows how to give it its values (kLiveEffects in the .cpp); until then that record
// changes nothing. Enabling reshape claims the camera source's face-landmark graph (started with
// the library loaded), and disabling it drops the claim: the graph stops once no face sticker
// wants it either.
//
// Threads: the constructor, checkTemplateChange, setCurrentTime and the destructor run on the
// drawing thread (the render context's); setProvider during the player's set-up, before drawing
// starts, or on the drawing thread; setTemplate, the setters and the getters on any thread. One
// mutex guards the queue, the provider and ids, the settings and the dirty bits; the drawing
// thread holds it for the whole check (a template load blocks the setters meanwhile). The check
// also holds the render manager's draw lock, taken first, as every change of the tree from
// another thread does.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Camera/CameraTemplateSettings.h"
#include "Camera/OverlayTemplateBuilder.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class BaseVideoSourceProvider;
class Config;
class RenderAVLayer;
class RenderComp;
class RenderManager;

class CameraTemplateManager {
public:
    // The id the camera's source takes in the tree.
    static constexpr const char* kCameraSourceId = "camera_source___0";
    // The two values the face effects (reshaping, face stickers) make a landmark graph with.
    static constexpr bool kLandmarkGraphFlag = false;
    static constexpr int kLandmarkGraphMode = 1;

    // Dirty bits of the settings records.
    enum SettingsBit : int32_t {
        kChromaKeyBit = 1,
        kFaceBeautyBit = 2,
        kFaceBeauty2Bit = 4,
        kFaceReshapeBit = 8,
        kAllSettingsBits = 15,
    };

    // builder builds camera templates into the context (may be empty: no template can then be
    // shown).
    CameraTemplateManager(RenderManager* context, OverlayTemplateBuilder builder);
    virtual ~CameraTemplateManager();
    CameraTemplateManager(const CameraTemplateManager&) = delete;
    CameraTemplateManager& operator=(const CameraTemplateManager&) = delete;

    // Registers the camera's source (replacing an earlier one) and keeps the provider; null
    // takes the camera away. The first provider adds the camera layer (disabled, id
    // "ze_camera_default_<counter>") to the context's main composition.
    void setProvider(const std::shared_ptr<BaseVideoSourceProvider>& provider);
    // Queues a copy of a valid camera template (type bit 0x100) within the table of limits
    // (OverlayLimits) for the next check: true. Any other config, or null, asks the current
    // template away: false. A template that, once built, would make a frame of the tree draw
    // more layers than the table allows is taken out again, as one that cannot be built. False with
    // "no camera provider" while no camera source is set. onLoaded is kept in every case and called
    // once, on the drawing thread, after a queued template has been shown.
    bool setTemplate(Config* config, std::function<void()> onLoaded);
    // Whether the template last queued by setTemplate was taken out again when it was built
    // (it could not be built, or drew too many layers); false again with the next setTemplate.
    // Any thread.
    bool templateRefused() const { return mRefused.load(); }
    // The drawing thread, before each draw.
    void checkTemplateChange();

    void setChromaKeySettings(const ChromaKeySettings& settings);
    void setFaceBeautySettings(const FaceBeautySettings& settings);
    void setFaceBeautySettings2(const FaceBeautySettings2& settings);
    void setFaceReshapeSettings(const FaceReshapeSettings& settings);
    ChromaKeySettings chromaKeySettings() const;
    FaceBeautySettings faceBeautySettings() const;
    FaceBeautySettings2 faceBeautySettings2() const;
    FaceReshapeSettings faceReshapeSettings() const;

    // The camera template's main composition's clock (CameraMainComp): the host frame of time
    // mapped through the template's camera record; always true.
    bool setCurrentTime(RenderComp* comp, const TimeUnit& time);

    // --- Read by tests and tools ---
    // Null before the first provider.
    RenderAVLayer* cameraLayer() const { return mCameraLayer; }
    // The layers that show the camera and carry the live effects.
    std::vector<RenderAVLayer*> cameraLayers() const;
    std::string cameraSourceId() const;
    // Empty while no template is shown.
    std::string templateSourceId() const;
    // The SettingsBit of every record changed since the last check.
    int32_t pendingSettings() const;

private:
    void removeTemplate();
    void addTemplate();
    void loadCameraTemplate(Config* config);
    void setCameraLayerFitType(RenderComp* comp, RenderAVLayer* layer);
    void updateEffectParams();
    // Takes out of the tree what a template build left (sources and compositions).
    void removeBuiltTemplate();
    // The camera layer's in point, start time and length from the context's clock.
    void placeCameraLayer();
    // Claims the camera source's landmark graph for reshaping, or drops the claim.
    void setLandmarkDetection(bool on);

    RenderManager* mContext;
    OverlayTemplateBuilder mBuilder;
    std::unique_ptr<Config> mCurrent;
    std::unique_ptr<Config> mPending;
    std::string mCameraSourceId;
    std::shared_ptr<BaseVideoSourceProvider> mProvider;
    std::string mTemplateSourceId;
    std::map<std::string, RenderComp*> mTemplateComps;
    std::vector<std::string> mTemplateSourceIds;
    std::vector<RenderAVLayer*> mCameraLayers;
    RenderAVLayer* mCameraLayer = nullptr;
    mutable std::mutex mMutex;
    bool mRemoveRequested = false;
    std::atomic<bool> mRefused{false};
    std::function<void()> mOnLoaded;
    int32_t mDirty = 0;
    ChromaKeySettings mChromaKey;
    FaceBeautySettings mSkinTouch;
    FaceBeautySettings2 mBeauty;
    FaceReshapeSettings mReshape;
};

}  // namespace Tolvane::Core
