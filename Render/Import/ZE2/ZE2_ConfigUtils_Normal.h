// The ZE2 reader of templates with one main composition: adds the composition map, the main
// composition and the windows of time in which each replaceable asset is seen.
#pragma once

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/CompositionWalkGuard.h"
#include "Render/Import/TimeRangeWindow.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"

namespace Tolvane::Core {

class ZE2_ConfigUtils_Normal : public ZE2_ConfigUtils {
public:
    // doc: text already parsed into an object.
    ZE2_ConfigUtils_Normal(const std::string& text, JsonDocument& doc,
                           const ReaderOptions& options);
    ZE2_ConfigUtils_Normal(const ZE2_ConfigUtils_Normal& other);
    ~ZE2_ConfigUtils_Normal() override;

    TemplateAsset getAssetByUIKey(const std::string& uiKey) override;
    std::vector<TemplateAsset> getRelatedAssetForFile(int) override { return {}; }
    std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() override;
    bool isNormal() const override { return true; }

    const std::map<std::string, std::shared_ptr<CompData>>& comps() const { return mComps; }
    const std::shared_ptr<CompData>& mainComp() const { return mMainComp; }

private:
    void parseComps(const JsonValue& comps);
    // Collects the windows of every source seen through comp's layers within parent, descending
    // into composition assets.
    void sourceTimeRange(const CompData& comp, TimeRangeWindow::WindowMap& windows,
                         const TimeRangeWindow& parent, CompositionWalkGuard& guard) const;

    std::map<std::string, std::shared_ptr<CompData>> mComps;
    std::shared_ptr<CompData> mMainComp;
};

}  // namespace Tolvane::Core
