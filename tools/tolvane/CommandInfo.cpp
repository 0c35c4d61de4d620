// `tolvane info FOLDER`: describes a template without rendering it, as JSON on stdout.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unordered_set>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Command.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/PropertyValue.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "RenderPlatforms/Linux/TLConfigUtils.h"

namespace TolvaneHost {
namespace {

using Tolvane::Core::TemplateEditableMember;
using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

int runInfo(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "info",
    "describe a template without rendering it",
    "usage: tolvane info FOLDER [--files N | --replace FILE] [--adapt]\n"
    "\n"
    "Reads the template description in FOLDER (ze.json, config.json or data.json, plain or\n"
    "packed) and prints what it says as JSON: size, frame rate, length, type bits, versions,\n"
    "the replaceable assets with their keys, types, sizes, UI keys and time ranges, and the\n"
    "editable properties. For a dynamic template the user files decide the length:\n"
    "\n"
    "  --files N       lay the template out for N user files (default 0)\n"
    "  --replace FILE  take the user files from a replacement description (a JSON array)\n"
    "  --adapt         spread user videos over consecutive single-file segments\n"
    "\n"
    "A folder without a description, or a damaged one, is an error (exit code 1).\n",
    runInfo});

int fail(const std::string& message) {
    std::fprintf(stderr, "tolvane info: %s\n", message.c_str());
    return kExitInputFailure;
}


Value text(const std::string& s, Allocator& allocator) {
    return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), allocator);
}

// JSON has no infinities or NaN; such a number is written as null.
Value number(double v) {
    Value value;
    if (std::isfinite(v)) value.SetDouble(v);
    return value;
}

// A property value in its own JSON form (null when it has none).
Value propertyValue(const std::shared_ptr<Tolvane::Core::PropertyValue>& property, Allocator& allocator) {
    Value result;
    if (!property) return result;
    rapidjson::StringBuffer buffer;
    Tolvane::Core::JsonWriter writer(buffer);
    property->toJson(writer);
    rapidjson::Document parsed;
    if (Tolvane::Core::JsonReader::Parse(std::string(buffer.GetString(), buffer.GetSize()), parsed)) {
        result.CopyFrom(parsed, allocator);
    }
    return result;
}

Value typeNames(unsigned int type, Allocator& allocator) {
    static const struct {
        unsigned int bit;
        const char* name;
    } kBits[] = {{1, "normal"}, {2, "dynamic"}, {4, "filter"}, {8, "blank"}, {0x80, "sticker"}, {0x100, "camera"}};
    Value names(rapidjson::kArrayType);
    for (const auto& bit : kBits) {
        if (type & bit.bit) names.PushBack(Value(rapidjson::StringRef(bit.name)), allocator);
    }
    return names;
}

Value assetJson(const TLTemplateAsset& asset, Allocator& allocator) {
    Value object(rapidjson::kObjectType);
    object.AddMember("key", text(asset.key(), allocator), allocator);
    object.AddMember("uiKey", text(asset.uiKey(), allocator), allocator);
    object.AddMember("name", text(asset.name(), allocator), allocator);
    object.AddMember("type", asset.sourceType(), allocator);
    object.AddMember("replaceType", asset.replaceType(), allocator);
    object.AddMember("width", asset.width(), allocator);
    object.AddMember("height", asset.height(), allocator);
    return object;
}

Value memberJson(const std::shared_ptr<TemplateEditableMember>& member, Allocator& allocator) {
    Value object(rapidjson::kObjectType);
    object.AddMember("id", text(member->memberId(), allocator), allocator);
    object.AddMember("name", text(member->name(), allocator), allocator);
    object.AddMember("group", member->isGroup(), allocator);
    object.AddMember("index", member->index(), allocator);
    object.AddMember("placement", text(member->groupId(), allocator), allocator);
    if (auto prop = TemplateEditableMember::AsProp(member)) {
        object.AddMember("streamPath", text(prop->streamPath(), allocator), allocator);
        object.AddMember("controlType", prop->controlType(), allocator);
        object.AddMember("valueType", prop->type(), allocator);
        object.AddMember("is2D", prop->is2D(), allocator);
        object.AddMember("default", propertyValue(prop->defaultValue(), allocator), allocator);
        object.AddMember("min", propertyValue(prop->minValue(), allocator), allocator);
        object.AddMember("max", propertyValue(prop->maxValue(), allocator), allocator);
        Value menu(rapidjson::kObjectType);
        for (const auto& [entry, value] : prop->menuDictionary()) {
            menu.AddMember(text(entry, allocator), text(value, allocator), allocator);
        }
        object.AddMember("menu", menu, allocator);
    } else if (auto group = TemplateEditableMember::AsGroup(member)) {
        object.AddMember("startTime", number(group->startTime()), allocator);
        object.AddMember("endTime", number(group->endTime()), allocator);
        Value members(rapidjson::kArrayType);
        for (const auto& child : group->editableMembers()) members.PushBack(text(child->memberId(), allocator), allocator);
        object.AddMember("members", members, allocator);
    }
    return object;
}

// The tree as the top-level ids (null for an empty place) and every reachable member once; groups
// name their members by id, so members shared by several groups are written once.
Value editableJson(const TLConfigUtils& utils, Allocator& allocator) {
    Value result(rapidjson::kObjectType);
    Value topLevel(rapidjson::kArrayType);
    Value members(rapidjson::kArrayType);
    std::vector<std::shared_ptr<TemplateEditableMember>> pending;
    for (const auto& member : utils.getEditableProperties()) {
        topLevel.PushBack(member ? text(member->memberId(), allocator) : Value(), allocator);
        if (member) pending.push_back(member);
    }
    std::unordered_set<const TemplateEditableMember*> written;
    for (size_t i = 0; i < pending.size(); ++i) {
        const auto member = pending[i];
        if (!written.insert(member.get()).second) continue;
        members.PushBack(memberJson(member, allocator), allocator);
        if (auto group = TemplateEditableMember::AsGroup(member)) {
            for (const auto& child : group->editableMembers()) pending.push_back(child);
        }
    }
    result.AddMember("topLevel", topLevel, allocator);
    result.AddMember("members", members, allocator);
    return result;
}

std::string describe(const TLConfigUtils& utils, int64_t relatedFiles) {
    rapidjson::Document out(rapidjson::kObjectType);
    Allocator& allocator = out.GetAllocator();
    out.AddMember("format", text(utils.getFormatName(), allocator), allocator);
    out.AddMember("packed", utils.isPacked(), allocator);
    out.AddMember("width", utils.getWidth(), allocator);
    out.AddMember("height", utils.getHeight(), allocator);
    out.AddMember("fps", number(utils.getFps()), allocator);
    out.AddMember("frameCount", utils.getFrameCount(), allocator);
    out.AddMember("duration", number(utils.getDuration()), allocator);
    out.AddMember("templateType", utils.getTemplateType(), allocator);
    out.AddMember("typeNames", typeNames(utils.getTemplateType(), allocator), allocator);
    out.AddMember("version", text(utils.getVersion(), allocator), allocator);
    out.AddMember("uiVersion", text(utils.getUIVersion(), allocator), allocator);
    out.AddMember("minCoreVersion", text(utils.getMinCoreVersion(), allocator), allocator);
    out.AddMember("description", text(utils.getDescription(), allocator), allocator);
    out.AddMember("uuid", text(utils.getUUid(), allocator), allocator);

    // Time ranges come one record per replaceable asset, in the same order.
    const auto assets = utils.getReplaceableAsset();
    const auto ranges = utils.getReplaceableAssetTimeRange();
    Value replaceable(rapidjson::kArrayType);
    for (size_t i = 0; i < assets.size(); ++i) {
        Value asset = assetJson(*assets[i], allocator);
        Value times(rapidjson::kArrayType);
        if (i < ranges.size()) {
            for (const auto& range : ranges[i]->timeRanges()) {
                Value pair(rapidjson::kArrayType);
                pair.PushBack(number(range[0]), allocator).PushBack(number(range[1]), allocator);
                times.PushBack(pair, allocator);
            }
        }
        asset.AddMember("timeRanges", times, allocator);
        replaceable.PushBack(asset, allocator);
    }
    out.AddMember("replaceableAssets", replaceable, allocator);

    if (utils.getTemplateType() & 2) {
        Value related(rapidjson::kArrayType);
        for (int64_t file = 0; file < relatedFiles; ++file) {
            Value list(rapidjson::kArrayType);
            for (const auto& asset : utils.getRelatedAssetForFile(static_cast<int>(file))) {
                list.PushBack(assetJson(*asset, allocator), allocator);
            }
            related.PushBack(list, allocator);
        }
        out.AddMember("relatedAssetsPerFile", related, allocator);
    }
    out.AddMember("editableProperties", editableJson(utils, allocator), allocator);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    out.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

int runInfo(const std::vector<std::string>& args) {
    const Command& command = *findCommand("info");
    std::string folder;
    std::string replaceFile;
    int64_t files = 0;
    bool haveFiles = false;
    bool adapt = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--files") {
            if (i + 1 >= args.size()) return usageError(command, "--files needs a number");
            const std::string& count = args[++i];
            char* end = nullptr;
            const long long value = std::strtoll(count.c_str(), &end, 10);
            if (count.empty() || *end != '\0' || value < 0 || value > 10000) {
                return usageError(command, "--files takes a number from 0 to 10000");
            }
            files = value;
            haveFiles = true;
        } else if (args[i] == "--replace") {
            if (i + 1 >= args.size()) return usageError(command, "--replace needs a file name");
            replaceFile = args[++i];
        } else if (args[i] == "--adapt") {
            adapt = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError(command, "unknown option " + args[i]);
        } else if (folder.empty()) {
            folder = args[i];
        } else {
            return usageError(command, "only one FOLDER may be given");
        }
    }
    if (folder.empty()) return usageError(command, "no FOLDER given");
    if (haveFiles && !replaceFile.empty()) return usageError(command, "--files and --replace exclude each other");

    if (!Tolvane::Core::FileManager::isDirectory(folder)) return fail(folder + " is not a folder");

    std::string replaceJson;
    if (!replaceFile.empty()) {
        unsigned char* buffer = nullptr;
        size_t size = 0;
        if (!Tolvane::Core::FileManager::readFile(replaceFile, &buffer, &size)) return fail("cannot read " + replaceFile);
        replaceJson.assign(reinterpret_cast<const char*>(buffer), size);
        std::free(buffer);
    }

    std::string json;
    {
        std::unique_ptr<TLConfigUtils> utils = replaceFile.empty()
                                                   ? TLConfigUtils::createWithFolder(folder, files)
                                                   : TLConfigUtils::createWithFolder(folder, replaceJson, adapt);
        const std::string format = utils->getFormatName();
        if (format.empty()) return fail(folder + " holds no ze.json, config.json or data.json");
        if (!utils->isValid()) {
            return fail(utils->getDescriptionPath() +
                        ": the description is damaged (not a readable " + format + " description)");
        }
        // Related assets are listed per user file: the blank files asked for, or the elements of
        // the replacement description.
        int64_t relatedFiles = files;
        rapidjson::Document replacement;
        if (!replaceFile.empty() && Tolvane::Core::JsonReader::ParseArray(replaceJson, replacement)) {
            relatedFiles = std::min<int64_t>(replacement.Size(), 10000);
        }
        json = describe(*utils, relatedFiles);
    }
    std::fwrite(json.data(), 1, json.size(), resultOut());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
