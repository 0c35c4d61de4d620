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
    : _utils(std::move(opened.reader)),
      _format(opened.type),
      _path(opened.path),
      _packed(opened.packed) {}

TLConfigUtils::~TLConfigUtils() = default;

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder, int64_t fileCount) {
    return std::unique_ptr<TLConfigUtils>(
        new TLConfigUtils(TemplateOpener::Open(folder, blankFiles(fileCount))));
}

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder, const std::string& replaceJson,
                                                               bool adaptVideo) {
    return std::unique_ptr<TLConfigUtils>(
        new TLConfigUtils(TemplateOpener::Open(folder, replacement(replaceJson, adaptVideo))));
}

std::string TLConfigUtils::getFormatName() const {
    switch (static_cast<ConfigType>(_format)) {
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

float TLConfigUtils::getDuration() const { return _utils ? static_cast<float>(_utils->getDuration()) : 0.0f; }
bool TLConfigUtils::isValid() const { return _utils && _utils->isValid(); }
float TLConfigUtils::getFps() const { return _utils ? static_cast<float>(_utils->getFps()) : 0.0f; }
int64_t TLConfigUtils::getFrameCount() const { return _utils ? static_cast<int64_t>(_utils->getFrameCount()) : 0; }
int64_t TLConfigUtils::getWidth() const { return _utils ? _utils->getWidth() : 0; }
int64_t TLConfigUtils::getHeight() const { return _utils ? _utils->getHeight() : 0; }
unsigned int TLConfigUtils::getTemplateType() const {
    return _utils ? static_cast<unsigned int>(_utils->getTemplateType()) : 0;
}
std::string TLConfigUtils::getVersion() const { return _utils ? _utils->getVersion() : std::string(); }
std::string TLConfigUtils::getUIVersion() const { return _utils ? _utils->getUIVersion() : std::string(); }
std::string TLConfigUtils::getDescription() const { return _utils ? _utils->getDescription() : std::string(); }
std::string TLConfigUtils::getUUid() const { return _utils ? _utils->getUUid() : std::string(); }
std::string TLConfigUtils::getMinCoreVersion() const { return _utils ? _utils->getMinCoreVersion() : std::string(); }

std::vector<std::shared_ptr<TLTemplateAsset>> TLConfigUtils::getReplaceableAsset() const {
    std::vector<std::shared_ptr<TLTemplateAsset>> result;
    if (!_utils) return result;
    for (const TemplateAsset& row : _utils->getReplaceableAsset()) {
        auto asset = std::make_shared<TLTemplateAsset>();
        asset->setValue(&row);
        result.push_back(std::move(asset));
    }
    return result;
}

std::shared_ptr<TLTemplateAsset> TLConfigUtils::getAssetByUIKey(const std::string& uiKey) const {
    if (!_utils) return nullptr;
    const TemplateAsset row = _utils->getAssetByUIKey(uiKey);
    if (row.sourceType == 0) return nullptr;
    auto asset = std::make_shared<TLTemplateAsset>();
    asset->setValue(&row);
    return asset;
}

std::vector<std::shared_ptr<TLTemplateAsset>> TLConfigUtils::getRelatedAssetForFile(int index) const {
    std::vector<std::shared_ptr<TLTemplateAsset>> result;
    if (!_utils) return result;
    for (const TemplateAsset& row : _utils->getRelatedAssetForFile(index)) {
        auto asset = std::make_shared<TLTemplateAsset>();
        asset->setValue(&row);
        result.push_back(std::move(asset));
    }
    return result;
}

std::vector<std::shared_ptr<TLTemplateAssetTimeRange>> TLConfigUtils::getReplaceableAssetTimeRange() const {
    std::vector<std::shared_ptr<TLTemplateAssetTimeRange>> result;
    if (!_utils) return result;
    for (const TemplateAssetTimeRange& record : _utils->getReplaceableAssetTimeRange()) {
        auto range = std::make_shared<TLTemplateAssetTimeRange>();
        range->setValue(&record);
        result.push_back(std::move(range));
    }
    return result;
}

std::vector<std::shared_ptr<TemplateEditableMember>> TLConfigUtils::getEditableProperties() const {
    return _utils ? _utils->getEditablePropertys() : std::vector<std::shared_ptr<TemplateEditableMember>>();
}
