#include "tolvane/TLConfigUtils.h"

#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/TemplateEditableMember.h"

using namespace Tolvane::Core;

namespace {

ReaderOptions blankFiles(int64_t count) {
    ReaderOptions options;
    options.userFiles = TemplateOpener::BlankUserFiles(count);
    return options;
}

ReaderOptions replacement(const std::string& replaceJson, bool adaptVideo) {
    ReaderOptions options;
    options.replaceJson = replaceJson;
    options.adaptVideo = adaptVideo;
    return options;
}

}  // namespace

TLConfigUtils::TLConfigUtils(const std::string& path, int64_t fileCount)
    : TLConfigUtils(TemplateOpener::OpenFile(path, blankFiles(fileCount))) {}

TLConfigUtils::TLConfigUtils(const std::string& path, const std::string& replaceJson,
                             bool adaptVideo)
    : TLConfigUtils(TemplateOpener::OpenFile(path, replacement(replaceJson, adaptVideo))) {}

TLConfigUtils::TLConfigUtils(OpenedTemplate&& opened)
    : mUtils(std::move(opened.reader)),
      mFormat(opened.type),
      mPath(opened.path),
      mPacked(opened.packed),
      mProblem(std::move(opened.problem)) {}

TLConfigUtils::~TLConfigUtils() = default;

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder,
                                                               int64_t fileCount) {
    return std::unique_ptr<TLConfigUtils>(
        new TLConfigUtils(TemplateOpener::Open(folder, blankFiles(fileCount))));
}

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder,
                                                               const std::string& replaceJson,
                                                               bool adaptVideo) {
    return std::unique_ptr<TLConfigUtils>(
        new TLConfigUtils(TemplateOpener::Open(folder, replacement(replaceJson, adaptVideo))));
}

std::string TLConfigUtils::getFormatName() const {
    switch (static_cast<ConfigType>(mFormat)) {
        case ConfigTypeZE1:
            return "ZE1";
        case ConfigTypeZE2:
            return "ZE2";
        case ConfigTypeBodymovin:
            return "Bodymovin";
        case ConfigTypeNone:
            break;
    }
    return std::string();
}

float TLConfigUtils::getDuration() const {
    return mUtils ? static_cast<float>(mUtils->getDuration()) : 0.0f;
}
bool TLConfigUtils::isValid() const { return mUtils && mUtils->isValid(); }
float TLConfigUtils::getFps() const { return mUtils ? static_cast<float>(mUtils->getFps()) : 0.0f; }
std::vector<TLMediaAsset> TLConfigUtils::getMediaAssets() const {
    std::vector<TLMediaAsset> media;
    if (!mUtils) return media;
    for (const Tolvane::Core::MediaAsset& asset : mUtils->getMediaAssets())
        media.push_back({asset.id, asset.file, asset.width, asset.height, asset.embedded});
    return media;
}

std::vector<std::string> TLConfigUtils::getUndrawnItems() const {
    return mUtils ? mUtils->getUndrawnItems() : std::vector<std::string>();
}

int64_t TLConfigUtils::getFrameCount() const {
    return mUtils ? static_cast<int64_t>(mUtils->getFrameCount()) : 0;
}
int64_t TLConfigUtils::getWidth() const { return mUtils ? mUtils->getWidth() : 0; }
int64_t TLConfigUtils::getHeight() const { return mUtils ? mUtils->getHeight() : 0; }
unsigned int TLConfigUtils::getTemplateType() const {
    return mUtils ? static_cast<unsigned int>(mUtils->getTemplateType()) : 0;
}
std::string TLConfigUtils::getVersion() const {
    return mUtils ? mUtils->getVersion() : std::string();
}
std::string TLConfigUtils::getUIVersion() const {
    return mUtils ? mUtils->getUIVersion() : std::string();
}
std::string TLConfigUtils::getDescription() const {
    return mUtils ? mUtils->getDescription() : std::string();
}
std::string TLConfigUtils::getUUid() const { return mUtils ? mUtils->getUUid() : std::string(); }
std::string TLConfigUtils::getMinCoreVersion() const {
    return mUtils ? mUtils->getMinCoreVersion() : std::string();
}

std::vector<std::shared_ptr<TLTemplateAsset>> TLConfigUtils::getReplaceableAsset() const {
    std::vector<std::shared_ptr<TLTemplateAsset>> result;
    if (!mUtils) return result;
    for (const TemplateAsset& row : mUtils->getReplaceableAsset()) {
        auto asset = std::make_shared<TLTemplateAsset>();
        asset->setValue(&row);
        result.push_back(std::move(asset));
    }
    return result;
}

std::shared_ptr<TLTemplateAsset> TLConfigUtils::getAssetByUIKey(const std::string& uiKey) const {
    if (!mUtils) return nullptr;
    const TemplateAsset row = mUtils->getAssetByUIKey(uiKey);
    if (row.sourceType == 0) return nullptr;
    auto asset = std::make_shared<TLTemplateAsset>();
    asset->setValue(&row);
    return asset;
}

std::vector<std::shared_ptr<TLTemplateAsset>> TLConfigUtils::getRelatedAssetForFile(
    int index) const {
    std::vector<std::shared_ptr<TLTemplateAsset>> result;
    if (!mUtils) return result;
    for (const TemplateAsset& row : mUtils->getRelatedAssetForFile(index)) {
        auto asset = std::make_shared<TLTemplateAsset>();
        asset->setValue(&row);
        result.push_back(std::move(asset));
    }
    return result;
}

std::vector<std::shared_ptr<TLTemplateAssetTimeRange>> TLConfigUtils::getReplaceableAssetTimeRange()
    const {
    std::vector<std::shared_ptr<TLTemplateAssetTimeRange>> result;
    if (!mUtils) return result;
    for (const TemplateAssetTimeRange& record : mUtils->getReplaceableAssetTimeRange()) {
        auto range = std::make_shared<TLTemplateAssetTimeRange>();
        range->setValue(&record);
        result.push_back(std::move(range));
    }
    return result;
}

std::vector<std::shared_ptr<TemplateEditableMember>> TLConfigUtils::getEditableProperties() const {
    return mUtils ? mUtils->getEditablePropertys()
                  : std::vector<std::shared_ptr<TemplateEditableMember>>();
}
