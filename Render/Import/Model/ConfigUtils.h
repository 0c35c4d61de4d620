// The reader of one template description: the abstract interface behind every format.
//
// One reader class per format (ZE1_ConfigUtils, ZE2_ConfigUtils_Normal and _Dynamic,
// BM_ConfigUtils) parses its text once, in its constructor, and then answers the questions the
// engine and the inspection interface ask: length, rate, size, background, kind, versions, the
// replaceable assets and the time ranges in which they are seen. Readers never throw; a text that
// cannot be read gives a reader whose isValid is false. Readers are chosen and built in
// Render/Import (TemplateOpener); this interface and the blank reader are all the model holds.
//
// Every reader instance carries a unique prefix ("12&"), which the ZE1 and ZE2 readers put in
// front of asset keys and composition names when asked, so that several templates can share one
// render tree's registries.
//
// A reader is built and used by one thread at a time; the only shared state it touches is the
// process-wide id counter, which is atomic.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Import/Model/MediaAsset.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Import/Model/TemplateAssetTimeRange.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

namespace Tolvane::Core {

class TemplateEditableMember;

class ConfigUtils {
public:
    // Most blank user-file records the count form of the factory makes. Dynamic templates take a
    // few dozen files; the bound keeps a hostile count from exhausting memory.
    static constexpr unsigned long kMaxUserFiles = 10000;

    ConfigUtils();
    virtual ~ConfigUtils();
    ConfigUtils(const ConfigUtils&) = default;
    ConfigUtils& operator=(const ConfigUtils&) = delete;

    // Length in seconds (frame count / fps; 0 when the rate is not positive).
    virtual double getDuration() = 0;
    virtual bool isValid() const = 0;
    // The description text as the reader keeps it (after prefixing, where names were prefixed).
    virtual std::string configContent() = 0;
    virtual double getFps() const = 0;
    virtual unsigned long getFrameCount() const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual ColorT<float> getBackgroundColor() const = 0;
    virtual TemplateType getTemplateType() const = 0;
    virtual int getModuleType() const = 0;
    virtual int attrSettings() const = 0;
    virtual std::string getVersion() const = 0;
    virtual std::string getUIVersion() const = 0;
    virtual std::string getDescription() const = 0;
    virtual std::string getUUid() const = 0;
    virtual std::string getMainCompName() const = 0;
    virtual std::string getMinCoreVersion() const = 0;
    // The replaceable assets, in document order.
    virtual std::vector<TemplateAsset> getReplaceableAsset() = 0;
    // The asset with that ui key, or an empty record (type 0).
    virtual TemplateAsset getAssetByUIKey(const std::string& uiKey) = 0;
    // The assets that user file `index` feeds in a dynamic template; empty otherwise.
    virtual std::vector<TemplateAsset> getRelatedAssetForFile(int index) = 0;
    // Each replaceable asset with the windows of template time in which it is seen.
    virtual std::vector<TemplateAssetTimeRange> getReplaceableAssetTimeRange() = 0;
    // The media (images, clips) the description names, in id order; none by default.
    virtual std::vector<MediaAsset> getMediaAssets() const { return {}; }
    // The kinds of item the description holds that are read but not drawn ("trim paths"), once
    // each; none by default.
    virtual std::vector<std::string> getUndrawnItems() const { return {}; }
    // The top level of the editable-property tree (ZE2); empty for other formats.
    virtual std::vector<std::shared_ptr<TemplateEditableMember>> getEditablePropertys() = 0;
    // A reader of the same kind and prefix that reads the same description.
    virtual std::unique_ptr<ConfigUtils> clone() const = 0;
    // The asset JSON of the first asset, in key order, whose ui key is uiKey; empty when none or
    // when the format keeps no asset JSON.
    virtual std::string getAssetJsonForUIKey(const std::string& uiKey) const;
    // "interpolate_key": false asks for the template's keyframes to hold (true by default).
    virtual bool interpolateKey() const { return true; }

    // The reader's unique prefix, such as "12&".
    const std::string& prefix() const { return mPrefix; }

protected:
    // A reader copied from another keeps that reader's prefix.
    void setPrefix(const std::string& prefix) { mPrefix = prefix; }

    std::string mPrefix;
};

}  // namespace Tolvane::Core
