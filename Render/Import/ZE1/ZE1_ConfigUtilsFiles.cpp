// The ZE1 reader's operations on its model: name prefixing, user files from a replacement
// description, the distribution of user files over a dynamic template, and the time ranges of
// replaceable assets.
#include <cmath>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/RelatedAssetChain.h"
#include "Render/Import/UserVideoLength.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Copies the text into the document's allocator, so callers may pass a temporary, and passes the
// length explicitly so that embedded zero bytes survive.
void setString(JsonValue& value, const std::string& text, JsonDocument::AllocatorType& allocator) {
    value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

// Rewrites a string member in place. A missing, non-string or empty member stays as it is, so an
// empty name does not turn into the bare prefix.
void prefixString(JsonValue& object, const char* key, const std::string& prefix,
                  JsonDocument::AllocatorType& allocator) {
    JsonValue* value = JsonReader::Find(object, key);
    if (!value || !value->IsString() || value->GetStringLength() == 0) return;
    setString(*value, prefix + std::string(value->GetString(), value->GetStringLength()),
              allocator);
}

// Prefixes one composition: its name and its layers' sources; gives every layer a uuid and turns
// integer "parent" indexes into the uuid of the layer at that index.
void prefixComp(JsonValue& comp, const std::string& prefix,
                JsonDocument::AllocatorType& allocator) {
    if (!comp.IsObject()) return;
    prefixString(comp, "name", prefix, allocator);
    JsonValue* layers = JsonReader::Find(comp, "layers");
    if (!layers || !layers->IsArray()) return;
    bool anyParent = false;
    // The first pass gives every object layer a uuid before any parent is resolved, because a
    // layer may name a parent that stands later in the array.
    for (auto& layer : layers->GetArray()) {
        if (!layer.IsObject()) continue;
        prefixString(layer, "source", prefix, allocator);
        JsonValue* uuid = JsonReader::Find(layer, "uuid");
        // An existing string uuid is kept, even an empty one. A value of another type is
        // overwritten in place, and a missing one is added as a new member.
        if (!uuid || !uuid->IsString()) {
            const std::string generated = "layer_" + Unique::getUniqueCounter();
            if (uuid) {
                setString(*uuid, generated, allocator);
            } else {
                JsonValue text;
                setString(text, generated, allocator);
                layer.AddMember("uuid", text, allocator);
            }
        }
        // Looked up only after the possible AddMember above, which can move the layer's members
        // and would leave an earlier pointer dangling.
        const JsonValue* parent = JsonReader::Find(layer, "parent");
        anyParent = anyParent || (parent && JsonReader::IsInteger(*parent));
    }
    if (!anyParent) return;
    const rapidjson::SizeType count = layers->Size();
    for (auto& layer : layers->GetArray()) {
        JsonValue* parent = JsonReader::Find(layer, "parent");
        if (!parent || !JsonReader::IsInteger(*parent)) continue;
        std::string uuid;
        int64_t index = 0;
        // The index counts all elements of the array, including those that are not objects. With
        // three layers, "parent": 1 becomes the uuid of the second layer, while 3 or -1 is out of
        // range and becomes an empty string, so no integer parent remains on a layer.
        if (JsonReader::ToInt64(*parent, index) && index >= 0 &&
            index < static_cast<int64_t>(count)) {
            JsonReader::GetString((*layers)[static_cast<rapidjson::SizeType>(index)], "uuid", uuid);
        }
        setString(*parent, uuid, allocator);
    }
}

}  // namespace

// Rewrites a parsed copy and serialises it again. Definitions and the references to them must get
// the same prefix (asset keys and layer sources, composition names and "main"), or lookups by name
// would no longer match; a new field that holds such a name has to be added here too.
std::string ZE1_ConfigUtils::resolveConflict(const std::string& text) const {
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return text;
    auto& allocator = doc.GetAllocator();
    const std::string& prefix = mPrefix;

    int32_t type = TemplateTypeNormal;
    JsonReader::GetInt32(doc, "type", type);
    prefixString(doc, "main", prefix, allocator);
    auto prefixArray = [&](const char* key) {
        JsonValue* comps = JsonReader::Find(doc, key);
        if (!comps || !comps->IsArray()) return;
        for (auto& comp : comps->GetArray()) prefixComp(comp, prefix, allocator);
    };
    if (!(type & TemplateTypeDynamic)) {
        prefixArray("comps");
    } else {
        for (const char* key : {"sources", "others", "segments"}) prefixArray(key);
        for (const char* key : {"entrance", "exit", "foreground", "background"}) {
            if (JsonValue* comp = JsonReader::Find(doc, key)) prefixComp(*comp, prefix, allocator);
        }
        JsonValue* offsets = JsonReader::Find(doc, "offsets");
        if (offsets && offsets->IsObject()) {
            // Here the names are the member keys, so the keys are rewritten and the values stay.
            for (auto& member : offsets->GetObject()) {
                setString(member.name, prefix + JsonReader::Name(member), allocator);
            }
        }
    }
    JsonValue* assets = JsonReader::Find(doc, "assets");
    if (assets && assets->IsArray()) {
        for (auto& asset : assets->GetArray()) {
            if (!asset.IsObject()) continue;
            prefixString(asset, "key", prefix, allocator);
            int32_t assetType = 0;
            // Only type 3 rows get their name prefixed, in step with the composition names. A
            // media row (type 1) keeps its name because that is a file name, which a prefix would
            // break.
            if (JsonReader::GetInt32(asset, "type", assetType) && assetType == 3) {
                prefixString(asset, "name", prefix, allocator);
            }
        }
    }
    return JsonReader::Write(doc);
}

// Appends to files without clearing it, so earlier entries stay; an empty array returns true and
// adds nothing.
bool ZE1_ConfigUtils::ParseReplaceJson(int32_t templateType, const std::string& replaceJson,
                                       std::vector<ZeReplaceableAssetInfo>& files) {
    if (replaceJson.empty()) return false;
    JsonDocument doc;
    if (!JsonReader::ParseArray(replaceJson, doc)) {
        ZELogError("ReplaceJson parse error!");
        return false;
    }
    const bool dynamic = (templateType & TemplateTypeDynamic) != 0;
    for (const auto& element : doc.GetArray()) {
        ZeReplaceableAssetInfo info;
        if (const JsonValue* volume = JsonReader::AtPointer(element, "/volume")) {
            JsonReader::ToFloat(*volume, info.volume);
        }
        if (const JsonValue* loop = JsonReader::AtPointer(element, "/loop"))
            JsonReader::ToInt32(*loop, info.loop);
        const JsonValue* attr = JsonReader::AtPointer(element, "/attr");
        // Read after the members of the element itself, so a volume or loop inside "attr" wins
        // over the outer one. The clip times are taken from here only.
        if (attr && attr->IsObject() && attr->MemberCount() > 0) {
            JsonReader::GetFloat(*attr, "volume", info.volume);
            JsonReader::GetInt32(*attr, "loop", info.loop);
            float clip = 0.0f;
            if (JsonReader::GetFloat(*attr, "clip_start", clip)) info.clipStart = clip;
            if (JsonReader::GetFloat(*attr, "clip_end", clip)) info.clipEnd = clip;
        }
        if (const JsonValue* file = JsonReader::AtPointer(element, "/main_file")) {
            JsonReader::ToString(*file, info.path);
        }
        // A normal template keeps an entry for each element, so positions in files still follow
        // the array. A dynamic one closes the gaps: if element 0 has no file, element 1 is added
        // first.
        if (dynamic && info.path.empty()) continue;
        files.push_back(std::move(info));
    }
    return true;
}

// Describes one composition for the distribution. The early returns leave spreadCandidate and
// pieceSeconds at their defaults, so the part still counts with its duration and sources but
// offers no piece of a video.
DynamicFileDistribution::Part ZE1_ConfigUtils::partOf(const CompData& comp) const {
    DynamicFileDistribution::Part part;
    part.duration = comp.duration;
    part.startOffset = comp.startOffset;
    part.fps = comp.fps;
    part.sourceCount = comp.replaceSources.size();
    if (part.sourceCount != 1) return part;

    // A single-source segment can show a piece of a video when its source composition has
    // layers and its showing layer shows a source.
    auto asset = mCompAssets.find(comp.replaceSources.front());
    if (asset == mCompAssets.end()) return part;
    auto source = mSourceComps.find(asset->second->name);
    if (source == mSourceComps.end() || source->second->layers.empty()) return part;
    const CompData& sourceComp = *source->second;
    // The first layer stands in when no layer has one of the two ui keys; otherwise the first
    // layer with either key is used.
    const LayerData* showing = sourceComp.layers.front().get();
    for (const auto& layer : sourceComp.layers) {
        if (layer->uiKey == "_source_img_" || layer->uiKey == "_dynamic_img_") {
            showing = layer.get();
            break;
        }
    }
    // The rate check also protects the division below.
    if (!(showing->type & 1) || !(sourceComp.fps > 0.0)) return part;
    part.spreadCandidate = true;
    // The frame length may be negative, so its size is used, capped at the length of the source
    // composition. A length of -90 in a composition of 60 frames at 30 fps gives min(90, 60) / 30
    // = 2 seconds.
    const double frames = std::min(std::fabs(static_cast<double>(showing->frameLength)),
                                   static_cast<double>(sourceComp.duration));
    part.pieceSeconds = frames / sourceComp.fps;
    return part;
}

void ZE1_ConfigUtils::setReplaceFile(const std::vector<ZeReplaceableAssetInfo>& files,
                                     bool adaptVideo) {
    // Stored before the check, so replaceFiles() returns the files for normal templates too.
    mReplaceFiles = files;
    if (!isDynamic() || !mValid) return;

    DynamicFileDistribution::Part entrance;
    DynamicFileDistribution::Part exit;
    if (mEntrance) entrance = partOf(*mEntrance);
    if (mExit) exit = partOf(*mExit);
    std::vector<DynamicFileDistribution::Part> segments;
    for (const CompData* segment : mSegments) segments.push_back(partOf(*segment));

    // A null pointer tells the distribution that the template has no entrance or exit. The
    // segments go in with the order of mSegments, which lets slot.part index that list below.
    DynamicFileDistribution::Result result = DynamicFileDistribution::Distribute(
        mEntrance ? &entrance : nullptr, segments, mExit ? &exit : nullptr, files, adaptVideo,
        UserVideoLength);

    // Rebuilt in the order of the result's slots; getRelatedAssetForFile() uses its file index as
    // the position in this list. A slot that belongs to no part keeps a null composition and
    // yields no assets there.
    mFileSlots.clear();
    for (const DynamicFileDistribution::Slot& slot : result.slots) {
        const CompData* comp = nullptr;
        if (slot.part == DynamicFileDistribution::kEntrance)
            comp = mEntrance;
        else if (slot.part == DynamicFileDistribution::kExit)
            comp = mExit;
        else if (slot.part >= 0)
            comp = mSegments[static_cast<size_t>(slot.part)];
        mFileSlots.emplace_back(comp, slot.index);
    }
    // The length of a dynamic template follows from the distribution, so the frame count is
    // replaced here.
    mFrameCount = FrameCountOf(result.frameCount);
}

std::vector<TemplateAsset> ZE1_ConfigUtils::getRelatedAssetForFile(int index) {
    if (!isDynamic() || index < 0 || static_cast<size_t>(index) >= mFileSlots.size()) return {};
    const auto& [comp, slot] = mFileSlots[static_cast<size_t>(index)];
    return comp ? RelatedAssetChain::AtSlot(comp->relatedAssets, slot)
                : std::vector<TemplateAsset>();
}

std::vector<TemplateAssetTimeRange> ZE1_ConfigUtils::getReplaceableAssetTimeRange() {
    if (!(mTemplateType & TemplateTypeNormal)) return {};
    TimeRangeWindow::WindowMap windows;
    if (mMainComp) {
        TimeRangeWindow root;
        root.to = getDuration();
        // Caps the layers visited and the windows collected, which bounds the walk through nested
        // compositions.
        CompositionWalkGuard guard(TimeRangeWindow::kMaxLayerVisits, TimeRangeWindow::kMaxWindows);
        sourceTimeRange(*mMainComp, windows, root, guard);
    }
    return TimeRangeWindow::Collect(getReplaceableAsset(), windows);
}

// Adds a window for each visible layer that shows a source, then descends with that window as the
// parent, so nested times build on the outer layer's placement.
void ZE1_ConfigUtils::sourceTimeRange(const CompData& comp, TimeRangeWindow::WindowMap& windows,
                                      const TimeRangeWindow& parent,
                                      CompositionWalkGuard& guard) const {
    // Layer ranges are in frames of the composition; a composition without a rate shows nothing.
    if (!(comp.fps > 0.0) || !guard.enter(&comp, comp.name)) return;
    const double fps = comp.fps;
    for (const auto& layer : comp.layers) {
        // Leaves the loop with break, not return, so that leave() below still pairs with enter().
        if (!guard.takeStep()) break;
        if (!(layer->type & 1)) continue;
        // Dividing by the composition's own rate turns frames into seconds: at 30 fps, inFrame 60
        // and frameLength 90 give 2 and 3.
        TimeRangeWindow window = parent.child(layer->inFrame / fps, layer->frameLength / fps,
                                              layer->startFrame / fps, layer->stretch, layer->uuid);
        // Skipping here also skips everything nested under the layer.
        if (!window.isVisible()) continue;
        if (!guard.takeResult()) break;
        // Appended, not replaced: a source shown by several layers, or by a composition used
        // twice, has several windows.
        windows[layer->source].push_back(window);
        if (!(layer->type & 0x1000)) continue;
        if (const CompData* nested = nestedComp(*layer, mComps))
            sourceTimeRange(*nested, windows, window, guard);
    }
    guard.leave();
}

}  // namespace Tolvane::Core
