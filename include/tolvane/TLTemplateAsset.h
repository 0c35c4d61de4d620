// One asset of a template as the inspection interface hands it out: a value object filled from
// a reader's asset row.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {
struct TemplateAsset;
}

class TLTemplateAsset {
public:
    TLTemplateAsset() = default;

    // Fills every property from the row; a row of type 0 (no asset) is not valid.
    void setValue(const Tolvane::Core::TemplateAsset* row);

    bool isValid() const { return mIsValid; }
    bool isReplaceable() const { return mIsReplaceable; }
    const std::string& key() const { return mKey; }
    const std::string& uiKey() const { return mUiKey; }
    const std::string& name() const { return mName; }
    const std::string& assetJson() const { return mAssetJson; }
    int64_t width() const { return mWidth; }
    int64_t height() const { return mHeight; }
    // The type given in the asset's "ui" description.
    unsigned int replaceType() const { return mReplaceType; }
    // The asset's type (3 a composition).
    unsigned int sourceType() const { return mSourceType; }

private:
    bool mIsValid = false;
    bool mIsReplaceable = false;
    std::string mKey;
    std::string mUiKey;
    std::string mName;
    std::string mAssetJson;
    int64_t mWidth = 0;
    int64_t mHeight = 0;
    unsigned int mReplaceType = 0;
    unsigned int mSourceType = 0;
};
