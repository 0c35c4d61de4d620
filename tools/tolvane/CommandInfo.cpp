// `tolvane info FOLDER`: describes a template without rendering it, as JSON on stdout.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Command.h"
#include "JsonInput.h"
#include "ReplaceSummary.h"
#include "tolvane/TLConfigUtils.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateEditableTree.h"
#include "tolvane/TLTemplateFrame.h"

namespace TolvaneHost {
namespace {

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// Describes a template as JSON without drawing it. The arguments decide how the description is
// read: laid out for a number of user files, or for the elements of a replacement description.
// After the description has passed its checks, a normal template is also built, so that one which
// cannot be built is refused here, and the first-generation list is taken from such a build. The
// JSON is put together in one document, whose allocator is passed to the helpers that turn each
// part into a value, and it is printed only once it is complete.
int runInfo(const std::vector<std::string>& args);

// Needs runInfo declared above. The name "info" has to match the one that runInfo passes to
// findCommand.
const CommandRegistrar registrar(Command{
    "info", "describe a template without rendering it",
    "usage: tolvane info FOLDER [--files N | --replace FILE [--adapt] [--gen1-list]] [--]\n"
    "\n"
    "Reads the template description in FOLDER (ze.json, config.json or data.json, plain or\n"
    "packed) and prints what it says as JSON: size, frame rate, length, type bits, versions,\n"
    "the replaceable assets with their keys, types, sizes, UI keys and time ranges, every\n"
    "image or clip it names (\"assets\": id, file, size, \"embedded\" for images held in the\n"
    "description itself), the kinds of item it holds that are not drawn (\"notDrawn\": a\n"
    "Bodymovin file's trim paths, merge paths, repeaters, rounded corners) and the editable\n"
    "properties. For a dynamic template the user files decide the length; for a\n"
    "normal one --replace adds each record's target asset, effective type and parsed\n"
    "attributes, or why it would be skipped, and each precise entry (\"replace\"):\n"
    "\n"
    "  --files N       lay the template out for N user files (default 0)\n"
    "  --replace FILE  take the user files from a replacement description (a JSON array)\n"
    "  --adapt         spread user videos over consecutive single-file segments\n"
    "  --gen1-list     build the template and add the layers each replace entry of the\n"
    "                  description targets by the engine's first-generation rules\n"
    "                  (\"gen1List\": found, layers (UI keys), compositions, entry, mainFile)\n"
    "  --              end of options: a FOLDER that starts with '-' follows\n"
    "\n"
    "--adapt and --gen1-list need --replace. A folder without a description, a damaged one, a\n"
    "size or frame rate that is not positive and finite (sides up to 16384 pixels and 8192x8192\n"
    "in all, up to 1000 frames per second, up to 100000000 frames), a replacement description\n"
    "that is not a regular file of at most 16 MiB or not a JSON array, a normal template that\n"
    "cannot be built (one that frame refuses: too many layers, effects, masks, text animators or\n"
    "shape items) and a template --gen1-list cannot build are errors (exit code 1).\n",
    runInfo});

// Writes to stderr, which keeps the result stream free of anything but JSON, and returns the exit
// code so that callers can write "return fail(...)".
int fail(const std::string& message) {
    std::fprintf(stderr, "tolvane info: %s\n", message.c_str());
    return kExitInputFailure;
}

// Copies the characters into the document's allocator. The strings passed in are often
// temporaries, and a value that merely referred to them would dangle by the time the document is
// written.
Value text(const std::string& s, Allocator& allocator) {
    return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), allocator);
}

// JSON has no infinities or NaN; such a number is written as null.
Value number(double v) {
    Value value;
    // A default-made value is null and stays so here. The rapidjson writer refuses infinities and
    // NaN by default, which would break off the output in the middle.
    if (std::isfinite(v)) value.SetDouble(v);
    return value;
}

// Why the template's size, frame rate or length cannot be used; empty when they can.
std::string badMeasures(const TLConfigUtils& utils) {
    // The engine's table of limits, as every command that draws the template checks it.
    const std::string size =
        TLLimits::sizeProblem(TLLimits::kPicture, utils.getWidth(), utils.getHeight());
    // The size is checked first, and the problem with rate or length is returned only when the
    // size is fine, so one message is given at a time.
    return size.empty() ? TLLimits::lengthProblem(utils.getFps(), utils.getFrameCount()) : size;
}

// A property value given as JSON text (null when there is none).
Value propertyValue(const std::string& json, Allocator& allocator) {
    Value result;
    InputDocument parsed;
    // An empty text and one that does not parse both leave null. The copy is needed because
    // `parsed` and its own memory end with this function.
    if (!json.empty() && parseJson(json, parsed)) result.CopyFrom(parsed, allocator);
    return result;
}

// Turns the type bits into names in the order of the table: 0x81 gives "normal" and "sticker". A
// bit outside the table adds no name but can still be seen in the number written as
// "templateType".
Value typeNames(unsigned int type, Allocator& allocator) {
    static const struct {
        unsigned int bit;
        const char* name;
    } kBits[] = {{1, "normal"}, {2, "dynamic"},    {4, "filter"},
                 {8, "blank"},  {0x80, "sticker"}, {0x100, "camera"}};
    Value names(rapidjson::kArrayType);
    for (const auto& bit : kBits) {
        // The names are literals that last as long as the program, so they are referred to and not
        // copied.
        if (type & bit.bit) names.PushBack(Value(rapidjson::StringRef(bit.name)), allocator);
    }
    return names;
}

// The common part of an asset, used both for the replaceable assets, where the caller adds the
// time ranges, and for the assets related to each user file.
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

// Writes one member of the editable tree. Groups and properties share the first five fields; after
// that a property has its stream, types and limits, and a group has its time span and members.
// "group" tells a reader which of the two to expect.
Value memberJson(const TLTemplateEditableMember& member, Allocator& allocator) {
    Value object(rapidjson::kObjectType);
    object.AddMember("id", text(member.memberId, allocator), allocator);
    object.AddMember("name", text(member.name, allocator), allocator);
    object.AddMember("group", member.isGroup, allocator);
    object.AddMember("index", member.index, allocator);
    object.AddMember("placement", text(member.groupId, allocator), allocator);
    if (!member.isGroup) {
        object.AddMember("streamPath", text(member.streamPath, allocator), allocator);
        object.AddMember("controlType", member.controlType, allocator);
        object.AddMember("valueType", member.valueType, allocator);
        object.AddMember("is2D", member.is2D, allocator);
        // Default, minimum and maximum are held as JSON text and parsed into real values here, so
        // a vector comes out as an array and not as a quoted string.
        object.AddMember("default", propertyValue(member.defaultValueJson, allocator), allocator);
        object.AddMember("min", propertyValue(member.minValueJson, allocator), allocator);
        object.AddMember("max", propertyValue(member.maxValueJson, allocator), allocator);
        Value menu(rapidjson::kObjectType);
        // The menu becomes an object from entry to value, both as text. It is present but empty
        // for a property without a menu.
        for (const auto& [entry, value] : member.menu) {
            menu.AddMember(text(entry, allocator), text(value, allocator), allocator);
        }
        // AddMember moves the value in and leaves `menu` null, so entries have to be added before
        // this line. The same holds for the arrays and objects built in the other functions.
        object.AddMember("menu", menu, allocator);
    } else {
        object.AddMember("startTime", number(member.startTime), allocator);
        object.AddMember("endTime", number(member.endTime), allocator);
        Value members(rapidjson::kArrayType);
        // Ids and not whole members, which keeps the output flat even where groups contain groups.
        for (const auto& id : member.memberIds) members.PushBack(text(id, allocator), allocator);
        object.AddMember("members", members, allocator);
    }
    return object;
}

// The tree as the top-level ids (null for an empty place) and every reachable member once; groups
// name their members by id, so members shared by several groups are written once.
Value editableJson(const TLConfigUtils& utils, Allocator& allocator) {
    const TLTemplateEditableTree tree = TLTemplateEditableTree::fromConfig(utils);
    Value result(rapidjson::kObjectType);
    Value topLevel(rapidjson::kArrayType);
    Value members(rapidjson::kArrayType);
    for (const int place : tree.topLevel) {
        // `place` is an index into tree.members. A negative one marks an empty place and is
        // written as null, so the positions of the others stay as they are in the tree.
        topLevel.PushBack(place >= 0 ? text(tree.members[place].memberId, allocator) : Value(),
                          allocator);
    }
    for (const auto& member : tree.members)
        members.PushBack(memberJson(member, allocator), allocator);
    result.AddMember("topLevel", topLevel, allocator);
    result.AddMember("members", members, allocator);
    return result;
}

// One object per entry, in the order of the list, also for entries that found nothing: "found" is
// then false and a reader can still match the list with the replacement description by position.
Value gen1ListJson(const std::vector<TLFirstGenerationEntry>& list, Allocator& allocator) {
    Value entries(rapidjson::kArrayType);
    for (const TLFirstGenerationEntry& entry : list) {
        Value object(rapidjson::kObjectType);
        object.AddMember("found", entry.found, allocator);
        Value layers(rapidjson::kArrayType);
        // An entry may target several layers, or none, which gives an empty array.
        for (const std::string& key : entry.layerKeys)
            layers.PushBack(text(key, allocator), allocator);
        object.AddMember("layers", layers, allocator);
        Value comps(rapidjson::kArrayType);
        for (const std::string& name : entry.compositions)
            comps.PushBack(text(name, allocator), allocator);
        object.AddMember("compositions", comps, allocator);
        object.AddMember("entry", text(entry.entry, allocator), allocator);
        object.AddMember("mainFile", text(entry.mainFile, allocator), allocator);
        entries.PushBack(object, allocator);
    }
    return entries;
}

// Builds the whole JSON text, ending in a newline. The caller has to have checked `utils` first.
// `relatedFiles` matters for dynamic templates, an empty `replaceJson` means that there is no
// replacement, and a null `gen1List` leaves that member out, while an empty list is written as an
// empty array.
std::string describe(const TLConfigUtils& utils, int64_t relatedFiles, const std::string& folder,
                     const std::string& replaceJson,
                     const std::vector<TLFirstGenerationEntry>* gen1List) {
    // Every value below is made with the allocator of this document, which has to outlive them; it
    // does, as the text is produced before the function returns.
    rapidjson::Document out(rapidjson::kObjectType);
    Allocator& allocator = out.GetAllocator();
    out.AddMember("format", text(utils.getFormatName(), allocator), allocator);
    out.AddMember("packed", utils.isPacked(), allocator);
    out.AddMember("width", utils.getWidth(), allocator);
    out.AddMember("height", utils.getHeight(), allocator);
    // Rate and duration pass through number(), so a value that is not finite becomes null; counts
    // and sizes are added directly.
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
        // Guards the second list, which is indexed by the position in the first. An asset without
        // a matching record gets an empty "timeRanges".
        if (i < ranges.size()) {
            for (const auto& range : ranges[i]->timeRanges()) {
                Value pair(rapidjson::kArrayType);
                // PushBack returns the array, so the two ends of a range go in as one pair, such
                // as [0, 2.5].
                pair.PushBack(number(range[0]), allocator).PushBack(number(range[1]), allocator);
                times.PushBack(pair, allocator);
            }
        }
        // Added to the asset before the asset is pushed, because PushBack moves it and leaves the
        // local value null.
        asset.AddMember("timeRanges", times, allocator);
        replaceable.PushBack(asset, allocator);
    }
    out.AddMember("replaceableAssets", replaceable, allocator);
    Value media(rapidjson::kArrayType);
    for (const TLMediaAsset& asset : utils.getMediaAssets()) {
        Value object(rapidjson::kObjectType);
        object.AddMember("id", text(asset.id, allocator), allocator);
        object.AddMember("file", text(asset.file, allocator), allocator);
        object.AddMember("width", asset.width, allocator);
        object.AddMember("height", asset.height, allocator);
        object.AddMember("embedded", asset.embedded, allocator);
        media.PushBack(object, allocator);
    }
    out.AddMember("assets", media, allocator);
    Value undrawn(rapidjson::kArrayType);
    for (const std::string& kind : utils.getUndrawnItems()) {
        undrawn.PushBack(text(kind, allocator), allocator);
    }
    out.AddMember("notDrawn", undrawn, allocator);

    // Bit 2 marks a dynamic template. For other types the member is left out, and `relatedFiles`
    // is not used.
    if (utils.getTemplateType() & 2) {
        Value related(rapidjson::kArrayType);
        // One inner array per user file, by position, so a file without related assets keeps its
        // place as an empty array. With 0 files the outer array is empty.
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
    // For a dynamic template the same description was already used to lay `utils` out, so this
    // part is for the others.
    if (!replaceJson.empty() && (utils.getTemplateType() & 2) == 0) {
        // A normal template: what each record would replace, or why it would be skipped.
        std::shared_ptr<TLTemplate> handle = TLTemplate::create(folder, TLTemplate::kTypeRender);
        // Asked of a freshly loaded template that is not committed: the records are described and
        // not applied.
        const auto records = handle->describeReplacement(replaceJson);
        InputDocument lists;
        // The records are available as text, so they are parsed again to become part of this
        // document. If there are none to describe, or the text does not parse, "replace" is left
        // out and the rest is still printed.
        if (records && parseJson(replaceRecordsText(*records, true), lists)) {
            // A deep copy into the allocator of `out`, because `lists` owns its memory and ends
            // with this block.
            out.AddMember("replace", Value(lists, allocator), allocator);
        }
    }

    if (gen1List != nullptr)
        out.AddMember("gen1List", gen1ListJson(*gen1List, allocator), allocator);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    // Keeps arrays on one line, so that pairs such as time ranges do not spread over four lines
    // each.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    out.Accept(writer);
    // Built from pointer and size, which keeps the text whole without looking for its end.
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Reads the arguments, then the replacement file, then the description, and stops at the first
// problem. Mistakes in the command line go through usageError; a problem with the contents of a
// file goes through fail.
int runInfo(const std::vector<std::string>& args) {
    const Command& command = *findCommand("info");
    std::string folder;
    std::string replaceFile;
    int64_t files = 0;
    bool haveFiles = false;
    bool adapt = false;
    bool gen1List = false;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        // Once "--" has been seen this branch takes every argument, so names such as "--files" are
        // folders from then on.
        if (!options) {
            if (!folder.empty()) return usageError(command, "only one FOLDER may be given");
            folder = args[i];
        } else if (args[i] == kEndOfOptions) {
            options = false;
        } else if (args[i] == "--files") {
            if (i + 1 >= args.size()) return usageError(command, "--files needs a number");
            const std::string& count = args[++i];
            char* end = nullptr;
            const long long value = std::strtoll(count.c_str(), &end, 10);
            // `end` has to stand at the end of the text, so "12x" is refused, and an empty text is
            // tested separately because strtoll would also stop at its end and return 0. A number
            // too large for strtoll comes back as its largest value and meets the upper limit.
            if (count.empty() || *end != '\0' || value < 0 || value > TLLimits::maxRecords()) {
                return usageError(command, "--files takes a number from 0 to " +
                                               std::to_string(TLLimits::maxRecords()));
            }
            files = value;
            // Kept apart from the count, because "--files 0" is a valid request that looks the
            // same as the default.
            haveFiles = true;
        } else if (args[i] == "--replace") {
            if (i + 1 >= args.size()) return usageError(command, "--replace needs a file name");
            // Stored without a check for a repeat, so the last file name counts. An empty name is
            // the same as no `--replace` in the checks below.
            replaceFile = args[++i];
        } else if (args[i] == "--adapt") {
            adapt = true;
        } else if (args[i] == "--gen1-list") {
            gen1List = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError(command, "unknown option '" + args[i] + "'");
        } else if (folder.empty()) {
            folder = args[i];
        } else {
            return usageError(command, "only one FOLDER may be given");
        }
    }
    if (folder.empty()) return usageError(command, "no FOLDER given");
    // Both decide how many user files the template is laid out for. Because haveFiles is tested
    // and not the number, "--files 0" conflicts with `--replace` too.
    if (haveFiles && !replaceFile.empty())
        return usageError(command, "--files and --replace exclude each other");
    // These two act on the replacement description and have no effect of their own, so they are
    // refused without one.
    if (adapt && replaceFile.empty()) return usageError(command, "--adapt needs --replace");
    if (gen1List && replaceFile.empty()) return usageError(command, "--gen1-list needs --replace");

    const int notFolder = checkTemplateFolder(command, folder);
    if (notFolder != kExitOk) return notFolder;

    std::string replaceJson;
    // Related assets are listed per user file: the blank files asked for, or the elements of the
    // replacement description.
    int64_t relatedFiles = files;
    if (!replaceFile.empty()) {
        std::string error;
        // The file is read and checked before the template is opened, so a damaged description is
        // reported as such and not as a template that fails to load.
        if (!readReplaceFile(replaceFile, replaceJson, error)) return fail(error);
        // Also sets relatedFiles to the number of elements in the description, in place of the
        // count from `--files`.
        const std::string problem = recordsProblem(replaceJson, &relatedFiles);
        if (!problem.empty())
            return fail("the replacement description " + replaceFile + " " + problem);
    }

    std::string json;
    {
        // The two overloads lay the template out for a number of blank files or for the elements
        // of the description; `files` is 0 unless `--files` was given.
        std::unique_ptr<TLConfigUtils> utils =
            replaceFile.empty() ? TLConfigUtils::createWithFolder(folder, files)
                                : TLConfigUtils::createWithFolder(folder, replaceJson, adapt);
        const std::string format = utils->getFormatName();
        // The checks run from the general to the particular, and their order picks the message: no
        // description at all, a problem the reader can name, a description that cannot be read,
        // and then measures that cannot be used. The later messages use the path and format name,
        // which the first check has shown to exist.
        if (format.empty()) return fail(folder + " holds no ze.json, config.json or data.json");
        if (!utils->getProblem().empty()) return fail(utils->getProblem());
        if (!utils->isValid()) {
            return fail(utils->getDescriptionPath() +
                        ": the description is damaged (not a readable " + format + " description)");
        }
        const std::string measures = badMeasures(*utils);
        if (!measures.empty()) return fail(utils->getDescriptionPath() + ": " + measures);
        // The template is built (not drawn) as the commands that draw it build it, so that one
        // they refuse (beyond the engine's table of limits) is refused here too; the first-
        // generation list names the layers of that build. Only a normal template is drawn by
        // itself (a dynamic one is laid out over user files, a filter or a sticker goes over
        // other pictures).
        std::vector<TLFirstGenerationEntry> list;
        const unsigned type = utils->getTemplateType();
        // Type 1 is built, type 3 (normal and dynamic) is not, and neither is type 4. With
        // `--gen1-list` any type is built, since the list comes from the build.
        if (gen1List || ((type & 1) != 0 && (type & 2) == 0)) {
            std::shared_ptr<TLTemplate> handle =
                TLTemplate::create(folder, TLTemplate::kTypeRender);
            if (gen1List) {
                // Both calls have to come before commit, which works the list out. Without
                // `--gen1-list` the template is built as it stands, even when `--replace` was
                // given.
                handle->setReplaceableJson(replaceJson, adapt);
                handle->setFirstGenerationReplace(TLTemplate::kFirstGenerationList);
            }
            // Not used for drawing here: it takes part in the build and keeps the reason if that
            // fails.
            std::shared_ptr<TLTemplateFrame> builder = TLTemplateFrame::create(handle);
            if (!handle->commit()) {
                // Takes the first reason that is not empty, from the drawer, then from the
                // template, then a general one, so the message never ends in nothing after the
                // colon.
                std::string why = builder->error();
                if (why.empty()) why = handle->problem();
                if (why.empty()) why = "the template cannot be built";
                return fail("cannot build " + folder + ": " + why);
            }
            // Read after a successful commit and copied, since the template goes away at the end
            // of this block.
            if (gen1List) list = handle->firstGeneration().list;
        }
        // Passes a pointer only when the list was asked for, which lets describe tell an empty
        // list from one that was not requested.
        json = describe(*utils, relatedFiles, folder, replaceJson, gen1List ? &list : nullptr);
    }
    // The text is complete by now, so a failure above prints no partial JSON. It already ends in a
    // newline, and fwrite sends it by its length.
    std::fwrite(json.data(), 1, json.size(), resultOut());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
