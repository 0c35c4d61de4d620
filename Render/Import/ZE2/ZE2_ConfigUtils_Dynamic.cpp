/*
 * Turns the JSON of a dynamic template into composition records and works out which user file
 * fills which place. Construction puts prefixes on the names when asked, reads the compositions of
 * each role and the assets, and only then walks the entrance, exit and segments, since the walk
 * goes from a layer's source through the asset tables to a composition name. The walk leaves each
 * part's replace sources and their related assets, both addressed by the same index.
 * setReplaceFile() later hands the counts and lengths to the distribution and records a
 * composition and index per file, which getRelatedAssetForFile() looks up.
 */
#include "Render/Import/ZE2/ZE2_ConfigUtils_Dynamic.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/ZE2_Utils.h"
#include "Render/Import/RelatedAssetChain.h"
#include "Render/Import/UserVideoLength.h"

namespace Tolvane::Core {

namespace {

// The number of a related-asset ui key's second run ("photo.2" -> 2): a base-10 integer that uses
// up the whole run (leading blanks and a sign allowed) and fits 32 bits.
bool relatedNumber(const std::string& run, int32_t& number) {
    if (run.empty()) return false;
    const char* begin = run.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    long long value = std::strtoll(begin, &end, 10);
    // "2x" stops after one of its two characters and is refused, as is a run without digits; a
    // value too long for 64 bits shows up as ERANGE.
    if (end == begin || static_cast<size_t>(end - begin) != run.size() || errno == ERANGE)
        return false;
    // 3000000000 fits the long long but not an int32_t, and the cast below would change its value.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    number = static_cast<int32_t>(value);
    return true;
}

// The layer that shows a user file in a "sources" composition.
const ZE2_ConfigUtils::LayerData* showingLayer(const ZE2_ConfigUtils::CompData& comp) {
    // The first layer with either key wins, even behind layers without one; the front layer stands
    // in when none has such a key. The pointer is borrowed from comp.
    for (const auto& layer : comp.layers) {
        if (layer->uiKey == "_source_img_" || layer->uiKey == "_dynamic_img_") return layer.get();
    }
    return comp.layers.empty() ? nullptr : comp.layers.front().get();
}

}  // namespace

ZE2_ConfigUtils_Dynamic::ZE2_ConfigUtils_Dynamic(const std::string& text, JsonDocument& doc,
                                                 const ReaderOptions& options) {
    // A metadata read keeps the text as given, without prefixes even if they are asked for, and
    // leaves the composition records empty.
    if (options.metadataOnly) {
        mContent = text;
        loadSimple(doc);
        return;
    }
    if (options.prefixNames) {
        // Prefixing changes doc in place, so it has to come before the reading steps: the records
        // then hold the same names as mContent.
        mContent = resolveConflict(
            doc, [&](const ValuePrefixer& prefixValue, const CompPrefixer& prefixComps) {
                for (const char* key : {"sources", "others", "segments", "entrance", "exit",
                                        "foreground", "background"}) {
                    prefixComps(key);
                }
                JsonValue* offsets = JsonReader::Find(doc, "offsets");
                if (!offsets || !offsets->IsObject()) return;
                // The member names are composition names. Without the same prefix the lookup by
                // comp->name further down would miss, and the part would keep a start offset of 0.
                for (auto& member : offsets->GetObject()) prefixValue(member.name);
            });
    } else {
        mContent = text;
    }
    loadSimple(doc);
    JsonReader::GetInt32(doc, "expand", mFillType);

    // Filled before any composition is read, because the entrance, exit and segment handlers look
    // up their offset as each record arrives.
    std::map<std::string, int32_t> offsets;
    if (const JsonValue* object = JsonReader::GetObject(doc, "offsets")) {
        for (const auto& member : object->GetObject()) {
            int32_t time = 0;
            // An offset may be a plain number or an object: {"intro": 12} and {"intro": {"time":
            // 12}} both give 12 frames.
            if (!JsonReader::ToInt32(member.value, time) && member.value.IsObject()) {
                JsonReader::GetInt32(member.value, "time", time);
            }
            offsets.emplace(JsonReader::Name(member), time);  // the first member of a name stays
        }
    }
    auto offsetOf = [&offsets](const std::shared_ptr<CompData>& comp) {
        auto found = offsets.find(comp->name);
        if (found != offsets.end()) comp->startOffset = found->second;
    };

    // If the key holds an array, each object replaces the one before it, so the last entrance
    // stays; exit, foreground and background work the same way.
    parseDynamicComps(doc, "entrance", [&](const std::shared_ptr<CompData>& comp) {
        comp->isMain = true;
        offsetOf(comp);
        mEntrance = comp;
    });
    parseDynamicComps(doc, "exit", [&](const std::shared_ptr<CompData>& comp) {
        comp->isMain = true;
        offsetOf(comp);
        mExit = comp;
    });
    // Here and in the others map the first composition of a name stays.
    parseDynamicComps(doc, "sources", [&](const std::shared_ptr<CompData>& comp) {
        mSourceComps.emplace(comp->name, comp);
    });
    parseDynamicComps(doc, "others", [&](const std::shared_ptr<CompData>& comp) {
        mOtherComps.emplace(comp->name, comp);
    });
    // Document order matters: the distribution names a segment by its position in this list.
    parseDynamicComps(doc, "segments", [&](const std::shared_ptr<CompData>& comp) {
        comp->isMain = true;
        offsetOf(comp);
        mSegments.push_back(comp);
    });
    parseDynamicComps(doc, "foreground",
                      [&](const std::shared_ptr<CompData>& comp) { mForeground = comp; });
    parseDynamicComps(doc, "background",
                      [&](const std::shared_ptr<CompData>& comp) { mBackground = comp; });
    parseAssets(doc);

    std::vector<std::shared_ptr<CompData>> parts;
    if (mEntrance) parts.push_back(mEntrance);
    if (mExit) parts.push_back(mExit);
    parts.insert(parts.end(), mSegments.begin(), mSegments.end());
    // Foreground and background are not walked, so they get no replace sources. Each part starts
    // with a new guard and an empty done set, so a composition nested in two segments counts in
    // both.
    for (const auto& part : parts) {
        CompositionWalkGuard guard;
        std::set<const CompData*> done;
        part->replaceSources.clear();
        computeReplaceNum(*part, part->replaceSources, guard, done);
        // Runs second because its lists are sized and indexed by the replace sources just
        // computed.
        processSegmentSourceRelatedAsset(*part);
    }
}

// Copies the maps and lists but shares the records they point to, so a change to a CompData shows
// in both readers.
ZE2_ConfigUtils_Dynamic::ZE2_ConfigUtils_Dynamic(const ZE2_ConfigUtils_Dynamic& other) = default;
ZE2_ConfigUtils_Dynamic::~ZE2_ConfigUtils_Dynamic() = default;

// A single object is handled like an array of one. A missing key or a value of another type never
// reaches the handler.
void ZE2_ConfigUtils_Dynamic::parseDynamicComps(const JsonValue& root, const char* key,
                                                const Handler& handler) {
    const JsonValue* value = JsonReader::Find(root, key);
    if (!value) return;
    if (value->IsArray()) {
        for (const auto& element : value->GetArray()) {
            if (element.IsObject()) handler(parseComp(element));
        }
    } else if (value->IsObject()) {
        handler(parseComp(*value));
    }
}

const ZE2_ConfigUtils::CompData* ZE2_ConfigUtils_Dynamic::nestedOther(
    const LayerData& layer) const {
    // Goes from the source key to a composition asset, then from that asset's name to the
    // composition. A source without a composition asset ends at the first lookup, a name not in
    // "others" at the second.
    auto asset = mCompAssets.find(layer.source);
    if (asset == mCompAssets.end()) return nullptr;
    auto other = mOtherComps.find(asset->second->name);
    return other == mOtherComps.end() ? nullptr : other->second.get();
}

// A composition met again after its walk has finished adds nothing new (its sources are in `out`
// already), so it is skipped; that keeps compositions that use each other many times linear.
void ZE2_ConfigUtils_Dynamic::computeReplaceNum(const CompData& comp, std::vector<std::string>& out,
                                                CompositionWalkGuard& guard,
                                                std::set<const CompData*>& done) const {
    // A refused enter() returns without leave(), which belongs only to a successful one. The done
    // mark is set after leave(), so it covers finished walks only.
    if (done.count(&comp) || !guard.enter(&comp, comp.name)) return;
    for (const auto& layer : comp.layers) {
        auto asset = mCompAssets.find(layer->source);
        if (asset == mCompAssets.end()) continue;
        if (mSourceComps.count(asset->second->name)) {
            // Entries are asset keys in the order first met, and their positions become the slot
            // indices of user files. Layers showing A, then a nested composition showing B and A,
            // give [A, B], so the part takes two files.
            if (std::find(out.begin(), out.end(), layer->source) == out.end())
                out.push_back(layer->source);
        } else if (const CompData* nested = nestedOther(*layer)) {
            computeReplaceNum(*nested, out, guard, done);
        }
    }
    guard.leave();
    done.insert(&comp);
}

void ZE2_ConfigUtils_Dynamic::collectUIKeyLayer(const CompData& comp,
                                                std::vector<std::shared_ptr<LayerData>>& out,
                                                CompositionWalkGuard& guard,
                                                std::set<const CompData*>& done) const {
    if (done.count(&comp) || !guard.enter(&comp, comp.name)) return;
    for (const auto& layer : comp.layers) {
        // A layer goes in before the layers nested under it; this order decides which layer keeps
        // a number that is used twice.
        if (!layer->uiKey.empty()) out.push_back(layer);
        if (const CompData* nested = nestedOther(*layer))
            collectUIKeyLayer(*nested, out, guard, done);
    }
    guard.leave();
    done.insert(&comp);
}

void ZE2_ConfigUtils_Dynamic::processSegmentSourceRelatedAsset(CompData& comp) const {
    const std::vector<std::string>& sources = comp.replaceSources;
    std::vector<std::string> uiKeys;
    // uiKeys runs parallel to sources. On false the part keeps its empty relatedAssets.
    if (!RelatedAssetChain::SourceUIKeys(sources, mLayersBySource, uiKeys)) return;

    comp.relatedAssets.assign(sources.size(), {});
    std::vector<std::shared_ptr<LayerData>> candidates;
    CompositionWalkGuard guard;
    std::set<const CompData*> done;
    collectUIKeyLayer(comp, candidates, guard, done);

    // Layers whose ui key is "<source ui key>.<n>" follow the user file of that source, in n order.
    std::vector<std::map<int32_t, const LayerData*>> numbered(sources.size());
    // With source ui keys "photo" and "logo", the layer key "photo.2" splits into "photo" and 2
    // and lands in numbered[0] under 2. "photo.2.1" has three runs and is skipped. The first layer
    // of a number stays, and a source without a ui key matches nothing.
    for (const auto& candidate : candidates) {
        std::vector<std::string> runs;
        ZE2_Utils::split(candidate->uiKey, runs, ".");
        int32_t number = 0;
        if (runs.size() != 2 || !relatedNumber(runs[1], number)) continue;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!uiKeys[i].empty() && uiKeys[i] == runs[0])
                numbered[i].emplace(number, candidate.get());
        }
    }
    // The map sorts by value, so "photo.2" comes before "photo.10", which text order would
    // reverse.
    for (size_t i = 0; i < sources.size(); ++i) {
        RelatedAssetChain::AppendNumbered(numbered[i], mAssets, comp.relatedAssets[i]);
    }
}

TemplateAsset ZE2_ConfigUtils_Dynamic::getAssetByUIKey(const std::string& uiKey) {
    // The search order is others by name, segments, then the single parts; "sources" compositions
    // are not searched. The first layer with the key decides, even when its source has no asset,
    // in which case the result is an empty asset.
    std::vector<const CompData*> searched;
    for (const auto& [name, comp] : mOtherComps) searched.push_back(comp.get());
    for (const auto& comp : mSegments) searched.push_back(comp.get());
    for (const auto* comp : {mEntrance.get(), mExit.get(), mForeground.get(), mBackground.get()}) {
        if (comp) searched.push_back(comp);
    }
    for (const CompData* comp : searched) {
        for (const auto& layer : comp->layers) {
            if (layer->uiKey != uiKey) continue;
            auto asset = mAssets.find(layer->source);
            return asset == mAssets.end() ? TemplateAsset() : *asset->second;
        }
    }
    return TemplateAsset();
}

std::vector<TemplateAsset> ZE2_ConfigUtils_Dynamic::getRelatedAssetForFile(int index) {
    // Before setReplaceFile() has run there are no slots, so every index ends here.
    if (index < 0 || static_cast<size_t>(index) >= mFileSlots.size()) return {};
    const auto& [comp, slot] = mFileSlots[static_cast<size_t>(index)];
    return comp ? RelatedAssetChain::AtSlot(comp->relatedAssets, slot)
                : std::vector<TemplateAsset>();
}

DynamicFileDistribution::Part ZE2_ConfigUtils_Dynamic::partOf(const CompData& comp) const {
    DynamicFileDistribution::Part part;
    part.duration = comp.duration;
    part.startOffset = comp.startOffset;
    part.fps = comp.fps;
    part.sourceCount = comp.replaceSources.size();
    if (part.sourceCount != 1) return part;

    // A single-source segment can show a piece of a video when its source composition exists,
    // has layers, and its showing layer shows something.
    auto asset = mCompAssets.find(comp.replaceSources.front());
    if (asset == mCompAssets.end()) return part;
    auto source = mSourceComps.find(asset->second->name);
    if (source == mSourceComps.end()) return part;
    const LayerData* showing = showingLayer(*source->second);
    if (!showing || showing->source.empty()) return part;
    part.spreadCandidate = true;
    // A negative layer duration counts by its length.
    part.pieceSeconds = std::fabs(showing->duration);
    // The piece cannot outlast the source composition: a showing layer of 5 s in a composition of
    // 90 frames at 30 fps gives min(5, 3) = 3 s. Without a positive fps the layer's length stands,
    // which also avoids dividing by zero.
    if (source->second->fps > 0.0) {
        part.pieceSeconds = std::min(
            part.pieceSeconds, static_cast<double>(source->second->duration) / source->second->fps);
    }
    return part;
}

void ZE2_ConfigUtils_Dynamic::setReplaceFile(const std::vector<ZeReplaceableAssetInfo>& files,
                                             bool adaptVideo) {
    DynamicFileDistribution::Part entrance;
    DynamicFileDistribution::Part exit;
    if (mEntrance) entrance = partOf(*mEntrance);
    if (mExit) exit = partOf(*mExit);
    std::vector<DynamicFileDistribution::Part> segments;
    // Must keep the order of mSegments, because slot.part is used below as an index into it.
    for (const auto& segment : mSegments) segments.push_back(partOf(*segment));

    DynamicFileDistribution::Result result = DynamicFileDistribution::Distribute(
        mEntrance ? &entrance : nullptr, segments, mExit ? &exit : nullptr, files, adaptVideo,
        UserVideoLength);

    // Slots are appended in file order, hence the single run per reader. Part 2 with index 1
    // becomes mSegments[2] and its second replace source; a negative part other than the entrance
    // and exit marks leaves the composition null.
    for (const DynamicFileDistribution::Slot& slot : result.slots) {
        std::shared_ptr<CompData> comp;
        if (slot.part == DynamicFileDistribution::kEntrance)
            comp = mEntrance;
        else if (slot.part == DynamicFileDistribution::kExit)
            comp = mExit;
        else if (slot.part >= 0)
            comp = mSegments[static_cast<size_t>(slot.part)];
        mFileSlots.emplace_back(comp, slot.index);
    }
    // The length depends on the files handed in, so it is known only after the distribution.
    mFrameCount = FrameCountOf(result.frameCount);
}

}  // namespace Tolvane::Core
