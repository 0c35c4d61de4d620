#include "Render/Import/TemplateOpener.h"

#include <cstdlib>
#include <iterator>
#include <new>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileTable.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

// The description files in the order they are probed, with the format each holds.
struct DescriptionFile {
    const char* name;
    ConfigType type;
};
constexpr DescriptionFile kDescriptionFiles[] = {
    {TemplateFileTable::kDescriptions[0], ConfigTypeZE2},
    {TemplateFileTable::kDescriptions[1], ConfigTypeZE1},
    {TemplateFileTable::kDescriptions[2], ConfigTypeBodymovin}};
static_assert(std::size(kDescriptionFiles) == std::size(TemplateFileTable::kDescriptions),
              "every description of the table has its format");

// The user files the replacement description lists, read with the template's kind; none when
// it cannot be read.
std::vector<ZeReplaceableAssetInfo> userFilesOf(const std::string& text,
                                                const std::string& replaceJson) {
    JsonDocument doc;
    int32_t templateType = TemplateTypeNormal;
    if (JsonReader::ParseObject(text, doc)) JsonReader::GetInt32(doc, "type", templateType);
    std::vector<ZeReplaceableAssetInfo> files;
    if (!ZE1_ConfigUtils::ParseReplaceJson(templateType, replaceJson, files)) files.clear();
    return files;
}

// A text past a bound of the JSON reader (too deep, or a document too large for memory) gives no
// reader in any format, with the reason. Checked once here, before the readers parse it: the
// check reads the text without building anything, so even a file at the size bound is refused
// in about a second.
bool refusedForBounds(const std::string& text, OpenedTemplate& opened) {
    const std::string problem = JsonReader::BoundProblem(text);
    if (problem.empty()) return false;
    opened.problem = opened.path + " " + problem;
    ZELogError("Template description refused: %s", opened.problem.c_str());
    return true;
}

// A reader that failed on a text within the bounds may have met the end of memory while it
// parsed: parsing once more tells, and the file is refused naming it. The parse runs on failures
// only.
void refuseOutOfMemory(const std::string& text, OpenedTemplate& opened) {
    if (opened.reader && opened.reader->isValid()) return;
    JsonDocument doc;
    JsonReader::Refusal refusal = JsonReader::Refusal::kNone;
    if (JsonReader::Parse(text, doc, &refusal) || refusal == JsonReader::Refusal::kNone) return;
    opened.problem = opened.path + " " + JsonReader::Explain(refusal);
    ZELogError("Template description refused: %s", opened.problem.c_str());
    opened.reader.reset();
}

// The reader of opened's format for text, or the refusal of a text whose reader met the end of
// memory, inside the parser or outside it (writing a part of the document back as text, say).
void createReader(const std::string& text, const ReaderOptions& options, OpenedTemplate& opened) {
    try {
        opened.reader = TemplateOpener::CreateReader(opened.type, text, options);
    } catch (const std::bad_alloc&) {
        opened.reader.reset();
        opened.problem = opened.path + " " + JsonReader::Explain(JsonReader::Refusal::kOutOfMemory);
        ZELogError("Template description refused: %s", opened.problem.c_str());
        return;
    }
    refuseOutOfMemory(text, opened);
}

std::string tooLarge(const std::string& path) {
    const std::string problem = path + " " + WorkLimits::templateFileProblem();
    ZELogError("Template description refused: %s", problem.c_str());
    return problem;
}

ReaderOptions forTree(bool metadataOnly) {
    ReaderOptions options;
    options.metadataOnly = metadataOnly;
    options.prefixNames = true;
    return options;
}

}  // namespace

OpenedTemplate TemplateOpener::Open(const std::string& folder, const ReaderOptions& options) {
    OpenedTemplate opened;
    const std::string base = withSlash(folder);
    for (const DescriptionFile& file : kDescriptionFiles) {
        // Through the resolver like every template file: a link leading out of the folder is
        // refused and counts as a missing description.
        const std::string path = TemplatePathResolver::Resolve(base, file.name);
        if (path.empty() || !FileManager::exist(path)) continue;
        opened.type = file.type;
        opened.path = path;
        break;
    }
    if (opened.type == ConfigTypeNone) {
        ZELogError("Template invalid: no ze.json, config.json or data.json in %s", base.c_str());
        return opened;
    }
    const FileCodecVersion version = FileCodec::getFileCodecVersion(opened.path);
    opened.packed = version != FileCodecVersion::Plain;
    FileCodec codec(version);
    if (!codec.decodePack(opened.path)) {
        if (codec.tooLarge())
            opened.problem = tooLarge(opened.path);
        else
            ZELogError("Template description could not be read: %s", opened.path.c_str());
        return opened;
    }
    const std::string text = codec.takeData();
    if (!IsUtf8(text)) {
        ZELogError("Template description is not UTF-8 text: %s", opened.path.c_str());
        return opened;
    }
    if (refusedForBounds(text, opened)) return opened;
    createReader(text, options, opened);
    if (!opened.reader && opened.problem.empty())
        ZELogError("Template description could not be parsed: %s", opened.path.c_str());
    return opened;
}

OpenedTemplate TemplateOpener::OpenFile(const std::string& path, const ReaderOptions& options) {
    OpenedTemplate opened;
    unsigned char* buffer = nullptr;
    size_t size = 0;
    bool refused = false;
    if (!FileManager::readFile(path, &buffer, &size, &refused)) {
        if (refused)
            opened.problem = tooLarge(path);
        else
            ZELogError("Template description could not be read: %s", path.c_str());
        return opened;
    }
    opened.path = path;
    const std::string text(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (!IsUtf8(text)) {
        ZELogError("Template description is not UTF-8 text: %s", path.c_str());
        return opened;
    }
    if (refusedForBounds(text, opened)) return opened;
    opened.type = DetectFormat(text);
    createReader(text, options, opened);
    return opened;
}

std::unique_ptr<ConfigUtils> TemplateOpener::CreateReader(ConfigType type, const std::string& text,
                                                          const ReaderOptions& options) {
    if (options.replaceJson) {
        ReaderOptions withFiles = options;
        withFiles.replaceJson.reset();
        withFiles.userFiles = userFilesOf(text, *options.replaceJson);
        return CreateReader(type, text, withFiles);
    }
    switch (type) {
        case ConfigTypeZE1:
            return std::make_unique<ZE1_ConfigUtils>(text, options);
        case ConfigTypeZE2:
            return ZE2_ConfigUtils::CreateConfigUtils(text, options);
        case ConfigTypeBodymovin:
            return std::make_unique<BM_ConfigUtils>(text, options.metadataOnly);
        case ConfigTypeNone:
            break;
    }
    return nullptr;
}

ConfigType TemplateOpener::DetectFormat(const std::string& text) {
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return ConfigTypeNone;

    // Bodymovin first: its "v" and "fr" decide even when the text also carries "config_v".
    if (doc.HasMember("v") && doc.HasMember("fr")) return ConfigTypeBodymovin;

    int64_t configVersion = 0;
    if (JsonReader::GetInt64(doc, "config_v", configVersion)) {
        return configVersion < 3 ? ConfigTypeZE1 : ConfigTypeZE2;
    }
    // Without a version, the first layer tells: ZE1 layers name their source by a string.
    const JsonValue* type = JsonReader::AtPointer(doc, "/type");
    int32_t templateType = 0;
    if (!type || !JsonReader::ToInt32(*type, templateType)) return ConfigTypeNone;
    const char* firstSource = (templateType & TemplateTypeDynamic) ? "/segments/0/layers/0/source"
                                                                   : "/comps/0/layers/0/source";
    const JsonValue* source = JsonReader::AtPointer(doc, firstSource);
    return source && source->IsString() ? ConfigTypeZE1 : ConfigTypeZE2;
}

std::unique_ptr<ConfigUtils> TemplateOpener::ReadText(const std::string& text,
                                                      const ReaderOptions& options) {
    return CreateReader(DetectFormat(text), text, options);
}

std::vector<ZeReplaceableAssetInfo> TemplateOpener::BlankUserFiles(int64_t count) {
    if (count < 0) count = 0;
    if (static_cast<uint64_t>(count) > ConfigUtils::kMaxUserFiles) {
        ZELogWarn("%lld user files asked for; at most %lu are laid out",
                  static_cast<long long>(count), ConfigUtils::kMaxUserFiles);
        count = static_cast<int64_t>(ConfigUtils::kMaxUserFiles);
    }
    return std::vector<ZeReplaceableAssetInfo>(static_cast<size_t>(count));
}

bool TemplateOpener::IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;  // cut off in the middle of a character
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

Config TemplateOpener::OpenConfig(const std::string& folder, bool metadataOnly) {
    ZELogInfo("Template path:%s", folder.c_str());
    OpenedTemplate opened = Open(folder, forTree(metadataOnly));
    return Config(folder, opened.type, std::move(opened.reader));
}

Config TemplateOpener::ConfigFromText(const std::string& text, const std::string& folder,
                                      ConfigType type) {
    std::unique_ptr<ConfigUtils> reader;
    if (FileManager::exist(folder)) reader = CreateReader(type, text, forTree(false));
    return Config(folder, type, std::move(reader));
}

}  // namespace Tolvane::Core
