// The replaced-layer list of the first-generation replace manager: finding the targets of the
// stored replacement description and carrying them out.
#include "Render/Sources/ReplaceSourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/PrivateTempFile.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/UserTextData.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicConstructResult.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kDefaultPrefix = "dtext";
constexpr const char* kImageKeyStart = "dimg";
// Has to equal the length of kImageKeyStart, since it is used both to compare that start and to
// cut it off.
constexpr size_t kImageKeyStartLength = 4;
// Deepest nesting of compositions searched when a layer is looked for again; the walk also
// skips a composition it has seen, so a composition that shows itself ends it.
constexpr int kMaxSearchDepth = 64;

// With a repeated key the last one counts. When the key is absent, out keeps what it held, so
// callers can put a default there first.
bool stringOf(const JsonValue& object, const char* key, std::string& out) {
    const JsonValue* value = JsonReader::FindLast(object, key);
    return value != nullptr && JsonReader::ToString(*value, out);
}

// The overrides "text", "fill", "stroke" and "font_file" of an object, in document order.
UserTextData userTextOf(const JsonValue& object) {
    // Members that are not strings are passed over, so a number given for "text" leaves that
    // override unset.
    UserTextData data;
    if (!object.IsObject()) return data;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!it->value.IsString()) continue;
        const std::string name = JsonReader::Name(*it);
        const std::string value(it->value.GetString(), it->value.GetStringLength());
        if (name == "text") {
            data.setContent(value);
        } else if (name == "fill") {
            data.setFillColor(ColorT<float>(value));
        } else if (name == "stroke") {
            data.setStrokeColor(ColorT<float>(value));
        } else if (name == "font_file") {
            data.setFontFile(value);
        }
    }
    return data;
}

// The first count integers of an array; false, leaving out unchanged, when the value is not an
// array, is shorter or holds something else there.
bool integersOf(const JsonValue* value, int32_t* out, unsigned count) {
    if (value == nullptr || !value->IsArray() || value->Size() < count) return false;
    // Values are read here first so that a bad one halfway leaves out unchanged. The array has
    // four places, so count must not exceed 4.
    int32_t read[4] = {0, 0, 0, 0};
    for (unsigned i = 0; i < count; ++i) {
        if (!JsonReader::ToInt32((*value)[i], read[i])) return false;
    }
    std::copy(read, read + count, out);
    return true;
}

// The layer a slot's key comes from: the slot layer, or when it has no UI key the first other
// user of its source that has one.
RenderAVLayer* keyedLayer(RenderAVLayer* slot) {
    // The result is the slot itself when nobody has a key, so it is not null for a valid slot; the
    // caller then sees the empty key and skips the slot.
    if (!slot->uiKey().empty()) return slot;
    AVSource* source = slot->layerSource();
    if (source == nullptr) return slot;
    for (RenderAVLayer* user : source->passesUseThisSource()) {
        if (user != nullptr && !user->uiKey().empty()) return user;
    }
    return slot;
}

// The composition an AV layer's source shows, or null.
RenderComp* shownComp(RenderLayer* layer) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    AVSource* source = av != nullptr ? av->layerSource() : nullptr;
    return source != nullptr && source->sourceType() == kAVSourceTypeComp ? source->sourceComp()
                                                                          : nullptr;
}

// The layer (compared by address, never read) is listed in the composition or in one it shows
// and still has the id.
bool holdsLayer(RenderComp* comp, const RenderAVLayer* layer, const std::string& id) {
    // Walks depth-first with a list of its own instead of recursion, starting from comp at depth
    // 0.
    std::vector<std::pair<RenderComp*, int>> pending{{comp, 0}};
    std::set<RenderComp*> seen;
    while (!pending.empty()) {
        auto [current, depth] = pending.back();
        pending.pop_back();
        // The depth is tested before the composition is marked as seen, so one dropped for being
        // too deep can still be searched when a shorter path leads to it.
        if (depth > kMaxSearchDepth || !seen.insert(current).second) continue;
        for (RenderLayer* listed : current->layers()) {
            // The id is read through listed, which the composition still holds, because the
            // caller's pointer may belong to a layer that is gone. Comparing the id catches a new
            // layer that was given the address of an old one.
            if (listed == layer) return listed->layerID() == id;
            if (RenderComp* nested = shownComp(listed)) pending.emplace_back(nested, depth + 1);
        }
    }
    return false;
}

}  // namespace

// A null manager is accepted: finding then gives an empty list, and replace passes every record
// over.
ReplaceSourceManager::ReplaceSourceManager(RenderManager* manager) : mManager(manager) {}

// Packs the colour with alpha in the top byte, then red, green and blue. Red 1, green 0.5, blue 0
// and alpha 1 give 0xFFFF8000, since 127.5 rounds up to 128. A negative channel returns false and
// leaves packed unchanged.
bool ReplaceSourceManager::packColor(const std::string& text, uint32_t& packed) {
    const ColorT<float> color(text);
    if (color.r < 0 || color.g < 0 || color.b < 0 || color.a < 0) return false;
    // Rounded, not truncated: 0x80 / 255 * 255 may come out a hair below 128 in floats.
    auto channel = [](float value) {
        // Without the upper limit a channel of 1.2 would become 306, which does not fit in eight
        // bits and would spill into its neighbour.
        return static_cast<uint32_t>(std::lround(std::min(value, 1.0f) * 255.0f));
    };
    packed =
        channel(color.a) << 24 | channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
    return true;
}

// --- Finding ---

std::vector<ReplaceableData> ReplaceSourceManager::getReplacedLayers(Counts* normalPass) {
    std::vector<ReplaceableData> list;
    if (mManager == nullptr || mManager->config() == nullptr) return list;
    DrawLockHold hold(mManager);
    Config* config = mManager->config();
    if (config->replaceJson().empty()) {
        ZELogInfo("Replace config is empty!");
        return list;
    }
    // The description is parsed afresh on each call. The dynamic pass moves entries out of this
    // document, so it cannot be used again afterwards.
    JsonDocument document;
    if (!JsonReader::ParseArray(config->replaceJson(), document)) {
        ZELogWarn("Replace config parse error!");
        return list;
    }
    // A dynamic template only has its targets listed here, and replace carries them out later. Any
    // other template has its text overrides applied at once, its list stays empty, and only then
    // is normalPass written.
    if ((config->templateType() & TemplateTypeDynamic) != 0) {
        handleDynamicTemplate(document, list);
    } else {
        const Counts counts = handleNormalTemplate(document, list);
        if (normalPass != nullptr) *normalPass = counts;
    }
    return list;
}

// Pairs records with replaceable assets by position and hands each power_text object to the source
// of its text asset. Only sources that were found and given overrides count as applied.
ReplaceSourceManager::Counts ReplaceSourceManager::handleNormalTemplate(
    JsonValue& root, std::vector<ReplaceableData>& list) {
    (void)list;
    Counts counts;
    if (mManager == nullptr || mManager->config() == nullptr || !root.IsArray()) return counts;
    const std::vector<TemplateAsset> assets = mManager->config()->replaceableAssets();
    // Records past the assets, or assets past the records, have no partner and are not visited.
    const size_t count = std::min<size_t>(root.Size(), assets.size());
    for (size_t i = 0; i < count; ++i) {
        const JsonValue* power =
            JsonReader::FindLast(root[static_cast<rapidjson::SizeType>(i)], "power_text");
        if (power == nullptr || !power->IsObject()) continue;
        if (!assets[i].replaceable || assets[i].sourceType != kAVSourceTypeText) continue;
        if (AVSource* source = mManager->source(assets[i].key)) {
            source->setUserTextData(userTextOf(*power));
            ++counts.applied;
        }
    }
    // Counts against all the records, including those past the assets: 5 records, 3 assets and 2
    // applied give 3 passed over.
    counts.passedOver = static_cast<int>(root.Size()) - counts.applied;
    return counts;
}

void ReplaceSourceManager::handleDynamicTemplate(JsonValue& root,
                                                 std::vector<ReplaceableData>& list) {
    if (mManager == nullptr || !root.IsArray()) return;
    // Index of the segment that the current main_file built. It rises before the test for
    // "replaces", because an element without replacements still has a segment. For elements with,
    // without and with a main_file, the first gets 0 and the third gets 1.
    long segment = -1;
    for (JsonValue& element : root.GetArray()) {
        if (!element.IsObject()) continue;
        std::string mainFile;
        stringOf(element, "main_file", mainFile);
        if (!mainFile.empty()) ++segment;
        JsonValue* replaces = JsonReader::FindLast(element, "replaces");
        if (replaces == nullptr || !replaces->IsArray() || replaces->Empty()) continue;
        // A plain render manager, or a segment past those built, has no result: its slots find
        // nothing.
        const auto* result =
            mainFile.empty()
                ? nullptr
                : static_cast<const DynamicConstructResult*>(
                      mManager->dynamicConstructResult(static_cast<unsigned long>(segment)));
        int position = 0;
        for (JsonValue& entry : replaces->GetArray()) {
            // Raised before use, so the first entry has position 1. Every entry counts, as the
            // number becomes the suffix of the layer key searched for below.
            ++position;
            ReplaceableData data;
            // Fills the three vectors in step; liveTargets later pairs them by index.
            auto add = [&data](RenderAVLayer* layer, RenderComp* comp) {
                data.layers.push_back(layer);
                data.comps.push_back(comp);
                data.layerIds.push_back(layer->layerID());
            };
            // With a main_file the targets are looked for inside the segment built from it, under
            // keys derived from its slots. Without one, the entry's d_key is looked up as it
            // stands in the whole tree.
            if (!mainFile.empty()) {
                std::string prefix = kDefaultPrefix;
                stringOf(entry, "d_key_prefix", prefix);
                const size_t slots = result != nullptr ? result->layers.size() : 0;
                for (size_t i = 0; i < slots; ++i) {
                    RenderAVLayer* slot = result->layers[i];
                    if (slot == nullptr) continue;
                    std::string key = keyedLayer(slot)->uiKey();
                    // A slot key "dimg2" becomes "dtext2" under the default prefix, so the third
                    // entry searches for "dtext2.3". A key with another start keeps its name, as
                    // does a bare "dimg" with nothing after it.
                    if (key.size() > kImageKeyStartLength &&
                        key.compare(0, kImageKeyStartLength, kImageKeyStart) == 0) {
                        key = prefix + key.substr(kImageKeyStartLength);
                    }
                    // The segments list may be shorter than the layers list; a slot without a
                    // composition is skipped.
                    RenderComp* comp = i < result->segments.size() ? result->segments[i] : nullptr;
                    if (key.empty() || comp == nullptr) continue;
                    std::vector<RenderLayer*> found;
                    comp->digLayersByUIKey(key + "." + std::to_string(position), found);
                    // Only the first layer found counts; one that is not an AV layer is no target.
                    auto* layer = found.empty() ? nullptr : dynamic_cast<RenderAVLayer*>(found[0]);
                    if (layer != nullptr && layer->hasContent()) add(layer, comp);
                }
            } else {
                std::string dKey;
                stringOf(entry, "d_key", dKey);
                std::vector<RenderLayer*> found;
                if (!dKey.empty()) mManager->digLayersByUIKey(dKey, found);
                // Here each AV layer with content becomes a target, not just the first match, and
                // the manager itself is recorded as the composition to search again later.
                for (RenderLayer* candidate : found) {
                    auto* layer = dynamic_cast<RenderAVLayer*>(candidate);
                    if (layer != nullptr && layer->hasContent()) add(layer, mManager);
                }
            }
            // Has to be written out before the next line, because moving the entry away leaves a
            // null value behind.
            const std::string json = JsonReader::Write(entry);
            parseReplaceAssetJson(std::move(entry), data.assetData);
            // An entry without targets is listed too, with found left unset. It keeps only the
            // main file or only the JSON, depending on which way the search went.
            if (data.layers.empty()) {
                if (!mainFile.empty()) {
                    ZELogWarn("Can not find replaceable layer on %s!", mainFile.c_str());
                    data.mainFile = mainFile;
                } else {
                    ZELogWarn("Can not find [d_key] or [d_key] is empty!");
                    data.json = json;
                }
            } else {
                data.found = true;
                data.json = json;
                data.mainFile = mainFile;
            }
            list.push_back(std::move(data));
        }
    }
}

// Takes the entry by value, so the caller has to move it in. Names it does not know are ignored.
void ReplaceSourceManager::parseReplaceAssetJson(JsonValue entry, ReplaceAssetData& data) {
    if (!entry.IsObject()) return;
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        const std::string name = JsonReader::Name(*it);
        const JsonValue& value = it->value;
        if (name == "type") {
            JsonReader::ToInt32(value, data.type);
            continue;
        }
        // Picks the string member that belongs to the name, or null when there is none.
        std::string* field = name == "d_key_prefix" ? &data.dKeyPrefix
                             : name == "d_key"      ? &data.dKey
                             : name == "text"       ? &data.text
                             : name == "fill"       ? &data.fill
                             : name == "stroke"     ? &data.stroke
                             : name == "font_file"  ? &data.fontFile
                             : name == "file"       ? &data.file
                                                    : nullptr;
        if (field != nullptr) JsonReader::ToString(value, *field);
    }
}

// --- Carrying out ---

std::vector<RenderAVLayer*> ReplaceSourceManager::liveTargets(const ReplaceableData& record) const {
    // The record's pointers may be older than the present tree, so only the layers that can still
    // be found are returned. The caller must have checked mManager.
    std::vector<RenderAVLayer*> live;
    for (size_t i = 0; i < record.layers.size(); ++i) {
        RenderComp* comp = i < record.comps.size() ? record.comps[i] : nullptr;
        // Ownership is settled before holdsLayer, which reads through comp; a composition that has
        // been destroyed must not get that far.
        if (i >= record.layerIds.size() || !mManager->ownsComp(comp)) continue;
        if (holdsLayer(comp, record.layers[i], record.layerIds[i]))
            live.push_back(record.layers[i]);
    }
    return live;
}

// Each record is counted exactly once, so applied and passedOver add up to the size of the list.
// The records themselves are not changed.
ReplaceSourceManager::Counts ReplaceSourceManager::replace(std::vector<ReplaceableData>& list) {
    Counts counts;
    if (mManager == nullptr) {
        counts.passedOver = static_cast<int>(list.size());
        return counts;
    }
    // One hold spans the whole loop, so the layers found by liveTargets are used under the same
    // lock.
    DrawLockHold hold(mManager);
    for (const ReplaceableData& record : list) {
        if (!record.found || record.layers.empty()) {
            ++counts.passedOver;
            continue;
        }
        // Looked up anew for each record, because an earlier replacement may have changed the
        // source a layer shows and with it the nested compositions that can be reached.
        const std::vector<RenderAVLayer*> targets = liveTargets(record);
        JsonDocument entry;
        int32_t type = 0;
        const JsonValue* typeValue = nullptr;
        if (targets.empty()) {
            ZELogWarn("Replace entry %s: its layers are no longer in their compositions",
                      record.json.c_str());
        } else if (JsonReader::ParseObject(record.json, entry)) {
            typeValue = JsonReader::FindLast(entry, "type");
        }
        // Still null in three cases: no live target, JSON that does not parse, or no "type". Past
        // this point targets is not empty, which both replace helpers rely on when they call
        // front().
        if (typeValue == nullptr || !JsonReader::ToInt32(*typeValue, type)) {
            ++counts.passedOver;
            continue;
        }
        bool applied = false;
        if (type == 1) {
            std::string file;
            if (stringOf(entry, "file", file)) applied = replaceMedia(file, targets);
        } else if (type == 2 || type == 3) {
            // Type 3 sets overrides only. Type 2 first tries to draw a picture and then sets the
            // overrides as well, so when no picture could be made, a layer that still shows a text
            // source gets the new text all the same.
            if (type == 2) applied = replaceTextPicture(entry, targets);
            // After a picture the layers show image sources, which take no overrides.
            const UserTextData overrides = userTextOf(entry);
            for (RenderAVLayer* layer : targets) {
                AVSource* source = layer->layerSource();
                if (source == nullptr) continue;
                source->setUserTextData(overrides);
                // Overrides are handed to each source, but only a text source makes the record
                // count as applied. A picture that succeeded keeps it applied.
                applied = applied || source->sourceType() == kAVSourceTypeText;
            }
        }
        ++(applied ? counts.applied : counts.passedOver);
    }
    // Done once after the loop, and only when something changed.
    if (counts.applied > 0) {
        if (SourceManager* cache = mManager->sourceManager()) cache->timeChanged();
    }
    return counts;
}

// Opens the file as one new source shared by all targets. It takes over the frame rate and
// configuration of the first target's source, or 0 and an empty text when there is none.
bool ReplaceSourceManager::replaceMedia(const std::string& file,
                                        const std::vector<RenderAVLayer*>& targets) {
    AVSource* first = targets.front()->layerSource();
    const std::string key = mManager->createAVFileSource(
        file, Unique::GenerateID(), first != nullptr ? first->frameRate() : 0.0,
        first != nullptr ? first->getConfigJson() : std::string(), true);
    AVSource* made = key.empty() ? nullptr : mManager->source(key);
    if (made == nullptr) return false;
    // Tested before any layer is switched, so a failure needs only the new source removed.
    if (!made->isValid()) {
        ZELogWarn("Replace file %s did not open; the layers keep their sources", file.c_str());
        mManager->removeSource(key, true);
        return false;
    }
    for (RenderAVLayer* layer : targets) layer->setSourceID(key, true);
    return true;
}

// Redraws the text asset as a picture with the entry's values laid over its "ui" style, then
// points the targets at that picture. It returns false before any layer is switched if a step
// fails.
bool ReplaceSourceManager::replaceTextPicture(const JsonValue& entry,
                                              const std::vector<RenderAVLayer*>& targets) {
    AVSource* first = targets.front()->layerSource();
    JsonDocument asset;
    if (first == nullptr || !JsonReader::ParseObject(first->getConfigJson(), asset)) return false;
    const JsonValue* ui = JsonReader::FindLast(asset, "ui");
    if (ui == nullptr || !ui->IsObject()) return false;
    int32_t size[2] = {0, 0};
    // The result is not needed: a missing size leaves 0 by 0, which only the "area" branch below
    // has to refuse.
    integersOf(JsonReader::FindLast(asset, "size"), size, 2);
    TextBuilder builder;
    int32_t box[4] = {0, 0, 0, 0};
    // "editSize" is preferred and puts the box at the origin. Negative lengths are raised to 0
    // before the cast, which would otherwise turn them into huge unsigned values.
    if (integersOf(JsonReader::FindLast(*ui, "editSize"), box, 2)) {
        builder.setTextBox(0, 0, static_cast<uint32_t>(std::max(box[0], 0)),
                           static_cast<uint32_t>(std::max(box[1], 0)));
    } else if (integersOf(JsonReader::FindLast(*ui, "area"), box, 4)) {
        if (size[0] <= 0 || size[1] <= 0) {
            ZELogWarn("Replace text: the asset has no size for its text area; no picture drawn");
            return false;
        }
        builder.setCanvasSize(static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1]));
        // A width or height of 0 stands for that of the whole asset. With size 640 by 360, the
        // area 10, 20, 0, 100 gives a box at 10, 20 that is 640 wide and 100 high.
        builder.setTextBox(box[0], box[1],
                           static_cast<uint32_t>(box[2] == 0 ? size[0] : std::max(box[2], 0)),
                           static_cast<uint32_t>(box[3] == 0 ? size[1] : std::max(box[3], 0)));
    }
    const TemplatePathResolver resolver = mManager->config() != nullptr
                                              ? mManager->config()->resolver()
                                              : TemplatePathResolver(std::string());
    // The asset's style is loaded first, so that the text type set next and the entry's values in
    // the loop take precedence over it.
    builder.loadFromJson(*ui, mManager->config() != nullptr ? &resolver : nullptr);
    builder.setTextType(kTextTypeBox);
    for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it) {
        if (!it->value.IsString()) continue;
        const std::string name = JsonReader::Name(*it);
        const std::string value(it->value.GetString(), it->value.GetStringLength());
        uint32_t packed = 0;
        if (name == "text") {
            builder.setContent(value);
        } else if (name == "fill" && packColor(value, packed)) {
            builder.setFontColor(packed);
        } else if (name == "stroke" && packColor(value, packed)) {
            builder.setStrokeColor(packed);
        } else if (name == "font_file") {
            builder.setFontFromFile(value, std::string(), std::string());
        }
    }
    // The picture goes to a file of its own in the private folder: never into the template's.
    const std::string path = PrivateTempFile::Create("text-", ".png");
    if (path.empty()) return false;
    // Straight alpha, as the PNG file stores it.
    Vec2T<float> offset;
    // The file already exists by now, so it is deleted again when drawing fails.
    if (!builder.drawToFile(path, offset, false)) {
        ZELogWarn("Replace text: the text picture could not be drawn");
        std::remove(path.c_str());
        return false;
    }
    // The picture's source keeps the frame rate and configuration of the text source it replaces.
    const std::string key = mManager->createAVFileSource(
        path, Unique::GenerateID(), first->frameRate(), first->getConfigJson(), true);
    AVSource* made = key.empty() ? nullptr : mManager->source(key);
    if (made == nullptr) return false;
    if (!made->isValid()) {
        mManager->removeSource(key, true);
        return false;
    }
    // Reached only with a valid source, which all the targets then share.
    for (RenderAVLayer* layer : targets) layer->setSourceID(key, true);
    return true;
}

}  // namespace Tolvane::Core
