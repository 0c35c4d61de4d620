/*
 * Turns a JSON array of replacement entries into changes on the layers of a dynamic template.
 * getReplacedLayers parses the array into a flat list of records, finding the target layers of an
 * entry either through the construction results of a main file or through its d_key. dynamicPass
 * then walks that list in order, builds a media source, a text image or text overrides according
 * to the record's type, and points the target layers at the result. The keys of the sources it
 * puts into use are gathered in mNewSources, and the outcome of a record goes out through note,
 * which runs while mPrecise holds the record's index.
 */
#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ReplaceSourceManager2.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Dynamic/DynamicConstructResult.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kDefaultPrefix = "dtext";
// findInConstruction compares and cuts this prefix with the literal length 4, so a prefix of
// another length needs those literals changed too.
constexpr const char* kImageKeyStart = "dimg";

// The UI key of a placed layer, or of the first other user of its source that has one.
std::string placedKey(RenderAVLayer& placed) {
    // The layer's own key wins; the other users of its source are asked only when it has none.
    if (!placed.uiKey().empty()) return placed.uiKey();
    AVSource* source = placed.layerSource();
    if (source == nullptr) return std::string();
    for (RenderAVLayer* user : source->passesUseThisSource()) {
        if (user != nullptr && !user->uiKey().empty()) return user->uiKey();
    }
    // An empty result makes findInConstruction pass over the placement.
    return std::string();
}

}  // namespace

// The records come from the argument; the config's own replace JSON is only tested for being
// non-empty. A missing config, a parse failure or a template that is not dynamic gives an empty
// list, so dynamicPass then does nothing.
std::vector<ReplaceSourceManager2::ReplaceableData> ReplaceSourceManager2::getReplacedLayers(
    const std::string& json) {
    std::vector<ReplaceableData> list;
    if (mConfig == nullptr || mConfig->replaceJson().empty()) return list;
    JsonDocument document;
    if (!JsonReader::ParseArray(json, document)) {
        ZELogWarn("Replace config parse error!");
        return list;
    }
    // The type is tested as a bit mask, so a template with further bits set still passes as long
    // as the dynamic bit is among them.
    if ((mConfig->templateType() & TemplateTypeDynamic) == 0) {
        ZELogWarn("Support dynamic template only");
        return list;
    }
    handleDynamicTemplate(document, list);
    return list;
}

// Adds one record per item of a "replaces" array, unusable ones included, so a record's place in
// the list equals its running number over all elements. With two entries in the first element and
// three in the second, the second element's records are 2 to 4.
void ReplaceSourceManager2::handleDynamicTemplate(const JsonValue& root,
                                                  std::vector<ReplaceableData>& list) {
    if (!root.IsArray()) return;
    // Counts the elements that name a main file and serves as index of the construction result.
    // With main files on the first and third of three elements, these get groups 0 and 1. It
    // advances before the "replaces" check, so an element without that array still uses up a
    // number.
    int group = -1;
    for (const JsonValue& element : root.GetArray()) {
        if (!element.IsObject()) continue;
        std::string mainFile;
        JsonReader::GetString(element, "main_file", mainFile);
        if (!mainFile.empty()) ++group;
        const JsonValue* replaces = JsonReader::GetArray(element, "replaces");
        if (replaces == nullptr) continue;
        // Entry numbers start at 1 and are counted before the object check: when the first entry
        // is malformed, the second still looks for layers ending in ".2".
        int k = 0;
        for (const JsonValue& entry : replaces->GetArray()) {
            ++k;
            ReplaceableData data;
            if (!entry.IsObject()) {
                // The default record has no layers, so dynamicPass reports it as having no target
                // and the numbering stays intact.
                list.push_back(std::move(data));
                continue;
            }
            std::string file;
            JsonReader::GetString(entry, "file", file);
            int32_t type = 0;
            JsonReader::GetInt32(entry, "type", type);
            if (const JsonValue* attr = JsonReader::GetObject(entry, "attr")) {
                if (type == 1) data.mediaAttr = MediaAttr(*attr);
                if (type == 2 || type == 3) data.textAttr = TextAttr(*attr);
            }
            std::string text;
            // The entry's own "text" is a fallback; a text already given inside "attr" wins.
            if ((type == 2 || type == 3) && JsonReader::GetString(entry, "text", text) &&
                !data.textAttr.hasText) {
                data.textAttr.text = text;
                data.textAttr.hasText = true;
            }
            // A text entry that names a file shows that file instead of drawing: type 2 with a
            // file becomes 1 and takes the media path, type 2 without one stays 2.
            data.type = type == 2 && !file.empty() ? 1 : type;
            if (!mainFile.empty()) {
                findInConstruction(group, k, entry, mainFile, data);
            } else {
                findByDKey(entry, data);
            }
            data.valid = !data.layers.empty() && !data.comps.empty();
            if (data.valid) {
                data.mainFile = mainFile;
                data.file = file;
            } else {
                data.layers.clear();
                data.comps.clear();
            }
            list.push_back(std::move(data));
        }
    }
}

// Collects, for each layer the construction placed, the first matching layer inside the segment of
// the same index. With entry 2 and prefix "dtext", a placed key "dimg7" is searched as "dtext7.2",
// while a key "title" is searched as "title.2".
void ReplaceSourceManager2::findInConstruction(int group, int entry, const JsonValue& description,
                                               const std::string& mainFile, ReplaceableData& data) {
    std::string prefix = kDefaultPrefix;
    JsonReader::GetString(description, "d_key_prefix", prefix);
    // The test for a negative group keeps -1 from turning into a huge index in the unsigned cast.
    const auto* result =
        group < 0 ? nullptr
                  : static_cast<const DynamicConstructResult*>(
                        mManager->dynamicConstructResult(static_cast<unsigned long>(group)));
    if (result != nullptr) {
        for (size_t i = 0; i < result->layers.size(); ++i) {
            RenderAVLayer* placed = result->layers[i];
            if (placed == nullptr) continue;
            std::string key = placedKey(*placed);
            if (key.empty()) continue;
            if (key.size() > 4 && key.compare(0, 4, kImageKeyStart) == 0) {
                key = prefix + key.substr(4);
            }
            // Layers and segments are paired by index; a placement beyond the end of the segments
            // is passed over.
            RenderComp* comp = i < result->segments.size() ? result->segments[i] : nullptr;
            if (comp == nullptr) continue;
            std::vector<RenderLayer*> found;
            comp->digLayersByUIKey(key + "." + std::to_string(entry), found);
            // Just the first match counts. If it is not an AV layer, the placement is dropped and
            // later matches are not tried.
            auto* layer = found.empty() ? nullptr : dynamic_cast<RenderAVLayer*>(found.front());
            if (layer == nullptr) continue;
            data.layers.push_back(layer);
            data.comps.push_back(comp);
        }
    }
    if (data.layers.empty()) ZELogWarn("Can't find replaceable layer on %s!", mainFile.c_str());
}

// Takes every AV layer that matches, unlike findInConstruction, and records the manager itself as
// the composition of each, which keeps layers and comps the same length. An empty d_key is not
// searched and ends in the warning.
void ReplaceSourceManager2::findByDKey(const JsonValue& description, ReplaceableData& data) {
    std::string key;
    JsonReader::GetString(description, "d_key", key);
    if (!key.empty()) {
        std::vector<RenderLayer*> found;
        mManager->digLayersByUIKey(key, found);
        for (RenderLayer* layer : found) {
            auto* av = dynamic_cast<RenderAVLayer*>(layer);
            if (av == nullptr) continue;
            data.layers.push_back(av);
            data.comps.push_back(mManager);
        }
    }
    if (data.layers.empty()) ZELogWarn("Can't find d_key:%s", key.c_str());
}

void ReplaceSourceManager2::dynamicPass(const std::string& json) {
    int index = 0;
    // The whole list is resolved before the first replacement, so the target search for later
    // records does not see changes made by earlier ones.
    for (const ReplaceableData& record : getReplacedLayers(json)) {
        mRecord = -1;
        mPrecise = index++;
        ReplaceOutcome outcome;
        outcome.type = record.type;
        if (!record.valid || record.layers.empty()) {
            outcome.reason = "no target found";
            note(std::move(outcome));
            continue;
        }
        outcome.target = record.layers.front()->uiKey();
        if (record.type == 1) {
            // One source is made for the record and shared by all its layers.
            const std::string key = createReplacementSource(record.file, std::string());
            AVSource* made = key.empty() ? nullptr : mManager->source(key);
            if (made == nullptr || !made->isValid()) {
                if (!key.empty()) mManager->removeSource(key, true);
                outcome.reason = "file did not open";
                note(std::move(outcome));
                continue;
            }
            for (RenderAVLayer* layer : record.layers) {
                // Asked again on each turn: once the source is no longer valid, the remaining
                // layers keep what they show.
                if (!made->isValid()) break;
                // The old source has to be read before setSourceID, after which the layer names
                // the new one.
                AVSource* old = layer->layerSource();
                AVSource* result = replaceMediaFile(made, old, record.mediaAttr, layer);
                if (result == nullptr) continue;
                layer->setSourceID(result->key(), true);
                letGoOfSource(old);
                // A fitted layer shows a composition source with its own key. Two fitted layers
                // thus add two keys here, and the media source adds a third after the loop.
                if (result->key() != key) mNewSources.push_back(result->key());
            }
            mNewSources.push_back(key);
            outcome.applied = true;
        } else if (record.type == 2) {
            // The description comes from the first target that has a source; targets
            // without one are passed over here and still get the painted picture below.
            AVSource* first = nullptr;
            for (RenderAVLayer* layer : record.layers) {
                if ((first = layer->layerSource()) != nullptr) break;
            }
            const std::string description = first != nullptr ? first->getConfigJson() : "";
            JsonDocument document;
            std::string path;
            if (JsonReader::ParseObject(description, document) &&
                JsonReader::GetObject(document, "ui") != nullptr) {
                path = drawTextImage(document, record.textAttr, mPainter);
            }
            // drawTextImage can return a path although nothing was written there, because a failed
            // save is only logged, so the file itself is checked.
            if (path.empty() || !FileManager::exist(path)) {
                ZELogError("draw text failed!");
                outcome.reason = "draw text failed";
                note(std::move(outcome));
                continue;
            }
            // Passes the original description text, not the parsed document, which drawTextImage
            // has changed by now.
            const std::string key =
                mManager->createAVFileSource(path, Unique::GenerateID(), 0.0, description, true);
            AVSource* image = key.empty() ? nullptr : mManager->source(key);
            if (image == nullptr || !image->isValid()) {
                // A file that does not open would show nothing where the template's text was.
                if (!key.empty()) mManager->removeSource(key, true);
                outcome.reason =
                    key.empty() ? "no source for the text image" : "text image did not open";
                note(std::move(outcome));
                continue;
            }
            for (RenderAVLayer* layer : record.layers) {
                if (AVSource* old = layer->layerSource()) letGoOfSource(old);
                layer->setSourceID(key, true);
            }
            mNewSources.push_back(key);
            outcome.applied = true;
        } else if (record.type == 3) {
            for (RenderAVLayer* layer : record.layers) {
                if (AVSource* source = layer->layerSource()) {
                    // The call stands left of the || so that it still runs for later layers after
                    // one has succeeded.
                    outcome.applied =
                        replacePowerText(source, record.textAttr, layer) || outcome.applied;
                }
            }
            if (!outcome.applied) outcome.reason = "no text layer shows it";
        } else {
            outcome.reason = "unknown type";
        }
        // Failures above that leave by continue have already called note, so each record is
        // reported exactly once.
        note(std::move(outcome));
    }
    mRecord = -1;
    mPrecise = -1;
}

}  // namespace Tolvane::Core
