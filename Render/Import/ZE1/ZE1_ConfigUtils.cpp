// Loading of the ZE1 reader: constructors, metadata, compositions, layers, assets and the
// derivations of dynamic templates. Prefixing, user files and time ranges are in
// ZE1_ConfigUtilsFiles.cpp.
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/RelatedAssetChain.h"

namespace Tolvane::Core {

namespace {

// The number of a related-asset ui key ("photo.2" -> 2): exactly one ".", then a non-empty run
// of ASCII digits whose value fits 32 bits.
bool relatedKey(const std::string& uiKey, std::string& base, int32_t& number) {
    // The outputs are written only on success. Leading zeros are accepted, so "photo.02" and
    // "photo.2" both give base "photo" and number 2.
    size_t dot = uiKey.find('.');
    if (dot == std::string::npos || uiKey.find('.', dot + 1) != std::string::npos) return false;
    std::string digits = uiKey.substr(dot + 1);
    // Ten digits are enough for the largest 32-bit value, 2147483647, and keep the 64-bit sum
    // below from overflowing; 9999999999 gets through here and is refused by the range test after
    // the loop.
    if (digits.empty() || digits.size() > 10) return false;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT32_MAX) return false;
    base = uiKey.substr(0, dot);
    number = static_cast<int32_t>(value);
    return true;
}

}  // namespace

const ZE1_ConfigUtils::LayerData* ZE1_ConfigUtils::CompData::findLayerByUIKey(
    const std::string& uiKey) const {
    // When several layers share a ui key, the first in file order wins. The result points into
    // this composition and lives as long as it does.
    for (const auto& layer : layers) {
        if (layer->uiKey == uiKey) return layer.get();
    }
    return nullptr;
}

ZE1_ConfigUtils::ZE1_ConfigUtils(const std::string& text, const ReaderOptions& options)
    : mMetadataOnly(options.metadataOnly), mAdaptVideo(options.adaptVideo) {
    // The defaults must be set before load, which reads the text's own header over them.
    setTextDefaults();
    mValid = load(text, options.metadataOnly, options.prefixNames);
    // User files come after a full load, because a metadata-only load parses no compositions or
    // assets for them to go into.
    if (mValid && !options.metadataOnly && options.userFiles)
        setReplaceFile(*options.userFiles, options.adaptVideo);
}

void ZE1_ConfigUtils::setTextDefaults() {
    mVersion = "1.0.0";
    mMinCoreVersion = "1.0";
    mUiVersion = "1.0";
    mTemplateType = TemplateTypeNormal;
}

// The maps and lists hold raw pointers into objects owned by the other reader, so they are not
// copied. The copy parses the kept text again to build its own objects, then applies the same user
// files.
ZE1_ConfigUtils::ZE1_ConfigUtils(const ZE1_ConfigUtils& other)
    : ZE_ConfigUtilsBase(other),
      mMetadataOnly(other.mMetadataOnly),
      mReplaceFiles(other.mReplaceFiles),
      mAdaptVideo(other.mAdaptVideo) {
    if (mContent.empty()) return;
    // Names are not prefixed again here, because mContent already holds the text as
    // resolveConflict left it.
    mValid = load(mContent, mMetadataOnly, false);
    if (mValid) setReplaceFile(other.mReplaceFiles, other.mAdaptVideo);
}

ZE1_ConfigUtils::~ZE1_ConfigUtils() = default;

// Returns copies in the order the assets were parsed, so a caller's changes do not reach the
// reader.
std::vector<TemplateAsset> ZE1_ConfigUtils::getReplaceableAsset() {
    std::vector<TemplateAsset> result;
    result.reserve(mReplaceableAssets.size());
    for (const TemplateAsset* asset : mReplaceableAssets) result.push_back(*asset);
    return result;
}

bool ZE1_ConfigUtils::load(const std::string& source, bool metadataOnly, bool prefixNames) {
    const std::string text = prefixNames ? resolveConflict(source) : source;
    // The text is kept even when parsing fails, and in its prefixed form, which is what the copy
    // constructor relies on.
    mContent = text;
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return false;
    // The header has to be read before isDynamic is asked and before any composition is parsed,
    // since a composition without its own rate takes the template's.
    loadSimple(doc);
    if (metadataOnly) return true;
    if (isDynamic())
        loadDynamic(doc);
    else
        loadNormal(doc);
    // The JSON document ends with this call. Everything kept from it has been copied into strings,
    // numbers or the owned objects by now.
    return true;
}

bool ZE1_ConfigUtils::loadSimple(const JsonValue& root) {
    // A normal template takes its size and background from the main composition; a dynamic one
    // its length from the distribution of the user files.
    loadHeader(root, kHeaderLength | kHeaderMainName, kHeaderFrame);
    if (isDynamic()) {
        JsonReader::GetInt32(root, "expand", mFillType);
        return true;
    }
    // The main composition gives the template its size, length and background.
    if (const JsonValue* comps = JsonReader::GetArray(root, "comps")) {
        for (const auto& comp : comps->GetArray()) {
            std::string name;
            // The header must already have supplied mMainCompName. Only the first composition with
            // that name is read; each value it lacks leaves the member as it was.
            if (!JsonReader::GetString(comp, "name", name) || name != mMainCompName) continue;
            if (const JsonValue* size = JsonReader::Find(comp, "size"))
                ReadSize(*size, mWidth, mHeight);
            int64_t frames = 0;
            if (JsonReader::GetInt64(comp, "duration", frames)) mFrameCount = FrameCountOf(frames);
            std::string bg;
            if (JsonReader::GetString(comp, "bg", bg)) mBackgroundColor = ColorT<float>(bg);
            break;
        }
    }
    return true;
}

// Compositions and assets refer to each other by name and key and are resolved at lookup, so the
// order of the two passes does not matter for the links.
void ZE1_ConfigUtils::loadNormal(const JsonValue& root) {
    if (const JsonValue* comps = JsonReader::GetArray(root, "comps")) {
        for (const auto& element : comps->GetArray()) {
            if (!element.IsObject()) continue;
            CompData* comp = parseComp(element);
            mComps.emplace(comp->name, comp);  // the first composition of a name stays
            if (comp->name == mMainCompName) mMainComp = comp;
        }
    }
    if (const JsonValue* assets = JsonReader::GetArray(root, "assets")) {
        for (const auto& element : assets->GetArray()) {
            if (element.IsObject()) parseAsset(element, false);
        }
    }
}

void ZE1_ConfigUtils::loadDynamic(const JsonValue& root) {
    // The offsets are gathered before the other members because the root may list "offsets" after
    // the compositions that need them.
    std::map<std::string, int32_t> offsets;
    if (const JsonValue* object = JsonReader::GetObject(root, "offsets")) {
        for (const auto& member : object->GetObject()) {
            int32_t time = 0;
            // An offset is either a plain integer or an object holding it: {"a": 12, "b": {"time":
            // 30}} gives 12 for "a" and 30 for "b".
            if (!JsonReader::ToInt32(member.value, time) && member.value.IsObject()) {
                JsonReader::GetInt32(member.value, "time", time);
            }
            offsets[JsonReader::Name(member)] = time;
        }
    }
    // Used for the entrance, the exit and the segments alone; a composition without an entry keeps
    // its default startOffset.
    auto withOffset = [&offsets](CompData* comp) {
        auto found = offsets.find(comp->name);
        if (found != offsets.end()) comp->startOffset = found->second;
        return comp;
    };

    for (const auto& member : root.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if ((key == "entrance" || key == "exit") && value.IsObject()) {
            CompData* comp = withOffset(parseComp(value));
            (key == "entrance" ? mEntrance : mExit) = comp;
        } else if ((key == "sources" || key == "others") && value.IsArray()) {
            // The two groups stay in separate maps because computeReplaceNum treats a nested
            // source composition as a place for a user file and any other as something to walk
            // into. The first composition of a name stays in either map.
            auto& into = key == "sources" ? mSourceComps : mComps;
            for (const auto& element : value.GetArray()) {
                if (!element.IsObject()) continue;
                CompData* comp = parseComp(element);
                into.emplace(comp->name, comp);
            }
        } else if (key == "segments" && value.IsArray()) {
            for (const auto& element : value.GetArray()) {
                if (element.IsObject()) mSegments.push_back(withOffset(parseComp(element)));
            }
        } else if ((key == "foreground" || key == "background") && value.IsObject()) {
            (key == "foreground" ? mForeground : mBackground) = parseComp(value);
        } else if (key == "assets" && value.IsArray()) {
            for (const auto& element : value.GetArray()) {
                if (element.IsObject()) parseAsset(element, true);
            }
        }
    }

    // This has to wait until the loop above is over: the walks need the source compositions, the
    // others and the assets, which may come in any order in the text.
    std::vector<CompData*> parts;
    if (mEntrance) parts.push_back(mEntrance);
    if (mExit) parts.push_back(mExit);
    parts.insert(parts.end(), mSegments.begin(), mSegments.end());
    for (CompData* part : parts) {
        // Each part gets a fresh guard and a fresh set. With a shared set, a composition used by
        // the entrance would be skipped for a segment, and the segment's list would miss its
        // sources.
        CompositionWalkGuard guard;
        std::set<const CompData*> done;
        part->replaceSources.clear();
        computeReplaceNum(*part, part->replaceSources, guard, done);
        // Must follow computeReplaceNum, because the related assets are stored by index into
        // replaceSources.
        processSegmentSourceRelatedAsset(*part);
    }
}

ZE1_ConfigUtils::CompData* ZE1_ConfigUtils::parseComp(const JsonValue& object) {
    // mOwnedComps owns the composition, and the maps and lists hold plain pointers to it. They
    // stay valid as the vector grows because the object itself does not move.
    mOwnedComps.push_back(std::make_unique<CompData>());
    CompData* comp = mOwnedComps.back().get();
    JsonReader::GetString(object, "name", comp->name);
    JsonReader::GetInt64(object, "duration", comp->duration);
    double fps = 0.0;
    // Composition rates are whole numbers: 23.5 is kept as 24 and 29.97 as 30.
    comp->fps = JsonReader::GetDouble(object, "fps", fps) ? std::round(fps) : mFps;
    const JsonValue* layers = JsonReader::GetArray(object, "layers");
    if (!layers) return comp;
    for (const auto& element : layers->GetArray()) {
        if (!element.IsObject()) continue;
        auto layer = std::make_unique<LayerData>();
        // The back pointer lets getTextLayerFps go from a layer to the rate of its composition.
        layer->owner = comp;
        JsonReader::GetInt32(element, "type", layer->type);
        JsonReader::GetString(element, "uuid", layer->uuid);
        JsonReader::GetString(element, "ui_key", layer->uiKey);
        JsonReader::GetString(element, "source", layer->source);
        double stretch = 0.0;
        if (JsonReader::GetDouble(element, "stretch", stretch))
            layer->stretch = JsonReader::ClampToFloat(stretch);
        // The array is start, in point and length, in frames. It is taken as a whole or not at
        // all: [0, 10, 50] sets all three, while [0, "10", 50] leaves the layer's defaults.
        const JsonValue* range = JsonReader::GetArray(element, "range");
        if (range && range->Size() >= 3 && (*range)[0].IsNumber() && (*range)[1].IsNumber() &&
            (*range)[2].IsNumber()) {
            layer->startFrame = JsonReader::RoundToInt32((*range)[0].GetDouble());
            layer->inFrame = JsonReader::RoundToInt32((*range)[1].GetDouble());
            layer->frameLength = JsonReader::RoundToInt32((*range)[2].GetDouble());
        }
        // Indexed before the move below, which leaves the local pointer null. The layer object
        // stays at the same address, so the stored pointer remains good.
        mLayersBySource[layer->source].push_back(layer.get());
        comp->layers.push_back(std::move(layer));
    }
    return comp;
}

void ZE1_ConfigUtils::parseAsset(const JsonValue& object, bool dynamic) {
    // Ownership is separate from lookup: a second asset with a known key is still owned and can
    // still be listed as replaceable, though mAssets keeps the first.
    mOwnedAssets.push_back(std::make_unique<TemplateAsset>());
    TemplateAsset* asset = mOwnedAssets.back().get();
    JsonReader::GetString(object, "key", asset->key);
    JsonReader::GetString(object, "ui_key", asset->uiKey);
    JsonReader::GetString(object, "name", asset->name);
    JsonReader::GetInt32(object, "type", asset->sourceType);
    if (const JsonValue* size = JsonReader::Find(object, "size"))
        ReadSize(*size, asset->width, asset->height);
    JsonReader::GetInt32(object, "num", asset->num);
    JsonReader::GetString(object, "text_anim", asset->textAnim);
    double fps = 0.0;
    if (JsonReader::GetDouble(object, "fps", fps)) {
        // Normal templates keep the rate at single precision, dynamic ones at full precision.
        asset->fps = dynamic ? fps : static_cast<double>(JsonReader::ClampToFloat(fps));
    }
    if (dynamic) {
        if (const JsonValue* presets = JsonReader::GetArray(object, "preset")) {
            for (const auto& element : presets->GetArray()) {
                std::string preset;
                if (JsonReader::ToString(element, preset)) asset->preset.push_back(preset);
            }
        }
    }
    // The presence of a "ui" object alone makes an asset replaceable; its "type" is optional.
    if (const JsonValue* ui = JsonReader::GetObject(object, "ui")) {
        asset->replaceable = true;
        JsonReader::GetInt32(*ui, "type", asset->replaceType);
        mReplaceableAssets.push_back(asset);
    }
    asset->assetJson = JsonReader::Write(object);
    mAssets.emplace(asset->key, asset);  // the first asset of a key stays
    // These assets stand for compositions. nestedComp finds them by key and takes their name as
    // the name of the composition.
    if (asset->sourceType == 3) mCompAssets.emplace(asset->key, asset);
}

// Resolves in two steps, from the layer's source to an asset key and from the asset's name to a
// composition. A layer with source "a1" and a composition asset "a1" named "Intro" leads to
// composition "Intro". The result is null when either step finds nothing or when the composition
// is in the other map.
const ZE1_ConfigUtils::CompData* ZE1_ConfigUtils::nestedComp(
    const LayerData& layer, const std::map<std::string, CompData*>& in) const {
    auto asset = mCompAssets.find(layer.source);
    if (asset == mCompAssets.end()) return nullptr;
    auto comp = in.find(asset->second->name);
    return comp == in.end() ? nullptr : comp->second;
}

// A composition met again after its walk has finished adds nothing new, so it is skipped; that
// keeps compositions that use each other many times linear.
void ZE1_ConfigUtils::computeReplaceNum(const CompData& comp, std::vector<std::string>& out,
                                        CompositionWalkGuard& guard,
                                        std::set<const CompData*>& done) const {
    // The set covers compositions already finished, the guard those still being walked. When enter
    // refuses, leave must not be called, so the return comes first.
    if (done.count(&comp) || !guard.enter(&comp, comp.name)) return;
    for (const auto& layer : comp.layers) {
        if (!(layer->type & 1)) continue;
        // A source composition is recorded by its asset key and not walked into. Repeats are
        // dropped while the order of first meeting is kept, which fixes the index of each source.
        if (nestedComp(*layer, mSourceComps)) {
            if (std::find(out.begin(), out.end(), layer->source) == out.end())
                out.push_back(layer->source);
        } else if (const CompData* nested = nestedComp(*layer, mComps)) {
            computeReplaceNum(*nested, out, guard, done);
        }
    }
    guard.leave();
    done.insert(&comp);
}

// Gathers layers in depth-first order, each before the layers of the composition nested in it.
void ZE1_ConfigUtils::collectUIKeyLayer(const CompData& comp, std::vector<const LayerData*>& out,
                                        CompositionWalkGuard& guard,
                                        std::set<const CompData*>& done) const {
    if (done.count(&comp) || !guard.enter(&comp, comp.name)) return;
    for (const auto& layer : comp.layers) {
        // The ui key is taken before the type test, which only decides whether to go deeper.
        // Source compositions are not entered, since the lookup is in mComps alone.
        if (!layer->uiKey.empty()) out.push_back(layer.get());
        if (!(layer->type & 0x1000)) continue;
        if (const CompData* nested = nestedComp(*layer, mComps))
            collectUIKeyLayer(*nested, out, guard, done);
    }
    guard.leave();
    done.insert(&comp);
}

// Links numbered layers to the sources of one part. With source ui keys "photo" and "logo", the
// layers "photo.2", "logo.1" and "photo.1" give photo the list 1, 2 and logo the list 1, whatever
// their order in the file.
void ZE1_ConfigUtils::processSegmentSourceRelatedAsset(CompData& comp) const {
    const std::vector<std::string>& sources = comp.replaceSources;
    std::vector<std::string> uiKeys;
    if (!RelatedAssetChain::SourceUIKeys(sources, mLayersBySource, uiKeys)) return;

    // One list per source, at the same index as in replaceSources; a source with no numbered
    // layers keeps an empty list.
    comp.relatedAssets.assign(sources.size(), {});
    std::vector<const LayerData*> candidates;
    CompositionWalkGuard guard;
    std::set<const CompData*> done;
    collectUIKeyLayer(comp, candidates, guard, done);

    // Layers whose ui key is "<source ui key>.<n>" follow the user file of that source, in n order.
    std::vector<std::map<int32_t, const LayerData*>> numbered(sources.size());
    for (const LayerData* candidate : candidates) {
        std::string base;
        int32_t number = 0;
        if (!relatedKey(candidate->uiKey, base, number)) continue;
        for (size_t i = 0; i < sources.size(); ++i) {
            // A source without a ui key takes no layers, even when a key such as ".3" yields an
            // empty base.
            if (uiKeys[i].empty() || uiKeys[i] != base) continue;
            // The first layer met with a number keeps it. When two sources share a ui key, the
            // break gives the layer to the first of them only.
            numbered[i].emplace(number, candidate);
            break;
        }
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        RelatedAssetChain::AppendNumbered(numbered[i], mAssets, comp.relatedAssets[i]);
    }
}

// Normal templates match the ui key of the asset itself, dynamic ones that of a layer whose source
// names the asset. A blank asset means nothing was found.
TemplateAsset ZE1_ConfigUtils::getAssetByUIKey(const std::string& uiKey) {
    if (!isDynamic()) {
        for (const auto& [key, asset] : mAssets) {
            if (asset->uiKey == uiKey) return *asset;
        }
        return TemplateAsset();
    }
    // The order of this list decides which layer wins when a ui key is used more than once: other
    // compositions, segments, the four single parts, then the sources.
    std::vector<const CompData*> searched;
    for (const auto& [name, comp] : mComps) searched.push_back(comp);
    searched.insert(searched.end(), mSegments.begin(), mSegments.end());
    for (const CompData* comp : {mEntrance, mExit, mForeground, mBackground}) {
        if (comp) searched.push_back(comp);
    }
    for (const auto& [name, comp] : mSourceComps) searched.push_back(comp);
    for (const CompData* comp : searched) {
        const LayerData* layer = comp->findLayerByUIKey(uiKey);
        if (!layer) continue;
        // The first matching layer settles the answer: if its source is not a known asset the
        // result is blank, and later compositions are not tried.
        auto asset = mAssets.find(layer->source);
        return asset == mAssets.end() ? TemplateAsset() : *asset->second;
    }
    return TemplateAsset();
}

// Matches the asset's own ui key in both kinds of template, so a key that only a layer carries
// gives an empty string here even if getAssetByUIKey finds it.
std::string ZE1_ConfigUtils::getAssetJsonForUIKey(const std::string& uiKey) const {
    for (const auto& [key, asset] : mAssets) {
        if (asset->uiKey == uiKey) return asset->assetJson;
    }
    return std::string();
}

// The first layer parsed with this source decides, so an asset used in several compositions gets
// the rate of the earliest one. That rate is already rounded to a whole number by parseComp; an
// asset no layer uses gets the template's rate.
double ZE1_ConfigUtils::getTextLayerFps(const std::string& assetKey) const {
    auto layers = mLayersBySource.find(assetKey);
    if (layers == mLayersBySource.end() || layers->second.empty()) return mFps;
    return layers->second.front()->owner->fps;
}

}  // namespace Tolvane::Core
