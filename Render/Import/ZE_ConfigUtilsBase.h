// What the ZE1 and ZE2 readers share: the metadata at the root of a description (kind, uuid,
// module type, length, size, rate, background, versions, description, settings) read by one
// piece of code, and the reader interface's answers about it.
//
// Which root keys a reader takes depends on its format and kind: a normal ZE1 template has its
// size and background on the main composition, a dynamic one its length from the distribution of
// the user files; the readers say which parts of the header they read.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/Model/ConfigUtils.h"

namespace Tolvane::Core {

class ZE_ConfigUtilsBase : public ConfigUtils {
public:
    double getDuration() override;
    bool isValid() const override { return mValid; }
    std::string configContent() override { return mContent; }
    double getFps() const override { return mFps; }
    unsigned long getFrameCount() const override { return mFrameCount; }
    int getWidth() const override { return mWidth; }
    int getHeight() const override { return mHeight; }
    ColorT<float> getBackgroundColor() const override { return mBackgroundColor; }
    TemplateType getTemplateType() const override {
        return static_cast<TemplateType>(mTemplateType);
    }
    int getModuleType() const override { return mModuleType; }
    int attrSettings() const override { return mAttrSettings; }
    std::string getVersion() const override { return mVersion; }
    std::string getUIVersion() const override { return mUiVersion; }
    std::string getDescription() const override { return mDescription; }
    std::string getUUid() const override { return mUuid; }
    std::string getMainCompName() const override { return mMainCompName; }
    std::string getMinCoreVersion() const override { return mMinCoreVersion; }

    // "size": an array whose first two elements are integers that fit 32 bits (more elements
    // are ignored); false, leaving both, otherwise.
    static bool ReadSize(const JsonValue& value, int32_t& width, int32_t& height);
    // "fps": an integer is taken unchanged, a floating value at single precision (29.97 becomes
    // 29.969999313354492); anything else leaves fps.
    static void ReadFps(const JsonValue& value, double& fps);
    // A frame count from a description; a negative length means none.
    static unsigned long FrameCountOf(int64_t frames);

protected:
    // Parts of the header beyond those every reader takes.
    enum HeaderPart : int {
        kHeaderLength = 1,    // "duration": the length in frames
        kHeaderFrame = 2,     // "size" and "bg"
        kHeaderMainName = 4,  // "main": the main composition's name
    };

    ZE_ConfigUtilsBase();
    ZE_ConfigUtilsBase(const ZE_ConfigUtilsBase& other);
    ~ZE_ConfigUtilsBase() override;

    // Reads the root's header: "type" (bit 0x200 dropped), "uuid", "mod_type", "description",
    // "fps", "version", "minimal_core_version", "ui_version" and "settings"."attr", plus the parts
    // normalParts or dynamicParts name, as "type" says. Members of the wrong type are skipped.
    void loadHeader(const JsonValue& root, int normalParts, int dynamicParts);

    bool mValid = true;
    std::string mContent;
    double mFps = 0.0;
    unsigned long mFrameCount = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    ColorT<float> mBackgroundColor{1, 1, 1, 1};
    int32_t mTemplateType = TemplateTypeNormal;
    int32_t mModuleType = 0;
    int32_t mAttrSettings = 0;
    std::string mUuid;
    std::string mDescription;
    std::string mVersion;
    std::string mMinCoreVersion;
    std::string mUiVersion;
    std::string mMainCompName;
};

}  // namespace Tolvane::Core
