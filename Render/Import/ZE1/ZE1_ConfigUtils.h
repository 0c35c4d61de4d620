// The reader of a first-generation description (config.json). It parses the text once and keeps
// the metadata, the compositions with their layer rows and the asset rows; for dynamic templates
// it also derives each part's replace sources and related assets and distributes the user files.
//
// Besides the reader interface it offers name prefixing (so several templates can share one
// render tree), reading user files from a replacement description, the distribution of user files
// over a dynamic template, and the time ranges of replaceable assets. The ZE1 builders read the
// asset map and the fill type directly.
//
// The reader owns every composition, layer and asset record it makes; the maps and lists refer to
// them. It is used by one thread at a time and never throws.
#pragma once

#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/CompositionWalkGuard.h"
#include "Render/Import/DynamicFileDistribution.h"
#include "Render/Import/ReaderOptions.h"
#include "Render/Import/TimeRangeWindow.h"
#include "Render/Import/ZE_ConfigUtilsBase.h"

namespace Tolvane::Core {

class ZE1_ConfigUtils : public ZE_ConfigUtilsBase {
public:
    struct CompData;

    // One layer row.
    struct LayerData {
        float stretch = 1.0f;
        int32_t startFrame =
            0;                // "range"[0]: where the source's time 0 lies, in composition frames
        int32_t inFrame = 0;  // "range"[1]
        int32_t frameLength = 0;  // "range"[2]
        std::string uuid;
        std::string uiKey;
        std::string source;
        int32_t type =
            1024;  // layer type bits: 1 shows a source, 0x1000 its composition is descended into
        CompData* owner = nullptr;
    };

    // One composition.
    struct CompData {
        int32_t startOffset = 0;  // frames from "offsets"
        double fps = 0.0;
        int64_t duration = 0;  // frames
        std::string name;
        std::vector<std::string> replaceSources;
        std::vector<std::unique_ptr<LayerData>> layers;
        std::vector<std::vector<TemplateAsset>> relatedAssets;

        // The first layer whose ui key is uiKey, or null.
        const LayerData* findLayerByUIKey(const std::string& uiKey) const;
    };

    // Reads text as options say; a dynamic template is laid out for options.userFiles when they
    // are set (options.replaceJson is read by TemplateOpener, not here).
    ZE1_ConfigUtils(const std::string& text, const ReaderOptions& options);
    // Reads the other reader's stored text again (without prefixing it a second time).
    ZE1_ConfigUtils(const ZE1_ConfigUtils& other);
    ~ZE1_ConfigUtils() override;

    std::vector<TemplateAsset> getReplaceableAsset() override;
    TemplateAsset getAssetByUIKey(const std::string& uiKey) override;
    std::vector<TemplateAsset> getRelatedAssetForFile(int index) override;
    std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() override;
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
        return {};
    }
    std::unique_ptr<ConfigUtils> clone() const override {
        return std::make_unique<ZE1_ConfigUtils>(*this);
    }

    // Reads user files from a replacement description (an array of objects with "main_file",
    // "volume", "loop" and "attr"); false for an empty text, and with "ReplaceJson parse error!"
    // for a text that is not a JSON array. Dynamic templates take only elements with a file.
    static bool ParseReplaceJson(int32_t templateType, const std::string& replaceJson,
                                 std::vector<ZeReplaceableAssetInfo>& files);

    // Distributes the user files over a dynamic template (run once, by the constructors). The
    // lengths of user videos come from the media information provider.
    void setReplaceFile(const std::vector<ZeReplaceableAssetInfo>& files, bool adaptVideo);

    // The asset JSON of the first asset, in key order, whose ui key is uiKey; empty when none.
    std::string getAssetJsonForUIKey(const std::string& uiKey) const override;
    // The frame rate of the composition that holds the first layer showing the asset; the
    // template's rate when no layer shows it.
    double getTextLayerFps(const std::string& assetKey) const;

    // The model, for the builders.
    int32_t fillType() const { return mFillType; }
    const std::map<std::string, TemplateAsset*>& assets() const { return mAssets; }
    const std::map<std::string, TemplateAsset*>& compAssets() const { return mCompAssets; }
    const CompData* mainComp() const { return mMainComp; }
    const std::map<std::string, CompData*>& comps() const { return mComps; }
    const std::map<std::string, CompData*>& sourceComps() const { return mSourceComps; }
    const std::vector<CompData*>& segments() const { return mSegments; }
    const CompData* entrance() const { return mEntrance; }
    const CompData* exit() const { return mExit; }
    const CompData* foreground() const { return mForeground; }
    const CompData* background() const { return mBackground; }
    const std::vector<std::pair<const CompData*, int>>& fileSlots() const { return mFileSlots; }
    const std::vector<ZeReplaceableAssetInfo>& replaceFiles() const { return mReplaceFiles; }

private:
    void setTextDefaults();
    bool load(const std::string& text, bool metadataOnly, bool prefixNames);
    bool loadSimple(const JsonValue& root);
    void loadNormal(const JsonValue& root);
    void loadDynamic(const JsonValue& root);
    CompData* parseComp(const JsonValue& comp);
    void parseAsset(const JsonValue& asset, bool dynamic);
    // Puts the reader's prefix in front of every name of the text; unchanged when it does not
    // parse.
    std::string resolveConflict(const std::string& text) const;

    bool isDynamic() const { return (mTemplateType & TemplateTypeDynamic) != 0; }
    const CompData* nestedComp(const LayerData& layer,
                               const std::map<std::string, CompData*>& in) const;
    void computeReplaceNum(const CompData& comp, std::vector<std::string>& out,
                           CompositionWalkGuard& guard, std::set<const CompData*>& done) const;
    void collectUIKeyLayer(const CompData& comp, std::vector<const LayerData*>& out,
                           CompositionWalkGuard& guard, std::set<const CompData*>& done) const;
    void processSegmentSourceRelatedAsset(CompData& comp) const;
    DynamicFileDistribution::Part partOf(const CompData& comp) const;
    void sourceTimeRange(const CompData& comp, TimeRangeWindow::WindowMap& windows,
                         const TimeRangeWindow& parent, CompositionWalkGuard& guard) const;

    bool mMetadataOnly = false;
    std::vector<ZeReplaceableAssetInfo> mReplaceFiles;
    bool mAdaptVideo = false;
    int32_t mFillType = 0;

    std::vector<std::unique_ptr<CompData>> mOwnedComps;
    std::vector<std::unique_ptr<TemplateAsset>> mOwnedAssets;
    CompData* mMainComp = nullptr;
    std::map<std::string, CompData*> mComps;
    std::map<std::string, CompData*> mSourceComps;
    std::vector<CompData*> mSegments;
    CompData* mEntrance = nullptr;
    CompData* mExit = nullptr;
    CompData* mBackground = nullptr;
    CompData* mForeground = nullptr;
    std::map<std::string, TemplateAsset*> mCompAssets;
    std::map<std::string, TemplateAsset*> mAssets;
    std::vector<TemplateAsset*> mReplaceableAssets;
    std::map<std::string, std::vector<const LayerData*>> mLayersBySource;
    std::vector<std::pair<const CompData*, int>> mFileSlots;
};

}  // namespace Tolvane::Core
