#include "tolvane/TLConfigUtils.h"

#include <cstdlib>

#include "Render/Common/JsonReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/ConfigUtils.h"
#include "Render/Import/TemplateDescriptionFile.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateEditableMember.h"

using namespace Tolvane::Core;

namespace {

bool isUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; code = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; code = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; code = c & 0x07; }
        else return false;
        if (i + extra >= text.size()) return false;  // cut off in the middle of a character
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

// The whole file as UTF-8 text; false when it cannot be read or is not UTF-8.
bool readText(const std::string& path, std::string& text) {
    unsigned char* buffer = nullptr;
    size_t size = 0;
    if (!FileManager::readFile(path, &buffer, &size)) {
        ZELogError("TLConfigUtils: cannot read %s", path.c_str());
        return false;
    }
    text.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!isUtf8(text)) {
        ZELogError("TLConfigUtils: %s is not UTF-8 text", path.c_str());
        return false;
    }
    return true;
}

// The reader of a folder's description, built as the format its file name says.
std::unique_ptr<ConfigUtils> readFolder(const std::string& folder, const std::vector<ZeReplaceableAssetInfo>* files,
                                        const std::string* replaceJson, bool adaptVideo) {
    std::string base = folder;
    if (base.empty() || base.back() != '/') base.push_back('/');
    std::string path;
    const ConfigType type = TemplateDescriptionFile::Probe(base, path);
    std::string text;
    if (type == ConfigTypeNone) {
        ZELogError("Template invalid: no ze.json, config.json or data.json in %s", base.c_str());
        return nullptr;
    }
    if (!TemplateDescriptionFile::Read(path, text)) {
        ZELogError("Template description could not be read: %s", path.c_str());
        return nullptr;
    }
    if (!isUtf8(text)) {
        ZELogError("TLConfigUtils: %s is not UTF-8 text", path.c_str());
        return nullptr;
    }
    if (type == ConfigTypeBodymovin) return std::make_unique<BM_ConfigUtils>(text, false);

    std::vector<ZeReplaceableAssetInfo> userFiles;
    if (files) {
        userFiles = *files;
    } else if (replaceJson) {
        rapidjson::Document doc;
        int32_t templateType = TemplateTypeNormal;
        if (JsonReader::ParseObject(text, doc)) JsonReader::GetInt32(doc, "type", templateType);
        userFiles.clear();
        if (!ZE1_ConfigUtils::ParseReplaceJson(templateType, *replaceJson, userFiles)) userFiles.clear();
    }
    if (type == ConfigTypeZE1) return std::make_unique<ZE1_ConfigUtils>(text, userFiles, adaptVideo, false);
    return ZE2_ConfigUtils::CreateConfigUtils(text, userFiles, adaptVideo, false);
}

std::vector<ZeReplaceableAssetInfo> blankFiles(int64_t count) {
    if (count < 0) count = 0;
    if (static_cast<uint64_t>(count) > ConfigUtils::kMaxUserFiles) count = static_cast<int64_t>(ConfigUtils::kMaxUserFiles);
    return std::vector<ZeReplaceableAssetInfo>(static_cast<size_t>(count));
}

}  // namespace

TLConfigUtils::TLConfigUtils(const std::string& path, int64_t fileCount) {
    std::string text;
    if (!readText(path, text)) return;
    _utils = ConfigUtils::CreateConfigUtils(text, static_cast<unsigned long>(fileCount < 0 ? 0 : fileCount));
}

TLConfigUtils::TLConfigUtils(const std::string& path, const std::string& replaceJson, bool adaptVideo) {
    std::string text;
    if (!readText(path, text)) return;
    _utils = ConfigUtils::CreateConfigUtils(text, replaceJson, adaptVideo);
}

TLConfigUtils::TLConfigUtils(std::unique_ptr<ConfigUtils> utils) : _utils(std::move(utils)) {}

TLConfigUtils::~TLConfigUtils() = default;

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder, int64_t fileCount) {
    const std::vector<ZeReplaceableAssetInfo> files = blankFiles(fileCount);
    return std::unique_ptr<TLConfigUtils>(new TLConfigUtils(readFolder(folder, &files, nullptr, false)));
}

std::unique_ptr<TLConfigUtils> TLConfigUtils::createWithFolder(const std::string& folder, const std::string& replaceJson,
                                                               bool adaptVideo) {
    return std::unique_ptr<TLConfigUtils>(new TLConfigUtils(readFolder(folder, nullptr, &replaceJson, adaptVideo)));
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
