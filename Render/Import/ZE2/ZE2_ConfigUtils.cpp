/*
 * Chooses the reader for a description and supplies the parsing both kinds build on. The factory
 * looks at the type bits first, then lets the chosen reader take the same text and document.
 * Compositions and assets are parsed into shared objects that are also indexed, layers by source
 * and assets by key, so a lookup reaches the same object as the owning list. Conflict resolution
 * works on the JSON document instead of the parsed members, giving names and the references to
 * them the same prefix so that they still match.
 */
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"

#include <algorithm>
#include <cmath>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils_Dynamic.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils_Normal.h"
#include "Render/Import/ZE2/ZE2_EditablePropsConstructor.h"

namespace Tolvane::Core {

ZE2_ConfigUtils::ZE2_ConfigUtils() = default;
// Copies member by member, so at this level both readers point to the same asset objects.
ZE2_ConfigUtils::ZE2_ConfigUtils(const ZE2_ConfigUtils& other) = default;
ZE2_ConfigUtils::~ZE2_ConfigUtils() = default;

// Returns null only when the text does not parse to an object. A missing or non-integer "type"
// selects the normal reader, and other bits set beside the dynamic one do not matter.
std::unique_ptr<ZE2_ConfigUtils> ZE2_ConfigUtils::CreateConfigUtils(const std::string& text,
                                                                    const ReaderOptions& options) {
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return nullptr;
    int32_t type = 0;
    if (!JsonReader::GetInt32(doc, "type", type) || !(type & TemplateTypeDynamic)) {
        return std::make_unique<ZE2_ConfigUtils_Normal>(text, doc, options);
    }
    auto reader = std::make_unique<ZE2_ConfigUtils_Dynamic>(text, doc, options);
    // User files are applied only on a full load, and the type is asked of the finished reader,
    // not taken from the integer read above.
    if (!options.metadataOnly && options.userFiles &&
        (reader->getTemplateType() & TemplateTypeDynamic)) {
        reader->setReplaceFile(*options.userFiles, options.adaptVideo);
    }
    return reader;
}

// The casts are unchecked and rely on isNormal() telling the two classes apart; a third reader
// class would need its own branch here.
std::unique_ptr<ZE2_ConfigUtils> ZE2_ConfigUtils::CreateConfigUtils(const ZE2_ConfigUtils& reader) {
    if (reader.isNormal()) {
        return std::make_unique<ZE2_ConfigUtils_Normal>(
            static_cast<const ZE2_ConfigUtils_Normal&>(reader));
    }
    return std::make_unique<ZE2_ConfigUtils_Dynamic>(
        static_cast<const ZE2_ConfigUtils_Dynamic&>(reader));
}

// Returns copies, so changes to the result do not reach the reader.
std::vector<TemplateAsset> ZE2_ConfigUtils::getReplaceableAsset() {
    std::vector<TemplateAsset> result;
    result.reserve(mReplaceableAssets.size());
    for (const auto& asset : mReplaceableAssets) result.push_back(*asset);
    return result;
}

// The map is keyed by asset key, so this scans it, and the first match in map order wins. An asset
// dropped from the map as a duplicate key is not found here.
std::shared_ptr<TemplateAsset> ZE2_ConfigUtils::assetForUIKey(const std::string& uiKey) const {
    for (const auto& [key, asset] : mAssets) {
        if (asset->uiKey == uiKey) return asset;
    }
    return nullptr;
}

std::string ZE2_ConfigUtils::getAssetJsonForUIKey(const std::string& uiKey) const {
    auto asset = assetForUIKey(uiKey);
    return asset ? asset->assetJson : std::string();
}

// The header is read before the other members, whatever their order in the document. A root that
// is not an object changes nothing.
void ZE2_ConfigUtils::loadSimple(const JsonValue& root) {
    if (!root.IsObject()) return;
    loadHeader(root, kHeaderLength | kHeaderFrame, kHeaderLength | kHeaderFrame);
    for (const auto& member : root.GetObject()) {
        const std::string key = JsonReader::Name(member);
        if (key == "interpolate_key") {
            JsonReader::ToBool(member.value, mInterpolateKey);
        } else if (key == "editable_props" && member.value.IsArray()) {
            ZE2_EditablePropsConstructor::ParseEditableProps(member.value, mEditableProps);
        }
    }
}

// Missing members leave the defaults of CompData. A composition without "fps" takes mFps, which
// must therefore be set before compositions are parsed.
std::shared_ptr<ZE2_ConfigUtils::CompData> ZE2_ConfigUtils::parseComp(const JsonValue& comp) {
    auto data = std::make_shared<CompData>();
    JsonReader::GetString(comp, "name", data->name);
    JsonReader::GetInt64(comp, "duration", data->duration);
    double fps = 0.0;
    // Composition rates are whole numbers: 23.976 is kept as 24.
    data->fps = JsonReader::GetDouble(comp, "fps", fps) ? std::round(fps) : mFps;
    if (const JsonValue* layers = JsonReader::GetArray(comp, "layers")) parseLayers(data, *layers);
    return data;
}

void ZE2_ConfigUtils::parseLayers(const std::shared_ptr<CompData>& comp, const JsonValue& layers) {
    for (const auto& element : layers.GetArray()) {
        if (element.IsObject()) parseLayer(element, comp);
    }
}

// Registers the layer twice, in its composition and under its source, so one source leads to every
// layer that uses it, in parsing order.
std::shared_ptr<ZE2_ConfigUtils::LayerData> ZE2_ConfigUtils::parseLayer(
    const JsonValue& layer, const std::shared_ptr<CompData>& comp) {
    auto data = std::make_shared<LayerData>();
    data->comp = comp;
    JsonReader::GetString(layer, "ui_key", data->uiKey);
    int64_t id = 0;
    // The integer id is kept as text: 42 becomes "42".
    if (JsonReader::GetInt64(layer, "a", id)) data->id = std::to_string(id);
    JsonReader::GetString(layer, "s", data->source);
    double stretch = 0.0;
    if (JsonReader::GetDouble(layer, "e", stretch))
        data->stretch = JsonReader::ClampToFloat(stretch);
    // The three times are taken together or not at all: [0, 1] or an array with a string among the
    // first three leaves the defaults. Further elements are ignored.
    const JsonValue* range = JsonReader::GetArray(layer, "r");
    if (range && range->Size() > 2 && (*range)[0].IsNumber() && (*range)[1].IsNumber() &&
        (*range)[2].IsNumber()) {
        data->startTime = (*range)[0].GetDouble();
        data->inPoint = (*range)[1].GetDouble();
        data->duration = (*range)[2].GetDouble();
    }
    comp->layers.push_back(data);
    mLayersBySource[data->source].push_back(data);
    return data;
}

// Duplicate keys are treated differently by the list and the map: of two replaceable assets with
// key "7", both enter mReplaceableAssets but only the first enters mAssets. mCompAssets is filled
// whether or not mAssets took the asset.
void ZE2_ConfigUtils::parseAssets(const JsonValue& root) {
    const JsonValue* assets = JsonReader::GetArray(root, "assets");
    if (!assets) return;
    for (const auto& element : assets->GetArray()) {
        if (!element.IsObject()) continue;
        std::shared_ptr<TemplateAsset> asset = parseAsset(element);
        if (asset->replaceable) mReplaceableAssets.push_back(asset);
        mAssets.emplace(asset->key, asset);  // the first asset of a key stays
        if (asset->sourceType == 3) mCompAssets.emplace(asset->key, asset);
    }
}

// Takes the members in any order and ignores unknown ones.
std::shared_ptr<TemplateAsset> ZE2_ConfigUtils::parseAsset(const JsonValue& object) {
    auto asset = std::make_shared<TemplateAsset>();
    for (const auto& member : object.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "key") {
            JsonReader::ToString(value, asset->key);
        } else if (key == "ui_key") {
            JsonReader::ToString(value, asset->uiKey);
        } else if (key == "name") {
            JsonReader::ToString(value, asset->name);
        } else if (key == "type") {
            JsonReader::ToInt32(value, asset->sourceType);
        } else if (key == "num") {
            JsonReader::ToInt32(value, asset->num);
        } else if (key == "size") {
            ReadSize(value, asset->width, asset->height);
        } else if (key == "fps") {
            JsonReader::ToDouble(value, asset->fps);
        } else if (key == "preset") {
            if (value.IsArray()) {
                for (const auto& element : value.GetArray()) {
                    std::string preset;
                    if (JsonReader::ToString(element, preset)) asset->preset.push_back(preset);
                }
            }
        } else if (key == "ui") {
            if (value.IsObject()) {
                // The presence of a "ui" object alone makes the asset replaceable, even an empty
                // one; its "type" is optional.
                asset->replaceable = true;
                JsonReader::GetInt32(value, "type", asset->replaceType);
            }
        }
    }
    // Keeps the whole object as text, including members not read above.
    asset->assetJson = JsonReader::Write(object);
    return asset;
}

// Changes doc in place and returns its text, so a second call on the same document would prefix
// everything again. With prefix "p_", an asset key of 5 and a layer source of "5" both become
// "p_5", which keeps the link between them.
std::string ZE2_ConfigUtils::resolveConflict(JsonDocument& doc, const PrefixCallback& callback) {
    auto& allocator = doc.GetAllocator();
    const std::string prefix = mPrefix;

    // A non-empty string or an integer gets the prefix; an empty string stays empty; any other
    // value becomes the empty string.
    ValuePrefixer prefixValue = [&](JsonValue& value) {
        std::string text;
        if (value.IsString()) {
            if (value.GetStringLength() == 0) return;
            text = prefix + std::string(value.GetString(), value.GetStringLength());
        } else if (value.IsInt64()) {
            text = prefix + std::to_string(value.GetInt64());
        } else if (value.IsUint64()) {
            // Reached only by integers above 9223372036854775807, the largest that IsInt64
            // accepts.
            text = prefix + std::to_string(value.GetUint64());
        }
        // Passing the allocator makes the document copy the characters, which is needed because
        // text ends with this call.
        value.SetString(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
    };
    auto prefixComp = [&](JsonValue& comp) {
        if (!comp.IsObject()) return;
        if (JsonValue* name = JsonReader::Find(comp, "name")) prefixValue(*name);
        JsonValue* layers = JsonReader::Find(comp, "layers");
        if (!layers || !layers->IsArray()) return;
        for (auto& layer : layers->GetArray()) {
            if (JsonValue* source = JsonReader::Find(layer, "s")) prefixValue(*source);
        }
    };
    // The member may hold a single composition or an array of them.
    CompPrefixer prefixComps = [&](const char* key) {
        JsonValue* value = JsonReader::Find(doc, key);
        if (!value) return;
        if (value->IsObject()) {
            prefixComp(*value);
        } else if (value->IsArray()) {
            for (auto& comp : value->GetArray()) prefixComp(comp);
        }
    };
    // Both helpers capture locals of this function by reference, so the callback must not keep
    // them after it returns.
    callback(prefixValue, prefixComps);

    JsonValue* assets = JsonReader::Find(doc, "assets");
    if (assets && assets->IsArray()) {
        for (auto& asset : assets->GetArray()) {
            if (!asset.IsObject()) continue;
            int32_t type = 0;
            // A composition asset has its name prefixed too, in step with the names prefixed in
            // the compositions themselves. Other assets keep their names and change only their
            // key.
            const bool isComp = JsonReader::GetInt32(asset, "type", type) && type == 3;
            if (JsonValue* key = JsonReader::Find(asset, "key")) prefixValue(*key);
            if (isComp) {
                if (JsonValue* name = JsonReader::Find(asset, "name")) prefixValue(*name);
            }
        }
    }
    return JsonReader::Write(doc);
}

}  // namespace Tolvane::Core
