// The ZE2 reader of dynamic templates: an entrance, segments and an exit (optionally a foreground
// and a background) that show "sources" compositions, each of which shows one user file, and
// "others" compositions nested in them. The reader derives how many user files each part takes
// (its replace sources) and which assets go with each file, and distributes a list of user files
// over the segments to fix the template's length and the slot each file fills.
#pragma once

#include <set>
#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/CompositionWalkGuard.h"
#include "Render/Import/DynamicFileDistribution.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"

namespace Tolvane::Core {

class ZE2_ConfigUtils_Dynamic : public ZE2_ConfigUtils {
public:
    // doc: text already parsed into an object.
    ZE2_ConfigUtils_Dynamic(const std::string& text, JsonDocument& doc,
                            const ReaderOptions& options);
    // Shares the composition records and keeps the distribution (length and slots) of other.
    ZE2_ConfigUtils_Dynamic(const ZE2_ConfigUtils_Dynamic& other);
    ~ZE2_ConfigUtils_Dynamic() override;

    TemplateAsset getAssetByUIKey(const std::string& uiKey) override;
    std::vector<TemplateAsset> getRelatedAssetForFile(int index) override;
    // A dynamic template has no fixed timeline: always empty.
    std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() override { return {}; }
    bool isNormal() const override { return false; }

    // Distributes the user files; run once on a fresh reader. The lengths of user videos come
    // from the media information provider.
    void setReplaceFile(const std::vector<ZeReplaceableAssetInfo>& files, bool adaptVideo);

    // "expand": how a user file fills a "sources" composition.
    int32_t fillType() const { return mFillType; }
    const std::shared_ptr<CompData>& entrance() const { return mEntrance; }
    const std::shared_ptr<CompData>& exit() const { return mExit; }
    const std::shared_ptr<CompData>& foreground() const { return mForeground; }
    const std::shared_ptr<CompData>& background() const { return mBackground; }
    const std::map<std::string, std::shared_ptr<CompData>>& sourceComps() const {
        return mSourceComps;
    }
    const std::map<std::string, std::shared_ptr<CompData>>& otherComps() const {
        return mOtherComps;
    }
    const std::vector<std::shared_ptr<CompData>>& segments() const { return mSegments; }
    // Entry n: the composition and replace-source index user file n fills (null composition for a
    // file that is consumed without being shown).
    const std::vector<std::pair<std::shared_ptr<CompData>, int32_t>>& fileSlots() const {
        return mFileSlots;
    }

private:
    using Handler = std::function<void(const std::shared_ptr<CompData>&)>;
    void parseDynamicComps(const JsonValue& root, const char* key, const Handler& handler);
    void computeReplaceNum(const CompData& comp, std::vector<std::string>& out,
                           CompositionWalkGuard& guard, std::set<const CompData*>& done) const;
    void collectUIKeyLayer(const CompData& comp, std::vector<std::shared_ptr<LayerData>>& out,
                           CompositionWalkGuard& guard, std::set<const CompData*>& done) const;
    void processSegmentSourceRelatedAsset(CompData& comp) const;
    // The "others" composition a layer's source stands for, or null.
    const CompData* nestedOther(const LayerData& layer) const;
    DynamicFileDistribution::Part partOf(const CompData& comp) const;

    int32_t mFillType = 0;
    std::shared_ptr<CompData> mEntrance;
    std::shared_ptr<CompData> mExit;
    std::shared_ptr<CompData> mForeground;
    std::shared_ptr<CompData> mBackground;
    std::map<std::string, std::shared_ptr<CompData>> mSourceComps;
    std::map<std::string, std::shared_ptr<CompData>> mOtherComps;
    std::vector<std::shared_ptr<CompData>> mSegments;
    std::vector<std::pair<std::shared_ptr<CompData>, int32_t>> mFileSlots;
};

}  // namespace Tolvane::Core
