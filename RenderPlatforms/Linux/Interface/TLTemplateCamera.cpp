// The template handle's camera calls: the camera template and its effect values, a live camera
// in a layer, face stickers, and the portrait segmentation's controls.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Camera/CameraSourceProvider.h"
#include "Camera/CameraTemplateManager.h"
#include "Camera/FaceLandmarkLibrary.h"
#include "Camera/FaceStickerManager.h"
#include "Camera/PortraitMatting.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLCameraTemplate.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Core::CameraSourceOptions;
using Tolvane::Core::CameraSourceProvider;
using Tolvane::Core::CameraTemplateManager;
using Tolvane::Core::ChromaKeySettings;
using Tolvane::Core::DrawLockHold;
using Tolvane::Core::RenderAVLayer;

namespace {

// The camera a layer shows: the back camera's smallest size at 30 frames per second.
constexpr int kLayerCameraFrameRate = 30;
constexpr int kLayerCameraSize = 0;
// Errors.
constexpr int kFaceStickerLogLevel = 5;
// Whether the last openPortaitMatting failed.
std::atomic<bool> gLastMattingOpenFailed{false};

// Toward zero; NaN gives 0 and values past the range its end.
int32_t truncated(float value) {
    // NaN fails the comparison with zero and so becomes 0, while positive infinity becomes the
    // largest int32.
    if (!std::isfinite(value)) return value > 0 ? std::numeric_limits<int32_t>::max() : 0;
    // The literal has no exact float and rounds up to 2147483648, so this catches the first float
    // the cast could not hold. The next float below it, 2147483520, still converts normally.
    if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Toward zero, negative values and NaN giving 0.
uint32_t truncatedUnsigned(float value) {
    // Negating the comparison also catches NaN, for which "greater than zero" is false. A small
    // fraction such as 0.9 gets past this line and the cast cuts it to 0.
    if (!(value > 0)) return 0;
    // As a float this literal is 4294967296, so only values that fit reach the cast; converting a
    // larger one would be undefined behaviour.
    if (value >= 4294967295.0f) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// Takes a colour only if it has exactly four components and returns whether it did. With another
// count the settings are untouched, so a caller that ignores the result keeps the earlier key
// colour.
bool takeColour(const TLColor& colour, ChromaKeySettings& settings) {
    if (colour.components.size() != 4) return false;
    const std::vector<float>& c = colour.components;
    settings.keyColor = Tolvane::Core::ColorT<float>(c[0], c[1], c[2], c[3]);
    return true;
}

// Gives null for a missing context as well as for a context without a manager, so callers need
// only one check.
CameraTemplateManager* managerOf(Tolvane::Core::RenderContext* context) {
    return context != nullptr ? context->cameraTemplateManager() : nullptr;
}

}  // namespace

// Keeps the outcome for lastPortaitMattingOpen. The flag belongs to the file and not to a handle,
// so a later call through another handle replaces it; it is atomic so that the two methods may run
// on different threads.
bool TLTemplate::openPortaitMatting(unsigned deviceMode) {
    const bool opened = Tolvane::Core::openPortraitMatting(deviceMode);
    gLastMattingOpenFailed.store(!opened);
    return opened;
}

// The flag decides first, and the segmentation's own result is consulted only after a failed open.
// The flag starts as false, so the answer before the first open call is kOpened too.
TLTemplate::PortraitMattingOpen TLTemplate::lastPortaitMattingOpen() {
    using Result = Tolvane::Core::PortraitMatting::OpenResult;
    if (!gLastMattingOpenFailed.load()) return PortraitMattingOpen::kOpened;
    switch (Tolvane::Core::PortraitMatting::instance().lastOpenResult()) {
        case Result::kOpened:
            // A failure the segmentation library's adapter never saw: none is installed.
            return PortraitMattingOpen::kNoLibrary;
        case Result::kNoLibrary:
            return PortraitMattingOpen::kNoLibrary;
        case Result::kModelMissing:
            return PortraitMattingOpen::kModelMissing;
        case Result::kModelUnreadable:
            return PortraitMattingOpen::kModelUnreadable;
        case Result::kModelTooLarge:
            return PortraitMattingOpen::kModelTooLarge;
        case Result::kModelNotAccepted:
            return PortraitMattingOpen::kModelNotAccepted;
        // Shares the return below the switch, which also answers for a result value that has no
        // case here.
        case Result::kModelRefused:
            break;
    }
    return PortraitMattingOpen::kModelRefused;
}

int64_t TLTemplate::maxSegmentationModelBytes() {
    return Tolvane::Core::PortraitMatting::kMaxModelBytes;
}

bool TLTemplate::changePortaitLevel(int level) {
    return Tolvane::Core::setPortraitMattingGrade(level);
}

bool TLTemplate::loadFaceLibrary(const std::string& path) {
    return Tolvane::Core::FaceLandmarkLibrary::load(path);
}

// Installs the segmentation only once the library and model have loaded; a failed load returns
// first, so install is never reached with nothing loaded by this call.
bool TLTemplate::loadSegmentationLibrary(const std::string& libraryPath,
                                         const std::string& modelPath,
                                         const std::vector<std::string>& acceptedDigests) {
    Tolvane::Core::PortraitMatting& matting = Tolvane::Core::PortraitMatting::instance();
    if (!matting.loadLibrary(libraryPath, modelPath, acceptedDigests)) return false;
    matting.install();
    return true;
}

// Drops the present template, offers the new one's config to the manager and adopts it only if the
// manager accepts. The effect values are then pushed again from whatever mCameraTemplate holds.
// Without a manager the method ends with no template set.
void TLTemplate::setCameraTemplate(const std::shared_ptr<TLCameraTemplate>& cameraTemplate) {
    // The old template may outlive this handle's hold on it, so its delegate is cleared first;
    // otherwise its later changes could still be reported here.
    if (mCameraTemplate) mCameraTemplate->setDelegate(std::weak_ptr<TLCameraTemplateDelegate>());
    mCameraTemplate.reset();
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    Tolvane::Core::Config* config = cameraTemplate ? cameraTemplate->getConfig() : nullptr;
    if (manager->setTemplate(config, std::function<void()>())) {
        mCameraTemplate = cameraTemplate;
        // shared_from_this needs this handle to be owned by a shared_ptr already; it throws when
        // it is not.
        mCameraTemplate->setDelegate(shared_from_this());
    }
    // These three calls read mCameraTemplate, so they have to follow its assignment. After a
    // refusal it is empty, and they switch their effects off in the manager while leaving the
    // other stored values alone.
    updateBeauty();
    updateFaceReshape();
    setEnableChromaKey(mCameraTemplate && mCameraTemplate->enableChromaKey());
}

// False is also the answer when there is no manager, so it does not prove that a template was
// accepted.
bool TLTemplate::cameraTemplateRefused() const {
    const CameraTemplateManager* manager = managerOf(mRenderContext);
    return manager != nullptr && manager->templateRefused();
}

// Reads the manager's settings, changes them and writes them back. Without a template only the
// enable flag changes, to false, and the amounts set earlier stay.
void TLTemplate::updateBeautyBasic() {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    // The skin hue is the manager's own: it is kept.
    Tolvane::Core::FaceBeautySettings settings = manager->faceBeautySettings();
    settings.enable = mCameraTemplate && mCameraTemplate->enableBeautyBasic();
    if (mCameraTemplate) {
        // The amounts are cut to whole numbers: 35.8 is stored as 35 and -0.5 as 0.
        settings.blur = truncated(mCameraTemplate->blurAmount());
        settings.whiten = truncated(mCameraTemplate->whiten());
        settings.redden = truncated(mCameraTemplate->redden());
        settings.pinking = truncated(mCameraTemplate->pinking());
        settings.skinColorRange = truncated(mCameraTemplate->skinColorRange());
    }
    manager->setFaceBeautySettings(settings);
}

// Follows the same read, change and write back as updateBeautyBasic on a separate settings block,
// but hands the amounts on without cutting them to whole numbers.
void TLTemplate::updateBeauty() {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    Tolvane::Core::FaceBeautySettings2 settings = manager->faceBeautySettings2();
    settings.enable = mCameraTemplate && mCameraTemplate->enableBeauty();
    if (mCameraTemplate) {
        settings.complexion = mCameraTemplate->complexion();
        settings.adjust = mCameraTemplate->adjust();
    }
    manager->setFaceBeautySettings2(settings);
}

// Starts from the manager's present settings, so a field not assigned here survives the write
// back. Without a template only the enable flag is changed.
void TLTemplate::updateFaceReshape() {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    Tolvane::Core::FaceReshapeSettings settings = manager->faceReshapeSettings();
    settings.enable = mCameraTemplate && mCameraTemplate->enableFaceReshape();
    if (mCameraTemplate) {
        const TLCameraTemplate& t = *mCameraTemplate;
        settings.smallChin = t.smallChin();
        settings.bigEye = t.bigEye();
        settings.chinStrength = t.chinStrength();
        settings.smallFace = t.smallFace();
        settings.smallMouth = t.smallMouth();
        settings.noseStrength = t.noseStrength();
        settings.noseWidth = t.noseWidth();
        settings.foreheadStrength = t.foreHeadStrength();
    }
    manager->setFaceReshapeSettings(settings);
}

// Switching on needs a template, because the amounts and the colour are read from it; without one
// the call returns and the manager keeps its state. Switching off works without a template and
// changes only the flag, so the last amounts remain stored.
void TLTemplate::setEnableChromaKey(bool enable) {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr || (enable && !mCameraTemplate)) return;
    ChromaKeySettings settings = manager->chromaKeySettings();
    settings.enable = enable;
    if (enable) {
        settings.similarity = truncatedUnsigned(mCameraTemplate->chromaSimilarity());
        settings.smoothness = truncatedUnsigned(mCameraTemplate->chromaSmoothness());
        settings.spillReduction = truncatedUnsigned(mCameraTemplate->chromaSpillReduce());
        // The result is not needed: a colour without four components leaves the manager's present
        // key colour in place, and the other values still apply.
        takeColour(mCameraTemplate->chromaColor(), settings);
    }
    manager->setChromaKeySettings(settings);
}

// Changes a single stored value directly in the manager, without needing a template or touching
// the enable flag. A value of 12.9 is stored as 12 and -3 as 0. The smoothness and spill setters
// below work the same way.
void TLTemplate::updateChromaSimilarity(float value) {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    ChromaKeySettings settings = manager->chromaKeySettings();
    settings.similarity = truncatedUnsigned(value);
    manager->setChromaKeySettings(settings);
}

void TLTemplate::updateChromaSmoothness(float value) {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    ChromaKeySettings settings = manager->chromaKeySettings();
    settings.smoothness = truncatedUnsigned(value);
    manager->setChromaKeySettings(settings);
}

void TLTemplate::updateChromaSpillReduce(float value) {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    ChromaKeySettings settings = manager->chromaKeySettings();
    settings.spillReduction = truncatedUnsigned(value);
    manager->setChromaKeySettings(settings);
}

// Writes back only when the colour had four components, so a malformed colour causes no settings
// change at all.
void TLTemplate::updateChromaColor(const TLColor& color) {
    CameraTemplateManager* manager = managerOf(mRenderContext);
    if (manager == nullptr) return;
    ChromaKeySettings settings = manager->chromaKeySettings();
    if (takeColour(color, settings)) manager->setChromaKeySettings(settings);
}

// The context itself serves as the composition to search from. Only a RenderAVLayer that already
// has a source can take the camera; otherwise the method returns before a camera is created.
bool TLTemplate::setLayerWithCamera(const std::string& uiKey, const std::string& device) {
    if (mRenderContext == nullptr) return false;
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerForUIKey(uiKey, mRenderContext));
    if (layer == nullptr || layer->layerSource() == nullptr) return false;
    CameraSourceOptions options;
    options.device = device;
    auto provider = std::make_shared<CameraSourceProvider>(
        mRenderContext->glContext(), kLayerCameraFrameRate, kLayerCameraSize, true, options);
    // Nobody else holds this camera to start it: it runs from the start.
    provider->start();
    // Taken after the camera has started, so that starting it does not hold up drawing. Creating
    // the source and switching the layer happen under one hold, so no frame falls between them.
    DrawLockHold hold(mRenderContext);
    const std::string id = mRenderContext->createCustomVideoProviderSource(
        provider, Tolvane::Core::Unique::GenerateID(), 0.0);
    // An empty id means that no source was made, and the layer then keeps the one it has.
    if (!id.empty()) layer->setSourceID(id, true);
    return false;
}

// Without a render context this logs an error and returns an empty id; otherwise the sticker
// manager's answer is passed on as it is. No draw lock is taken here.
std::string TLTemplate::addFaceSticker(const std::string& uiKey, const std::string& json,
                                       const std::string& folder) {
    if (mRenderContext == nullptr) {
        TLCommon::printLog("face sticker: no render context", kFaceStickerLogLevel);
        return std::string();
    }
    return mRenderContext->faceStickerManager()->add(uiKey, json, folder);
}

bool TLTemplate::removeFaceSticker(const std::string& id) {
    return mRenderContext != nullptr && mRenderContext->faceStickerManager()->remove(id);
}
