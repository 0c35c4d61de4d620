/*
 * Decides which format a description text has and creates the matching reader. The overload taking
 * a file list makes the decision; the other two only prepare that list, from a plain count or from
 * a replacement JSON, and forward to it. A text that does not parse as an object, or whose format
 * cannot be told, gives null.
 */
#include "Render/Import/ConfigUtils.h"

#include <algorithm>

#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateEditableMember.h"

namespace Tolvane::Core {

ConfigUtils::ConfigUtils() : mPrefix(Unique::getUniqueCounter() + "&") {}

ConfigUtils::~ConfigUtils() = default;

std::unique_ptr<ConfigUtils> ConfigUtils::CreateConfigUtils(const std::string& text, unsigned long count) {
    // The cap comes before the allocation below, so an oversized count cannot ask for a huge
    // vector.
    if (count > kMaxUserFiles) {
        ZELogWarn("%lu user files asked for; at most %lu are laid out", count, kMaxUserFiles);
        count = kMaxUserFiles;
    }
    return CreateConfigUtils(text, std::vector<ZeReplaceableAssetInfo>(count), false);
}

std::unique_ptr<ConfigUtils> ConfigUtils::CreateConfigUtils(const std::string& text,
                                                            const std::vector<ZeReplaceableAssetInfo>& files,
                                                            bool adaptVideo) {
    rapidjson::Document doc;
    if (!JsonReader::ParseObject(text, doc)) return nullptr;

    // Bodymovin first: its "v" and "fr" decide even when the text also carries "config_v".
    if (doc.HasMember("v") && doc.HasMember("fr")) return std::make_unique<BM_ConfigUtils>(text, false);

    bool ze1 = false;
    int64_t configVersion = 0;
    if (JsonReader::GetInt64(doc, "config_v", configVersion)) {
        // Version 2 selects ZE1 and version 3 selects ZE2.
        ze1 = configVersion < 3;
    } else {
        // Without a version, the first layer tells: ZE1 layers name their source by a string.
        const rapidjson::Value* type = JsonReader::AtPointer(doc, "/type");
        int32_t templateType = 0;
        if (!type || !JsonReader::ToInt32(*type, templateType)) return nullptr;
        // Dynamic templates keep their layers under segments, the others under comps, so the type
        // must be known before the first layer can be looked up.
        const char* firstSource = (templateType & TemplateTypeDynamic) ? "/segments/0/layers/0/source"
                                                                       : "/comps/0/layers/0/source";
        const rapidjson::Value* source = JsonReader::AtPointer(doc, firstSource);
        // A missing source, or one that is not a string, means ZE2.
        ze1 = source && source->IsString();
    }
    if (ze1) return std::make_unique<ZE1_ConfigUtils>(text, files, adaptVideo, false);
    return ZE2_ConfigUtils::CreateConfigUtils(text, files, adaptVideo, false);
}

std::unique_ptr<ConfigUtils> ConfigUtils::CreateConfigUtils(const std::string& text, const std::string& replaceJson,
                                                            bool adaptVideo) {
    rapidjson::Document doc;
    if (!JsonReader::ParseObject(text, doc)) return nullptr;
    // The type is read first because the replacement JSON is parsed according to it; a text
    // without a type counts as a normal template.
    int32_t templateType = TemplateTypeNormal;
    JsonReader::GetInt32(doc, "type", templateType);
    std::vector<ZeReplaceableAssetInfo> files;
    if (ZE1_ConfigUtils::ParseReplaceJson(templateType, replaceJson, files)) {
        return CreateConfigUtils(text, files, adaptVideo);
    }
    // When the replacement JSON cannot be used, the template is still read, with no user files and
    // without video adaptation.
    return CreateConfigUtils(text, 0UL);
}

}  // namespace Tolvane::Core
