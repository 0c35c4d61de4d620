// The reader of a Bodymovin description (data.json, the JSON the Bodymovin exporter writes for
// Lottie). It keeps the few top-level values the reader interface asks for and prepares one row
// per asset, layer and font for the tree builder, which reads `assets`, `layers` and `fonts`
// directly. Nested layer objects are kept as compact JSON text.
//
// Bodymovin templates have no replaceable assets, time ranges or editable properties here.
#pragma once

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/Bodymovin/BMAsset.h"
#include "Render/Import/Bodymovin/BMFont.h"
#include "Render/Import/Bodymovin/BMLayer.h"
#include "Render/Import/Model/ConfigUtils.h"

namespace Tolvane::Core {

class BM_ConfigUtils : public ConfigUtils {
public:
    BM_ConfigUtils(const std::string& text, bool metadataOnly);
    // Reads the other reader's text again; keeps its main composition name, uuid and prefix.
    BM_ConfigUtils(const BM_ConfigUtils& other);
    ~BM_ConfigUtils() override;

    double getDuration() override;
    bool isValid() const override { return valid; }
    std::string configContent() override { return content; }
    double getFps() const override { return fps; }
    unsigned long getFrameCount() const override { return frameCount; }
    int getWidth() const override;
    int getHeight() const override;
    ColorT<float> getBackgroundColor() const override { return ColorT<float>(0, 0, 0, 1); }
    TemplateType getTemplateType() const override { return TemplateTypeNormal; }
    int getModuleType() const override { return 0; }
    int attrSettings() const override { return 0; }
    std::string getVersion() const override { return "3.0"; }
    std::string getUIVersion() const override { return "2.0"; }
    std::string getDescription() const override { return name; }
    std::string getUUid() const override { return uuid; }
    std::string getMainCompName() const override { return mainCompName; }
    std::string getMinCoreVersion() const override { return "3.0"; }
    std::vector<TemplateAsset> getReplaceableAsset() override { return {}; }
    TemplateAsset getAssetByUIKey(const std::string&) override { return {}; }
    std::vector<TemplateAsset> getRelatedAssetForFile(int) override { return {}; }
    std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() override { return {}; }
    // The image and footage assets (those without layers); an embedded one has no file.
    std::vector<MediaAsset> getMediaAssets() const override;
    // Trim paths, merge paths, repeaters and rounded corners of the layers' shapes.
    std::vector<std::string> getUndrawnItems() const override { return undrawnItems; }
    std::vector<std::shared_ptr<TemplateEditableMember>> getEditablePropertys() override {
        return {};
    }
    std::unique_ptr<ConfigUtils> clone() const override {
        return std::make_unique<BM_ConfigUtils>(*this);
    }

    // Reads a description; false when it does not parse, its root is not an object, or "assets",
    // "layers" or "fonts" have the wrong shape (the rows read so far are kept).
    bool load(const std::string& text, bool metadataOnly);
    bool loadAssets(const JsonValue& value);
    bool loadLayers(const JsonValue& value, std::vector<std::unique_ptr<BMLayer>>& out);
    bool loadFonts(const JsonValue& value);

    std::string content;
    bool valid = false;
    double fps = 0.0;
    unsigned long frameCount = 0;
    int64_t width = 0;
    int64_t height = 0;
    std::string version;  // "v"; kept, not reported
    std::string mainCompName;
    std::string name;
    std::string uuid;
    double inPoint = 0.0;
    double outPoint = 0.0;
    std::map<std::string, std::unique_ptr<BMAsset>> assets;
    std::vector<std::unique_ptr<BMLayer>> layers;
    std::map<std::string, std::unique_ptr<BMFont>> fonts;
    std::vector<std::string> undrawnItems;
};

}  // namespace Tolvane::Core
