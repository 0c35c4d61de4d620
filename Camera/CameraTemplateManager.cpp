/*
 * Shows the live camera in the render tree, alone or inside a camera template, and keeps keying
 * and face effects on its layers in step with the settings. setTemplate and the settings setters
 * just record what is wanted under mMutex; setProvider exchanges the camera source at once.
 * checkTemplateChange then changes the tree in a fixed order: remove the old template, add the new
 * one or the bare camera, update the effects. The manager's own layer shows either the template's
 * main composition or the camera, and its disabled state tells addTemplate that something has to
 * be put up.
 */
#include "Camera/CameraTemplateManager.h"

#include <algorithm>
#include <utility>

#include "Camera/CameraLayerFit.h"
#include "Camera/CameraMainComp.h"
#include "Camera/CameraTemplateTiming.h"
#include "Camera/OverlayLimits.h"
#include "Render/Effects/Blur/GaussianBlurEffect.h"
#include "Render/Effects/Face/FaceBeauty.h"
#include "Render/Effects/Face/FaceReshape.h"
#include "Render/Effects/Face/FaceTouch.h"
#include "Render/Effects/Keying/ChromaKeyEffect.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/CameraTemplateData.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

// Blur of the fill behind a camera layer fitted inside its composition, in template pixels.
constexpr float kFillBlurScale = 20.0f;

// References to the manager's own fields, gathered for one run of updateEffectParams under mMutex;
// not to be kept after it.
struct LiveSettings {
    const ChromaKeySettings& chromaKey;
    const FaceBeautySettings& skinTouch;
    const FaceBeautySettings2& beauty;
    const FaceReshapeSettings& reshape;
};

// Gives a live effect the values of its record.
using ApplyFunction = void (*)(RenderEffect* effect, const LiveSettings& settings);

// Ties a settings bit to the name its effect is found and created by, and to the function that
// fills it.
struct LiveEffect {
    int32_t bit;
    const char* matchName;
    ApplyFunction apply;
};

// The chroma key takes the record's key colour and its similarity, smoothness and spill reduction
// (thousandths of the key distance) as they stand.
void applyChromaKey(RenderEffect* effect, const LiveSettings& settings) {
    // Effects are looked up by name, so the class is checked here; one of another class is left
    // untouched.
    auto* key = dynamic_cast<ChromaKeyEffect*>(effect);
    if (key == nullptr) return;
    const ChromaKeySettings& record = settings.chromaKey;
    key->setKeyColor(record.keyColor);
    key->setSmoothness(static_cast<float>(record.smoothness));
    key->setSpillReduce(static_cast<float>(record.spillReduction));
    key->setSimilarity(static_cast<float>(record.similarity));
}

// Skin touch-up: the record's values as they stand, the hue in hundredths.
void applySkinTouch(RenderEffect* effect, const LiveSettings& settings) {
    auto* touch = dynamic_cast<FaceTouch*>(effect);
    if (touch == nullptr) return;
    const FaceBeautySettings& record = settings.skinTouch;
    touch->setBlurAmount(static_cast<float>(record.blur));
    touch->setWhiten(static_cast<float>(record.whiten));
    touch->setRedden(static_cast<float>(record.redden));
    touch->setPinking(static_cast<float>(record.pinking));
    touch->setSkinColorRange(static_cast<float>(record.skinColorRange));
    // A record value of 50 becomes 0.5.
    touch->setSkinHue(static_cast<float>(record.skinHue) / 100.0f);
}

// Negative intensities count as 0.
void applyBeauty(RenderEffect* effect, const LiveSettings& settings) {
    auto* beauty = dynamic_cast<FaceBeauty*>(effect);
    if (beauty == nullptr) return;
    const FaceBeautySettings2& record = settings.beauty;
    // Clamped before the cast, because -1 as an unsigned value would be 4294967295.
    beauty->setAdjustIntensity(static_cast<uint32_t>(std::max(record.adjust, 0)));
    beauty->setComplexionIntensity(static_cast<uint32_t>(std::max(record.complexion, 0)));
}

// The record's values are percents of the warp strengths (the nose width runs the other way).
void applyReshape(RenderEffect* effect, const LiveSettings& settings) {
    auto* reshape = dynamic_cast<FaceReshape*>(effect);
    if (reshape == nullptr) return;
    const FaceReshapeSettings& record = settings.reshape;
    // Converts to float before dividing, which keeps fractions: 25 over 50 gives 0.5, the mouth's
    // 25 over 100 gives 0.25, and the nose width's 25 over -50 gives -0.5.
    const auto ratio = [](int32_t value, float scale) { return static_cast<float>(value) / scale; };
    reshape->updateFaceShaveStrength(ratio(record.smallChin, 50));
    reshape->updateEyeEnlargeStrength(ratio(record.bigEye, 50));
    reshape->updateChinChangeStrength(ratio(record.chinStrength, 50));
    reshape->updateFaceSlimStrength(ratio(record.smallFace, 50));
    reshape->updateMouthAdjustStrength(ratio(record.smallMouth, 100));
    reshape->updateNoseAdjustStrength(ratio(record.noseStrength, 50));
    reshape->updateNoseWidthStrength(ratio(record.noseWidth, -50));
    reshape->updateForeHeadStrength(ratio(record.foreheadStrength, 50));
}

// updateEffectParams walks this table from the top, so its order is also the order in which
// missing effects are added to a layer.
constexpr LiveEffect kLiveEffects[] = {
    {CameraTemplateManager::kChromaKeyBit, ChromaKeyEffect::kMatchName, &applyChromaKey},
    {CameraTemplateManager::kFaceBeautyBit, FaceTouch::kMatchName, &applySkinTouch},
    {CameraTemplateManager::kFaceBeauty2Bit, FaceBeauty::kMatchName, &applyBeauty},
    {CameraTemplateManager::kFaceReshapeBit, FaceReshape::kMatchName, &applyReshape},
};

Vec3T<float> centreOf(float width, float height) {
    return Vec3T<float>(0.5f * width, 0.5f * height, 0.0f);
}

}  // namespace

// An empty builder is accepted; loadCameraTemplate then builds nothing and addTemplate falls back
// to the bare camera.
CameraTemplateManager::CameraTemplateManager(RenderManager* context, OverlayTemplateBuilder builder)
    : mContext(context), mBuilder(std::move(builder)) {}

CameraTemplateManager::~CameraTemplateManager() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Gets removeTemplate past its early return even when no change was waiting.
    mRemoveRequested = true;
    removeTemplate();
    mPending.reset();
    if (mCameraLayer != nullptr) {
        // The layer leaves the tree and lets go of its source before it is deleted, and the camera
        // source goes last, after the layers that showed it.
        mContext->removeLayer(mCameraLayer);
        mCameraLayer->removeSource();
        delete mCameraLayer;
        mCameraLayer = nullptr;
    }
    if (!mCameraSourceId.empty()) mContext->removeSource(mCameraSourceId, true);
}

void CameraTemplateManager::setProvider(const std::shared_ptr<BaseVideoSourceProvider>& provider) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mCameraLayer == nullptr && provider) {
        // Made with the first camera, so that trees without one keep their layers as built.
        mCameraLayer = new RenderAVLayer(mContext);
        mCameraLayer->setLayerId("ze_camera_default_" + Unique::getUniqueCounter());
        // Stays disabled until addTemplate gives it a source, so it never draws empty.
        mCameraLayer->setEnabled(false);
        mContext->addLayer(mCameraLayer, true, GroupCameraTemplate);
    }
    if (!mCameraSourceId.empty()) {
        // Nothing may go on drawing the old source: its layers let go of it, the manager's own
        // layer shows the new camera at the next check, and a template shown is built again.
        if (AVSource* old = mContext->source(mCameraSourceId)) {
            for (RenderAVLayer* layer : old->passesUseThisSource()) layer->removeSource();
        }
        mContext->removeSource(mCameraSourceId, true);
        mCameraSourceId.clear();
        // The layer exists here: a source id is set only for a non-null provider, and the first of
        // those made the layer. Disabling it makes the next addTemplate run in full.
        mCameraLayer->setEnabled(false);
        // A template already waiting wins over the one shown. If the new provider is null, the
        // copy stays pending after the old template is removed, and is built once a camera is set
        // again.
        if (mCurrent && !mPending) mPending = std::make_unique<Config>(*mCurrent);
    }
    if (provider) {
        // A null provider skips this and leaves the id empty, which setTemplate and addTemplate
        // read as no camera.
        mCameraSourceId = mContext->createCustomVideoProviderSource(provider, kCameraSourceId, 0.0);
    }
    mProvider = provider;
}

bool CameraTemplateManager::setTemplate(Config* config, std::function<void()> onLoaded) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnLoaded = std::move(onLoaded);
    mRefused.store(false);
    if (mCameraSourceId.empty()) {
        ZELogError("no camera provider");
        return false;
    }
    if (config != nullptr && config->isValid() &&
        (config->templateType() & TemplateTypeCamera) != 0 &&
        OverlayLimits::templateFits(*config, "camera")) {
        // Works on a copy, so the caller keeps its own Config and may change it before the next
        // check.
        mPending = std::make_unique<Config>(*config);
        return true;
    }
    // A null or unfit config also cancels a template still waiting and has the one shown removed
    // at the next check, so passing null is how to return to the bare camera; the result is false
    // then too.
    mPending.reset();
    mRemoveRequested = true;
    return false;
}

// Meant to run on every draw: with nothing pending, the layer enabled and no dirty bits, the three
// steps return without touching the tree.
void CameraTemplateManager::checkTemplateChange() {
    std::function<void()> loaded;
    {
        // Other threads change the tree under the draw lock; this check changes it too.
        DrawLockHold hold(mContext);
        // The draw lock is taken before mMutex. Code that holds mMutex must not wait for the draw
        // lock, or the two threads could block each other.
        std::lock_guard<std::mutex> lock(mMutex);
        // Read now because addTemplate moves mPending away.
        const bool adding = mPending != nullptr;
        removeTemplate();
        addTemplate();
        // The callback runs once the template shows, outside the lock (it may call the setters).
        if (adding && mCurrent && !mTemplateSourceId.empty()) {
            loaded = std::move(mOnLoaded);
            // A moved-from function has an unspecified state; clearing it makes sure the callback
            // runs once.
            mOnLoaded = nullptr;
        }
        // Comes last, since addTemplate marks all settings dirty: new camera layers get their
        // effects in the same check, before they are drawn.
        updateEffectParams();
    }
    if (loaded) loaded();
}

void CameraTemplateManager::removeTemplate() {
    if (!mRemoveRequested && !mPending) return;
    mRemoveRequested = false;
    // With the bare camera on screen there is nothing to tear down; the request is used up and the
    // layer stays enabled.
    if (!mCurrent) return;
    // These pointers lead into the compositions removed below, so they are dropped first.
    mCameraLayers.clear();
    mCameraLayer->removeSource();
    // With no template waiting, this is what makes addTemplate put the bare camera back.
    mCameraLayer->setEnabled(false);
    removeBuiltTemplate();
    mCurrent.reset();
}

void CameraTemplateManager::removeBuiltTemplate() {
    // Layers let go of their sources first, then the source showing the template's main
    // composition goes while that composition still exists, then the compositions, then the
    // sources they showed.
    for (auto& entry : mTemplateComps) entry.second->clearLayerSource();
    if (!mTemplateSourceId.empty()) mContext->removeSource(mTemplateSourceId, true);
    for (auto& entry : mTemplateComps) mContext->removeComp(entry.first, true);
    for (const std::string& id : mTemplateSourceIds) mContext->removeSource(id, true);
    mTemplateComps.clear();
    mTemplateSourceIds.clear();
    mTemplateSourceId.clear();
}

// Starts the layer at the current time, for the full length of the output: placed at frame 30 of
// 100, it runs to frame 130. The identity transform wipes the scale and centring left from showing
// the bare camera.
void CameraTemplateManager::placeCameraLayer() {
    const TimeUnit now = mContext->currentLocalTime();
    mCameraLayer->setLayerInPoint(now);
    mCameraLayer->setLayerStartTime(now);
    mCameraLayer->setLayerDuration(
        TimeUnit(static_cast<int64_t>(mContext->durationFrame()), mContext->frameRate()));
    mCameraLayer->setTransform(Vec3T<float>(0, 0, 0), Vec3T<float>(0, 0, 0), Vec3T<float>(0, 0, 0),
                               Vec3T<float>(1, 1, 1));
}

void CameraTemplateManager::addTemplate() {
    if (!mProvider || mCameraSourceId.empty()) return;
    // The usual case on a draw: something is shown already and nothing waits.
    if (!mPending && mCameraLayer->enabled()) return;
    // When a template replaces the bare camera, the list still holds the manager's own layer. Its
    // effects must go before loading resets the list, or they would act on the whole template as
    // well as on the camera layers inside it.
    for (RenderAVLayer* layer : mCameraLayers) layer->clearEffects();
    if (mPending) {
        // Made current before loading, because setCameraLayerFitType reads the fit type through
        // mCurrent.
        mCurrent = std::move(mPending);
        loadCameraTemplate(mCurrent.get());
        if (!mTemplateSourceId.empty()) {
            mCameraLayer->setSourceID(mTemplateSourceId, true);
            // Checked with the finished template connected; one that exceeds the limits takes the
            // same way out as one that failed to build.
            if (OverlayLimits::treeFits(*mContext, "camera template")) {
                placeCameraLayer();
                mCameraLayer->setEnabled(true);
                mCameraLayer->contentLoaded();
                mDirty = kAllSettingsBits;
                return;
            }
            // The layer lets go before removeBuiltTemplate takes the source away.
            mCameraLayer->removeSource();
        }
        ZELogError("The camera template could not be built; the camera is shown alone");
        // Also clears a partial build, where compositions exist but no main one was made.
        removeBuiltTemplate();
        mCurrent.reset();
        mRefused.store(true);
    }
    // Drops pointers to layers of a template that has just been removed; from here on the
    // manager's own layer is the one that carries the effects.
    mCameraLayers.clear();
    mCameraLayers.push_back(mCameraLayer);
    mCameraLayer->setSourceID(mCameraSourceId, true);
    placeCameraLayer();
    mCameraLayer->setEnabled(true);
    mCameraLayer->contentLoaded();
    // The camera fills the output, its overflow cropped.
    const VideoSourceMetadata& metadata = mProvider->getMetadata();
    const float w = static_cast<float>(metadata.width);
    const float h = static_cast<float>(metadata.height);
    const float outW = static_cast<float>(mContext->width(false));
    const float outH = static_cast<float>(mContext->height(false));
    // Covers the output: a 720 x 1280 camera in a 1080 x 1080 output gives max(1.5, 0.84) = 1.5,
    // so the picture becomes 1080 x 1920 and loses 420 rows at the top and at the bottom. An
    // unknown size keeps scale 1.
    const float s = w > 0 && h > 0 ? std::max(outW / w, outH / h) : 1.0f;
    mCameraLayer->setTransform(centreOf(w, h), centreOf(outW, outH), Vec3T<float>(0, 0, 0),
                               Vec3T<float>(s, s, 1));
    // The layer carries no effects at this point, so the settings have to be applied again even if
    // none has changed.
    mDirty = kAllSettingsBits;
}

// Builds the compositions, then swaps the camera in for the template's placeholder. Success shows
// in mTemplateSourceId: it stays empty when there was nothing to build or no main composition was
// made, and addTemplate tests for that.
void CameraTemplateManager::loadCameraTemplate(Config* config) {
    if (config != nullptr && config->isValid() && !config->mainCompName().empty() && mBuilder) {
        CameraMainComp* main = nullptr;
        // Captures the local variable main by reference, so the factory must not be called after
        // mBuilder returns.
        OverlayMainCompFactory factory = [this, &main](RenderManager* manager,
                                                       const std::string& name) -> RenderComp* {
            auto* comp = new CameraMainComp(this, manager, name);
            // The constructor registers the composition by name, so a lookup that finds another
            // one means the name was taken.
            if (manager->comp(name) != comp) {
                // A composition of that name is in the tree already: this one would be unowned.
                delete comp;
                return nullptr;
            }
            main = comp;
            return comp;
        };
        OverlayTemplate built;
        mBuilder(config, factory, built);
        mTemplateComps = built.comps;
        mTemplateSourceIds = built.sourceIds;
        if (main != nullptr) {
            // Listed with the others so that it is searched for camera layers and removed along
            // with them.
            mTemplateComps[main->name()] = main;
            mTemplateSourceId = mContext->createCompSource(main, main->name(), std::string());
        }
    }
    mCameraLayers.clear();
    const CameraTemplateData* record = config != nullptr ? config->cameraTemplateData() : nullptr;
    for (auto& entry : mTemplateComps) {
        if (record == nullptr) break;
        RenderComp* comp = entry.second;
        for (RenderLayer* layer : comp->layers()) {
            auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
            // Layers whose source is the record's camera key are placeholders; any other layer
            // keeps its source.
            if (avLayer == nullptr || !avLayer->hasContent() ||
                avLayer->sourceID() != record->cameraKey) {
                continue;
            }
            avLayer->setSourceID(mCameraSourceId, true);
            // Follows setSourceID because the fit is computed from the size of the layer's source.
            setCameraLayerFitType(comp, avLayer);
            // The blurred fill is not listed, so keying and face effects stay off it.
            mCameraLayers.push_back(avLayer);
        }
    }
    // Runs after the camera is in place, so the content is reported loaded with its final sources.
    for (auto& entry : mTemplateComps) {
        entry.second->setOITBlend(false);
        entry.second->contentLoaded();
    }
}

void CameraTemplateManager::setCameraLayerFitType(RenderComp* comp, RenderAVLayer* layer) {
    const CameraTemplateData* record = mCurrent ? mCurrent->cameraTemplateData() : nullptr;
    const int fitType = record != nullptr ? record->filling : 2;
    AVSource* source = layer->layerSource();
    const float sourceW = source != nullptr ? static_cast<float>(source->width(false)) : 0.0f;
    const float sourceH = source != nullptr ? static_cast<float>(source->height(false)) : 0.0f;
    const float compW = static_cast<float>(comp->compWidth(false));
    const float compH = static_cast<float>(comp->compHeight(false));
    // Avoids dividing by zero; the layer then keeps the placement the template gave it.
    if (sourceW <= 0 || sourceH <= 0) return;
    const float sx = compW / sourceW;
    const float sy = compH / sourceH;
    // The anchor is in source pixels and the position in composition pixels; joining the two
    // centres keeps the layer centred at any scale.
    layer->setAnchor(centreOf(sourceW, sourceH));
    layer->setPosition(centreOf(compW, compH));
    // A 720 x 1280 camera in a 1080 x 1080 composition has sx 1.5 and sy 0.84: type 1 shows it
    // about 608 wide and 1080 high, and the fill below uses 1.5 to cover the sides.
    const CameraLayerFit fit = CameraFitForType(fitType, sx, sy);
    if (fit.setsScale) layer->setScale(Vec3T<float>(fit.scale, fit.scale, 1));
    if (!fit.blurredFill) return;

    // The camera once more, filling the composition and blurred, below everything else.
    auto* fill = new RenderAVLayer(comp);
    // Shares the camera layer's timing, so both appear and end together.
    fill->setLayerStartTime(layer->layerStartTime());
    fill->setLayerInPoint(layer->layerInPoint());
    fill->setLayerDuration(layer->layerDuration());
    fill->setSourceID(mCameraSourceId, true);
    const float cover = std::max(sx, sy);
    fill->setTransform(centreOf(sourceW, sourceH), centreOf(compW, compH), Vec3T<float>(0, 0, 0),
                       Vec3T<float>(cover, cover, 1));
    comp->insertLayerAt(fill, 0, GroupContent);
    // The blur is optional: if it cannot be made or added, the fill is shown sharp.
    if (RenderEffect* blur =
            RenderEffectManager::createEffect(GaussianBlurEffect::kMatchName, fill)) {
        if (auto* gaussian = dynamic_cast<GaussianBlurEffect*>(blur)) {
            gaussian->setBlurScale(kFillBlurScale);
        }
        // A refused effect still belongs to this code.
        if (!fill->addEffect(blur)) delete blur;
    }
    fill->contentLoaded();
}

void CameraTemplateManager::setLandmarkDetection(bool on) {
    AVSource* camera = mContext->source(mCameraSourceId);
    if (camera == nullptr) return;
    if (!on) {
        // Released under the same key, this manager, that the claim below is made with.
        camera->releaseFaceLandmarks(this);
        return;
    }
    // Each change of the reshape settings asks once more for a graph that is not there (taken
    // away, or one that did not start at the last try).
    if (!camera->claimFaceLandmarks(this, kLandmarkGraphFlag, kLandmarkGraphMode))
        camera->addFaceLandmarkDetection(kLandmarkGraphFlag, kLandmarkGraphMode);
}

void CameraTemplateManager::updateEffectParams() {
    const LiveSettings settings{mChromaKey, mSkinTouch, mBeauty, mReshape};
    for (const LiveEffect& live : kLiveEffects) {
        if ((mDirty & live.bit) == 0) continue;
        // Cleared whatever happens below, so an effect that cannot be created is not tried again
        // on every draw, but at the next change of its settings or of the camera layers.
        mDirty &= ~live.bit;
        bool on = false;
        switch (live.bit) {
            case kChromaKeyBit:
                on = mChromaKey.enable;
                break;
            case kFaceBeautyBit:
                on = mSkinTouch.enable;
                break;
            case kFaceBeauty2Bit:
                on = mBeauty.enable;
                break;
            // Stands for the reshape bit, the one table row without a case; a new row needs its
            // own case above.
            default:
                on = mReshape.enable;
                break;
        }
        // Reshaping reads the faces of the camera picture: the landmark graph runs while it is on.
        if (live.bit == kFaceReshapeBit) setLandmarkDetection(on && !mCameraLayers.empty());
        // An effect already on the layer is kept and just given new values; a missing one is
        // created, and switching off removes it.
        for (RenderAVLayer* layer : mCameraLayers) {
            RenderEffect* effect = layer->getEffectByName(live.matchName);
            if (!on) {
                if (effect != nullptr) layer->removeEffect(effect, true);
                continue;
            }
            if (live.apply == nullptr) continue;
            if (effect == nullptr) {
                effect = RenderEffectManager::createEffect(live.matchName, layer);
                if (effect == nullptr) continue;
                // Ownership passes to the layer only when it accepts the effect.
                if (!layer->addEffect(effect)) {
                    delete effect;
                    continue;
                }
            }
            live.apply(effect, settings);
        }
    }
}

bool CameraTemplateManager::setCurrentTime(RenderComp* comp, const TimeUnit& time) {
    // The current template changes only inside checkTemplateChange, on this same thread.
    const CameraTemplateData* record = mCurrent ? mCurrent->cameraTemplateData() : nullptr;
    // Mapped with the composition's own length, then turned back into a time at its own frame
    // rate.
    const int64_t frame = CameraTemplateFrame(time.frame(false), comp->durationFrame(), record);
    // The qualified call goes past the CameraMainComp override, which would call this method again
    // without end.
    comp->RenderComp::setCurrentCompTime(TimeUnit(frame, comp->frameRate()));
    return true;
}

void CameraTemplateManager::setChromaKeySettings(const ChromaKeySettings& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Sending the same values again sets no dirty bit, so callers may repeat them freely. A real
    // change reaches the effects at the next checkTemplateChange.
    if (settings == mChromaKey) return;
    mChromaKey = settings;
    mDirty |= kChromaKeyBit;
}

void CameraTemplateManager::setFaceBeautySettings(const FaceBeautySettings& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (settings == mSkinTouch) return;
    mSkinTouch = settings;
    mDirty |= kFaceBeautyBit;
}

void CameraTemplateManager::setFaceBeautySettings2(const FaceBeautySettings2& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (settings == mBeauty) return;
    mBeauty = settings;
    mDirty |= kFaceBeauty2Bit;
}

void CameraTemplateManager::setFaceReshapeSettings(const FaceReshapeSettings& settings) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (settings == mReshape) return;
    mReshape = settings;
    mDirty |= kFaceReshapeBit;
}

// Returns a copy of the values last set, which the effects may not have received yet.
ChromaKeySettings CameraTemplateManager::chromaKeySettings() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mChromaKey;
}

FaceBeautySettings CameraTemplateManager::faceBeautySettings() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSkinTouch;
}

FaceBeautySettings2 CameraTemplateManager::faceBeautySettings2() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBeauty;
}

FaceReshapeSettings CameraTemplateManager::faceReshapeSettings() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReshape;
}

std::vector<RenderAVLayer*> CameraTemplateManager::cameraLayers() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // The list is copied but the layers are not: a pointer is good only until its template is
    // removed.
    return mCameraLayers;
}

std::string CameraTemplateManager::cameraSourceId() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCameraSourceId;
}

std::string CameraTemplateManager::templateSourceId() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Empty while the camera is shown alone.
    return mTemplateSourceId;
}

int32_t CameraTemplateManager::pendingSettings() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Bits set here are still waiting for updateEffectParams, which clears them as it handles
    // them.
    return mDirty;
}

}  // namespace Tolvane::Core
