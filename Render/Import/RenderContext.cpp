#include "Render/Import/RenderContext.h"

#include <memory>

#include "Camera/CameraTemplateManager.h"
#include "Camera/FaceStickerManager.h"
#include "Camera/FilterManager.h"
#include "Camera/StickerManager.h"
#include "Render/Common/JsonReader.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/Import/Bodymovin/ParseBodymovin.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/OverlayTemplateConstructor.h"
#include "Render/Import/TemplateAssetLoader.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Dynamic/DynamicComp.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

RenderContext::RenderContext(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderManager(config, glContext, flip, outputTexture, outputFramebuffer) {
    makeManagers();
    if (!valid()) return;
    createSourceManager();
    loadOrInvalidate();
    // A refused tree is never drawn, and its first weighing would walk all of it (a tree refused
    // for its size has millions of paths): the cache goes with it unstarted.
    if (valid()) {
        startSourceManager();
    } else {
        removeSourceManamger();
    }
}

RenderContext::RenderContext(Config* config, bool flip, unsigned int outputTexture,
                             int outputFramebuffer)
    : RenderManager(config, flip, outputTexture, outputFramebuffer) {
    makeManagers();
    if (valid()) loadOrInvalidate();
}

RenderContext::~RenderContext() {
    mFaceStickerManager.reset();
    mFilterManager.reset();
    mStickerManager.reset();
    mCameraTemplateManager.reset();
}

void RenderContext::makeManagers() {
    mFilterManager =
        std::make_unique<FilterManager>(this, OverlayTemplateConstructor::BuilderFor(this));
    mStickerManager =
        std::make_unique<StickerManager>(this, OverlayTemplateConstructor::BuilderFor(this));
    mCameraTemplateManager =
        std::make_unique<CameraTemplateManager>(this, OverlayTemplateConstructor::BuilderFor(this));
    mFaceStickerManager = std::make_unique<FaceStickerManager>(this, mCameraTemplateManager.get());
}

void RenderContext::loadOrInvalidate() {
    if (loadTemplate()) return;
    setValid(false);
    setCompDuration(0ul, false);
}

bool RenderContext::loadTemplate() {
    mRefusal.clear();
    startShapeItemReading();
    JsonReader::TakeLoggedRefusal();
    const bool built = buildTemplate();
    // The constructors parse the description (and parts of it) again: one that met the end of
    // memory there names the file and why.
    const JsonReader::Refusal refused = JsonReader::TakeLoggedRefusal();
    if (!built && refused != JsonReader::Refusal::kNone && config() != nullptr) {
        const char* description = Config::DescriptionOf(config()->configType());
        mRefusal = config()->folderPath() +
                   (description != nullptr ? description : "the description") + " " +
                   JsonReader::Explain(refused);
        ZELogError("Template refused: %s", mRefusal.c_str());
        return false;
    }
    // A data file past the bound of a template file refuses the template (logged when it was
    // refused): it is not drawn without it.
    if (config() != nullptr && !config()->dataFileRefusal().empty()) {
        mRefusal = config()->dataFileRefusal();
        return false;
    }
    if (!built) return false;
    // A tree too heavy to draw is refused once, here.
    mRefusal = weightProblem();
    if (!mRefusal.empty()) {
        ZELogError("Template refused: %s", mRefusal.c_str());
        return false;
    }
    return true;
}

bool RenderContext::buildTemplate() {
    Config* cfg = config();
    if (cfg == nullptr || !cfg->isValid()) return false;
    if (cfg->folderPath().empty()) return true;
    // ZE2 and ZE1 constructors leave the same kinds of result: a dynamic template is then laid
    // out over the user's files, a normal one keeps its replaceable sources.
    auto finishBuild = [this, cfg](auto& constructor) {
        if (!constructor.ok()) return false;
        if ((cfg->templateType() & TemplateTypeDynamic) != 0) {
            setDynamicParts(constructor.dynamicSourceComps(), constructor.segmentComps(),
                            constructor.entranceComp(), constructor.exitComp(),
                            constructor.foregroundComp(), constructor.backgroundComp());
            return constructDynamicCompWithFiles(cfg->replaceableAssetInfos());
        }
        mReplaceSources.clear();
        for (const TemplateAsset& asset : cfg->replaceableAssets()) {
            mReplaceSources[asset.key] = source(asset.key);
        }
        return true;
    };
    switch (cfg->configType()) {
        case ConfigTypeZE2: {
            ZE2_TemplateConstructor constructor(this, cfg);
            return finishBuild(constructor);
        }
        case ConfigTypeZE1: {
            ZE1_TemplateConstructor constructor(this, cfg);
            return finishBuild(constructor);
        }
        case ConfigTypeBodymovin:
            return ParseBodymovin(this, cfg).ok();
        default:
            return false;
    }
}

void RenderContext::draw() {
    if (valid()) {
        mFilterManager->clearRemovedFilter(false);
        mStickerManager->clearRemovedSticker(false);
        mCameraTemplateManager->checkTemplateChange();
        mFaceStickerManager->update();
    }
    RenderManager::draw();
}

std::vector<std::string> RenderContext::loadTemplateAsset(RenderManager* manager, Config* config) {
    std::vector<std::string> ids;
    if (manager == nullptr || config == nullptr) return ids;
    auto* reader = dynamic_cast<ZE1_ConfigUtils*>(config->configUtils());
    if (reader == nullptr) return ids;
    TemplateAssetLoader loader(manager, config);
    for (const auto& entry : reader->assets()) {
        if (entry.second == nullptr) continue;
        const TemplateAsset& row = *entry.second;
        // A text asset steps at the frame rate of the text layer the template gives it.
        std::string id = row.sourceType == TemplateAssetLoader::kAssetText
                             ? loader.loadText(row, std::make_shared<TextSourceProvider>(
                                                        nullptr, reader->getTextLayerFps(row.key)))
                             : loader.load(row);
        if (!id.empty()) ids.push_back(std::move(id));
    }
    return ids;
}

void RenderContext::beginReadContent() {
    if (!valid() || !frameBufferManager()) return;
    FullScreenRenderPass* pass = flipVerticalPass();
    if (pass != nullptr && pass->useCustomOutputDestination()) {
        frameBufferManager()->pushDestination(pass->getDestination());
    } else {
        frameBufferManager()->pushDestination(getDestination());
    }
    frameBufferManager()->useCurrentDestination(false);
}

void RenderContext::endReadContent() {
    if (!valid() || !frameBufferManager()) return;
    frameBufferManager()->popDestination();
}

}  // namespace Tolvane::Core
