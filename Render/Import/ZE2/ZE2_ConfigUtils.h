// The reader of a ZE2 description (ze.json): the base of the normal reader (one main
// composition) and the dynamic reader (segments assembled from the user's files).
//
// The base reads the metadata, the asset list and the editable properties, keeps a small summary
// of each composition and layer, and can put the reader's prefix in front of asset keys and
// composition names so that several templates live in one render tree. The template builder
// reads the full description again from configContent().
//
// Readers never throw. The factories give no reader for a text that is not a JSON object;
// members of the wrong type are skipped one by one and leave the defaults.
#pragma once

#include <rapidjson/document.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/ReaderOptions.h"
#include "Render/Import/ZE_ConfigUtilsBase.h"

namespace Tolvane::Core {

class ZE2_ConfigUtils : public ZE_ConfigUtilsBase {
public:
    struct CompData;

    // One layer summary.
    struct LayerData {
        std::weak_ptr<CompData> comp;  // the composition it belongs to
        std::string source;            // "s": the asset key the layer shows
        std::string uiKey;             // "ui_key"
        std::string id;                // "a" as decimal text
        double startTime = 0.0;        // "r"[0], seconds
        double inPoint = 0.0;          // "r"[1], seconds
        double duration = 0.0;         // "r"[2], seconds
        float stretch = 1.0f;          // "e"
    };

    // One composition summary.
    struct CompData {
        std::string name;
        int64_t duration = 0;  // frames
        double fps = 0.0;
        bool isMain = false;
        int32_t startOffset = 0;                  // frames, dynamic reader only
        std::vector<std::string> replaceSources;  // dynamic reader only
        std::vector<std::shared_ptr<LayerData>> layers;
        std::vector<std::vector<TemplateAsset>> relatedAssets;  // dynamic reader only
    };

    // Gives the readers' callback the two prefixing functions: the value prefixer (prefixes one
    // JSON value in place) and the composition prefixer (prefixes the composition or array of
    // compositions under a key of the root).
    using ValuePrefixer = std::function<void(JsonValue&)>;
    using CompPrefixer = std::function<void(const char* key)>;
    using PrefixCallback = std::function<void(const ValuePrefixer&, const CompPrefixer&)>;

    ~ZE2_ConfigUtils() override;

    // Parses text; null when it does not parse or its root is not an object. A root "type" with
    // bit 2 gives the dynamic reader, anything else the normal one. A dynamic reader reading more
    // than the metadata distributes options.userFiles when they are set (options.replaceJson is
    // read by TemplateOpener, not here).
    static std::unique_ptr<ZE2_ConfigUtils> CreateConfigUtils(const std::string& text,
                                                              const ReaderOptions& options);
    // A copy of an existing reader (same prefix; summary records shared).
    static std::unique_ptr<ZE2_ConfigUtils> CreateConfigUtils(const ZE2_ConfigUtils& reader);

    std::vector<TemplateAsset> getReplaceableAsset() override;
    // The media rows (type 1): key, file name and size.
    std::vector<MediaAsset> getMediaAssets() const override {
        std::vector<MediaAsset> media;
        for (const auto& entry : mAssets) {
            if (entry.second == nullptr || entry.second->sourceType != 1) continue;
            media.push_back({entry.first, entry.second->name, entry.second->width,
                             entry.second->height, false});
        }
        return media;
    }
    std::vector<std::shared_ptr<TemplateEditableMember>> getEditablePropertys() override {
        return mEditableProps;
    }
    std::unique_ptr<ConfigUtils> clone() const override { return CreateConfigUtils(*this); }

    // True for the normal reader, false for the dynamic one.
    virtual bool isNormal() const = 0;

    // "interpolate_key": false asks for the template's keyframes to hold.
    bool interpolateKey() const override { return mInterpolateKey; }
    // The asset JSON of the first asset, in key order, whose ui key is uiKey; empty when none.
    std::string getAssetJsonForUIKey(const std::string& uiKey) const override;
    // A copy of every asset by key.
    std::map<std::string, std::shared_ptr<TemplateAsset>> getAssets() const { return mAssets; }

protected:
    ZE2_ConfigUtils();
    ZE2_ConfigUtils(const ZE2_ConfigUtils& other);

    // Reads the header (see ZE_ConfigUtilsBase), "interpolate_key" and "editable_props".
    void loadSimple(const JsonValue& root);
    std::shared_ptr<CompData> parseComp(const JsonValue& comp);
    void parseLayers(const std::shared_ptr<CompData>& comp, const JsonValue& layers);
    std::shared_ptr<LayerData> parseLayer(const JsonValue& layer,
                                          const std::shared_ptr<CompData>& comp);
    void parseAssets(const JsonValue& root);
    std::shared_ptr<TemplateAsset> parseAsset(const JsonValue& asset);
    // Prefixes the names of doc in place (the callback says which compositions), then the asset
    // keys and composition-asset names; returns the document as compact JSON text.
    std::string resolveConflict(JsonDocument& doc, const PrefixCallback& callback);
    // The first asset, in key order, whose ui key is uiKey.
    std::shared_ptr<TemplateAsset> assetForUIKey(const std::string& uiKey) const;

    bool mInterpolateKey = true;
    std::map<std::string, std::shared_ptr<TemplateAsset>> mCompAssets;
    std::map<std::string, std::shared_ptr<TemplateAsset>> mAssets;
    std::vector<std::shared_ptr<TemplateAsset>> mReplaceableAssets;
    std::map<std::string, std::vector<std::shared_ptr<LayerData>>> mLayersBySource;
    std::vector<std::shared_ptr<TemplateEditableMember>> mEditableProps;
};

}  // namespace Tolvane::Core
