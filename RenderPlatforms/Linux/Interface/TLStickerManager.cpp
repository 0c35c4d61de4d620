/*
 * Puts stickers on a render context and changes them by id. addSticker opens a template folder,
 * hands its config to the engine's StickerManager and returns the id that the other calls take.
 * mConfigs keeps a share of the config under that id, for the original size and the first config.
 * Once detach has cleared the context pointer, calls do nothing or return a neutral value.
 */
#include "tolvane/TLStickerManager.h"

#include <algorithm>
#include <iterator>

#include "Camera/StickerManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLCommon.h"

using Tolvane::Core::Config;
using Tolvane::Core::RenderAVLayer;
using Tolvane::Core::StickerManager;
using Tolvane::Core::Vec3T;

namespace {

constexpr int kWarnLevel = 4;

}  // namespace

TLStickerManager::TLStickerManager(Tolvane::Core::RenderContext* context)
    : mRenderContext(context) {}

TLStickerManager::~TLStickerManager() = default;

// Must come before the context is destroyed, so that later calls find null and not a stale
// pointer. A config got from getFirstStickerConfig must not be used afterwards, since the share
// held here is dropped.
void TLStickerManager::detach() {
    mRenderContext = nullptr;
    mConfigs.clear();
}

// Returns no value when detached, when the template lacks the sticker bit or when the engine
// answers with an empty id. mConfigs is left unchanged in these cases.
std::optional<std::string> TLStickerManager::addSticker(const std::string& folder) {
    if (mRenderContext == nullptr) return std::nullopt;
    Tolvane::Core::ReaderOptions options;
    options.prefixNames = true;
    Tolvane::Core::OpenedTemplate opened = Tolvane::Core::TemplateOpener::Open(folder, options);
    auto config = std::make_shared<Config>(folder, opened.type, std::move(opened.reader));
    if ((config->templateType() & Tolvane::Core::TemplateTypeSticker) == 0) {
        TLCommon::printLog("sticker path error", kWarnLevel);
        return std::nullopt;
    }
    StickerManager* stickers = mRenderContext->stickerManager();
    const std::string id = stickers->add(config, 0, false);
    if (id.empty()) {
        TLCommon::printLog("sticker add failed", kWarnLevel);
        return std::nullopt;
    }
    // A sticker already held keeps the description the engine built it from.
    mConfigs.emplace(id, config);
    // Runs for a repeated add as well, so adding a sticker that is already held also turns it on.
    stickers->setEnable(id, true);
    return id;
}

void TLStickerManager::removeSticker(const std::string& id) {
    if (mRenderContext == nullptr) return;
    mRenderContext->stickerManager()->remove(id);
    // The engine keeps its own share of the description until the sticker is freed.
    mConfigs.erase(id);
}

// The id is passed on without a look in mConfigs, so an unknown one is left to the engine to deal
// with.
void TLStickerManager::pauseSticker(const std::string& id) {
    if (mRenderContext != nullptr) mRenderContext->stickerManager()->pause(id);
}

void TLStickerManager::resumeSticker(const std::string& id) {
    if (mRenderContext != nullptr) mRenderContext->stickerManager()->resume(id);
}

// Also false when detached, so false alone does not show that the sticker is running.
bool TLStickerManager::getStickerPaused(const std::string& id) const {
    return mRenderContext != nullptr && mRenderContext->stickerManager()->paused(id);
}

std::string TLStickerManager::getStickerAtPoint(const TLPoint& point) const {
    if (mRenderContext == nullptr) return std::string();
    return mRenderContext->stickerManager()->getStickerAtPoint(static_cast<float>(point.x),
                                                               static_cast<float>(point.y));
}

// The size comes from the config held here and not from the sticker's transform: a composition of
// 300 by 200 still answers 300 by 200 after setStickerScale with 2. An unknown id gives the same
// default point as a detached manager.
TLPoint TLStickerManager::getStickerOriginalSize(const std::string& id) const {
    auto found = mConfigs.find(id);
    if (mRenderContext == nullptr || found == mConfigs.end()) return TLPoint{};
    return TLPoint{static_cast<double>(found->second->mainCompWidth()),
                   static_cast<double>(found->second->mainCompHeight())};
}

TLRect TLStickerManager::getBoundingBox(const std::string& id) const {
    if (mRenderContext == nullptr) return TLRect{};
    const Tolvane::Core::RectT<float> box = mRenderContext->stickerManager()->boundingBox(id);
    return TLRect{box.x, box.y, box.width, box.height};
}

// The interface's doubles are narrowed to the engine's floats, so a value read back can differ in
// its last digits: 0.1 becomes about 0.1000000015.
void TLStickerManager::setStickerPosition(const std::string& id, const TLPoint& position) {
    if (mRenderContext == nullptr) return;
    mRenderContext->stickerManager()->setTranslate(id, static_cast<float>(position.x),
                                                   static_cast<float>(position.y));
}

void TLStickerManager::setStickerAnchor(const std::string& id, const TLPoint& anchor) {
    if (mRenderContext == nullptr) return;
    mRenderContext->stickerManager()->setAnchor(id, static_cast<float>(anchor.x),
                                                static_cast<float>(anchor.y));
}

void TLStickerManager::setStickerScale(const std::string& id, float scaleX, float scaleY) {
    if (mRenderContext != nullptr) mRenderContext->stickerManager()->setScale(id, scaleX, scaleY);
}

void TLStickerManager::setStickerRotate(const std::string& id, float degrees) {
    if (mRenderContext != nullptr) mRenderContext->stickerManager()->setRotation(id, degrees);
}

TLPoint TLStickerManager::getStickerPositon(const std::string& id) const {
    if (mRenderContext == nullptr) return TLPoint{};
    const auto value = mRenderContext->stickerManager()->position(id);
    return TLPoint{value.x, value.y};
}

TLPoint TLStickerManager::getStickerAnchor(const std::string& id) const {
    if (mRenderContext == nullptr) return TLPoint{};
    const auto value = mRenderContext->stickerManager()->anchor(id);
    return TLPoint{value.x, value.y};
}

// Detached, the answer is 1, 1, which means no scaling; 0, 0 would read as a sticker shrunk to
// nothing.
TLPoint TLStickerManager::getStickerScale(const std::string& id) const {
    if (mRenderContext == nullptr) return TLPoint{1, 1};
    const auto value = mRenderContext->stickerManager()->scale(id);
    return TLPoint{value.x, value.y};
}

float TLStickerManager::getStickerRotation(const std::string& id) const {
    if (mRenderContext == nullptr) return 0.0f;
    // The engine answers with a vector; its z part is the turn within the picture plane, the one
    // this interface deals in.
    return mRenderContext->stickerManager()->rotation(id).z;
}

bool TLStickerManager::replaceSource(const std::string& id, int index, const std::string& path,
                                     bool isAdapt) {
    if (mRenderContext == nullptr) return false;
    // The engine takes the path before the index, the reverse of the order here.
    return mRenderContext->stickerManager()->replaceSource(id, path, index, isAdapt);
}

bool TLStickerManager::replaceSourceWithNoCrop(const std::string& id, int index,
                                               const std::string& path) {
    if (mRenderContext == nullptr) return false;
    return mRenderContext->stickerManager()->replaceSourceWithNoCrop(id, path, index);
}

void TLStickerManager::setSourcePosition(const std::string& id, int index,
                                         const TLPoint& position) {
    if (mRenderContext == nullptr) return;
    // The last argument is true in the calls that change the layer and false in the getters that
    // read it.
    mRenderContext->stickerManager()->withCropLayer(
        id, index,
        [&position](RenderAVLayer& layer) {
            // The whole vector is replaced, so a depth the layer had before is set to 0.
            layer.setPosition(
                Vec3T<float>(static_cast<float>(position.x), static_cast<float>(position.y), 0.0f));
        },
        true);
}

void TLStickerManager::setSourceScale(const std::string& id, int index, float scaleX,
                                      float scaleY) {
    if (mRenderContext == nullptr) return;
    mRenderContext->stickerManager()->withCropLayer(
        id, index,
        [scaleX, scaleY](RenderAVLayer& layer) {
            // A z scale of 1 leaves depth as it is; 0 would flatten the layer and make its matrix
            // impossible to invert.
            layer.setScale(Vec3T<float>(scaleX, scaleY, 1.0f));
        },
        true);
}

void TLStickerManager::setSourceRotate(const std::string& id, int index, float degrees) {
    if (mRenderContext == nullptr) return;
    // Turns about x and y are reset: a layer at 10, 0, 30 ends at 0, 0, 45 when 45 is passed.
    mRenderContext->stickerManager()->withCropLayer(
        id, index,
        [degrees](RenderAVLayer& layer) { layer.setRotation(Vec3T<float>(0.0f, 0.0f, degrees)); },
        true);
}

TLPoint TLStickerManager::getSourcePositon(const std::string& id, int index) const {
    TLPoint answer;
    if (mRenderContext == nullptr) return answer;
    // answer is returned right after this call, so the lambda, which writes to it by reference,
    // has to run before withCropLayer returns. If it is not run, the default point stands.
    mRenderContext->stickerManager()->withCropLayer(
        id, index,
        [&answer](RenderAVLayer& layer) {
            const Vec3T<float> value = layer.position();
            answer = TLPoint{value.x, value.y};
        },
        false);
    return answer;
}

TLPoint TLStickerManager::getSourceScale(const std::string& id, int index) const {
    // Stays 1, 1, meaning unscaled, when detached or when the lambda below is not run.
    TLPoint answer{1, 1};
    if (mRenderContext == nullptr) return answer;
    mRenderContext->stickerManager()->withCropLayer(
        id, index,
        [&answer](RenderAVLayer& layer) {
            const Vec3T<float> value = layer.scale();
            answer = TLPoint{value.x, value.y};
        },
        false);
    return answer;
}

float TLStickerManager::getSourceRotation(const std::string& id, int index) const {
    float answer = 0.0f;
    if (mRenderContext == nullptr) return answer;
    // As in setSourceRotate, the angle is the z part; turns about x and y are not reported.
    mRenderContext->stickerManager()->withCropLayer(
        id, index, [&answer](RenderAVLayer& layer) { answer = layer.rotation().z; }, false);
    return answer;
}

// Both matrices are written on success alone; on false the caller's values stay as they were.
bool TLStickerManager::getCropLayerTransform(const std::string& id, int index, TLMatrix4& local,
                                             TLMatrix4& world) const {
    if (mRenderContext == nullptr) return false;
    Tolvane::Core::Mat4T<float> inCrop;
    Tolvane::Core::Mat4T<float> onOutput;
    if (!mRenderContext->stickerManager()->getCropLayerTransform(id, index, inCrop, onOutput))
        return false;
    // std::copy checks no length, so the elements of TLMatrix4 must have room for as many values
    // as the engine's matrix holds. They cross in storage order, with no transposing.
    std::copy(std::begin(inCrop.elements), std::end(inCrop.elements), local.elements.begin());
    std::copy(std::begin(onOutput.elements), std::end(onOutput.elements), world.elements.begin());
    return true;
}

bool TLStickerManager::setCropLayerTransform(const std::string& id, int index,
                                             const TLMatrix4& matrix) {
    if (mRenderContext == nullptr) return false;
    Tolvane::Core::Mat4T<float> engine;
    // Uses the same element order as getCropLayerTransform, so a matrix read there needs no
    // rearranging before it is passed here.
    std::copy(matrix.elements.begin(), matrix.elements.end(), std::begin(engine.elements));
    return mRenderContext->stickerManager()->setCropLayerTransform(id, index, engine);
}

// Gives the first config in the order of mConfigs, which need not be the sticker added first. The
// pointer is borrowed: removing that sticker or detaching drops the share held here, so callers
// should not store it.
Config* TLStickerManager::getFirstStickerConfig() const {
    if (mRenderContext == nullptr || mConfigs.empty()) return nullptr;
    return mConfigs.begin()->second.get();
}
