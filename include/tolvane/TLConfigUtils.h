// Lets an application read a template's description and ask about it (length, rate, size, kind,
// versions, replaceable assets and the times they are seen, editable properties) without building
// a render tree and without a GL context.
//
// The path initialisers read one description file as UTF-8 text and recognise its format from
// the JSON itself; a packed file counts as unrecognised text there. The folder initialisers take
// a template folder as the engine loads it: they find ze.json, config.json or data.json, unpack
// it when it is packed, check that it is UTF-8 and read it as the format its name says. Both go
// through the engine's one opening step, and tell which file they read, its format and whether
// it was packed.
//
// When nothing could be read the object still exists: isValid is false and every query answers
// 0, false, empty or null. The object is immutable after construction and has no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvane/TLTemplateAsset.h"
#include "tolvane/TLTemplateAssetTimeRange.h"

namespace Tolvane::Core {
class ConfigUtils;
class TemplateEditableMember;
struct OpenedTemplate;
}  // namespace Tolvane::Core

// A picture or clip the description names: the id its layers use, its file as the description
// gives it (empty for an embedded one), the size given, and whether its data are embedded in the
// description (Bodymovin "data:" images).
struct TLMediaAsset {
    std::string id;
    std::string file;
    int64_t width = 0;
    int64_t height = 0;
    bool embedded = false;
};

class TLConfigUtils {
public:
    // fileCount: the number of user files a dynamic template is to be laid out for.
    TLConfigUtils(const std::string& path, int64_t fileCount);
    // The user files are those the replacement description lists; one that cannot be read gives
    // the reader without user files.
    TLConfigUtils(const std::string& path, const std::string& replaceJson, bool adaptVideo);
    ~TLConfigUtils();
    TLConfigUtils(const TLConfigUtils&) = delete;
    TLConfigUtils& operator=(const TLConfigUtils&) = delete;

    // A template folder, plain or packed.
    static std::unique_ptr<TLConfigUtils> createWithFolder(const std::string& folder,
                                                           int64_t fileCount);
    static std::unique_ptr<TLConfigUtils> createWithFolder(const std::string& folder,
                                                           const std::string& replaceJson,
                                                           bool adaptVideo);

    // The description file read (empty when a folder holds none or a file could not be read).
    const std::string& getDescriptionPath() const { return mPath; }
    // "ZE2", "ZE1" or "Bodymovin": the format of the description found; empty when none was.
    std::string getFormatName() const;
    // True when the description file is stored in one of the pack forms.
    bool isPacked() const { return mPacked; }
    // Why nothing was read when the description was refused for a bound of the engine, starting
    // with its path ("/t/ze.json is larger than 256 MiB", "/t/ze.json is nested deeper than 512
    // levels"); empty otherwise.
    const std::string& getProblem() const { return mProblem; }

    float getDuration() const;
    bool isValid() const;
    float getFps() const;
    int64_t getFrameCount() const;
    int64_t getWidth() const;
    int64_t getHeight() const;
    // TemplateType bits: 1 normal, 2 dynamic, 4 filter, 8 blank, 0x80 sticker, 0x100 camera.
    unsigned int getTemplateType() const;
    std::string getVersion() const;
    std::string getUIVersion() const;
    std::string getDescription() const;
    std::string getUUid() const;
    std::string getMinCoreVersion() const;
    std::vector<std::shared_ptr<TLTemplateAsset>> getReplaceableAsset() const;
    // Null when no asset carries the key.
    std::shared_ptr<TLTemplateAsset> getAssetByUIKey(const std::string& uiKey) const;
    // For a dynamic template, the assets that go with the user file of that index.
    std::vector<std::shared_ptr<TLTemplateAsset>> getRelatedAssetForFile(int index) const;
    std::vector<std::shared_ptr<TLTemplateAssetTimeRange>> getReplaceableAssetTimeRange() const;
    // Every medium the description names (ZE2 and ZE1 media rows, Bodymovin image assets), in
    // id order.
    std::vector<TLMediaAsset> getMediaAssets() const;
    // The kinds of item the description holds that the engine reads but does not draw (a
    // Bodymovin file's "trim paths", "merge paths", "repeaters", "rounded corners"), once each.
    std::vector<std::string> getUndrawnItems() const;
    // The top level of the editable-property tree (ZE2 templates); places no member takes are
    // empty pointers.
    std::vector<std::shared_ptr<Tolvane::Core::TemplateEditableMember>> getEditableProperties()
        const;

private:
    explicit TLConfigUtils(Tolvane::Core::OpenedTemplate&& opened);

    std::unique_ptr<Tolvane::Core::ConfigUtils> mUtils;
    int32_t mFormat = 0;  // a Tolvane::Core::ConfigType
    std::string mPath;
    bool mPacked = false;
    std::string mProblem;
};
