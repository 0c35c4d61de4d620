// The reader of a blank canvas: no description text, only the size, rate, length, main
// composition name and kind it was built with. It stands in wherever a Config has nothing read
// (a canvas filled by program, or a template that could not be read). Valid when the size, rate
// and length are positive and the name is not empty.
#pragma once

#include "Render/Import/Model/ConfigUtils.h"

namespace Tolvane::Core {

class BlankConfigUtils : public ConfigUtils {
public:
    BlankConfigUtils(int width, int height, double fps, unsigned long frameCount,
                     const std::string& mainCompName, TemplateType type);
    BlankConfigUtils(const BlankConfigUtils& other) = default;
    ~BlankConfigUtils() override;

    double getDuration() override {
        return mFps > 0.0 ? static_cast<double>(mFrameCount) / mFps : 0.0;
    }
    bool isValid() const override { return mValid; }
    std::string configContent() override { return std::string(); }
    double getFps() const override { return mFps; }
    unsigned long getFrameCount() const override { return mFrameCount; }
    int getWidth() const override { return mWidth; }
    int getHeight() const override { return mHeight; }
    ColorT<float> getBackgroundColor() const override { return ColorT<float>(1, 1, 1, 1); }
    TemplateType getTemplateType() const override { return mTemplateType; }
    int getModuleType() const override { return 0; }
    int attrSettings() const override { return 0; }
    std::string getVersion() const override { return "1.0"; }
    std::string getUIVersion() const override { return "2.0"; }
    std::string getDescription() const override { return std::string(); }
    std::string getUUid() const override { return mUuid; }
    std::string getMainCompName() const override { return mMainCompName; }
    std::string getMinCoreVersion() const override { return "1.0"; }
    std::vector<TemplateAsset> getReplaceableAsset() override { return {}; }
    TemplateAsset getAssetByUIKey(const std::string&) override { return {}; }
    std::vector<TemplateAsset> getRelatedAssetForFile(int) override { return {}; }
    std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() override { return {}; }
    std::vector<std::shared_ptr<TemplateEditableMember>> getEditablePropertys() override {
        return {};
    }
    std::unique_ptr<ConfigUtils> clone() const override {
        return std::make_unique<BlankConfigUtils>(*this);
    }

private:
    int mWidth;
    int mHeight;
    double mFps;
    unsigned long mFrameCount;
    std::string mMainCompName;
    TemplateType mTemplateType;
    std::string mUuid;
    bool mValid;
};

}  // namespace Tolvane::Core
