// One loaded template as the rest of the engine sees it.
//
// Built on a template folder with the reader of its description (the normal case; the readers
// are chosen and built by Render/Import's TemplateOpener, which finds the folder's description
// file and reads it through the pack codec) or blank, from a size, a rate, a length and a name (a
// canvas filled by program). It keeps the reader; beside it, it
// holds what the application sets before rendering: user files, the replacement description,
// custom frame providers, a file per asset key, background colour, length override, music,
// extra audio tracks, whether dynamic templates adapt their videos, and the render settings.
//
// A Config always has a reader: when nothing could be read a blank reader stands in and isValid
// is false. It is built on the caller's thread, handed to a render context, and lives as long as
// the tree built from it; it has no lock of its own. Nothing is thrown for bad input.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Audio/AudioTrackInfo.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Import/Model/CameraTemplateData.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/Model/RenderOptions.h"
#include "Render/Import/Model/StickerData.h"
#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

class FileCodec;

namespace Tolvane::Core {

class BaseVideoSourceProvider;
class TemplateFileLog;

class Config {
public:
    // A template folder whose description, of format type, the reader read. With no format, no
    // reader or a folder that does not exist the blank reader stands in ("Template invalid").
    Config(const std::string& folder, ConfigType type, std::unique_ptr<ConfigUtils> reader);
    // A blank canvas: a blank reader built from these values (configType ZE1).
    Config(int width, int height, double fps, unsigned long frameCount,
           const std::string& mainCompName, TemplateType type);
    // The copy used for camera templates: no length override, asset files or providers.
    Config(const Config& other);
    Config& operator=(const Config&) = delete;
    virtual ~Config();

    // Reader forwards.
    ConfigType configType() const { return mConfigType; }
    // The description file of a format ("ze.json"; TemplateOpener found the folder's by it);
    // null for none.
    static const char* DescriptionOf(ConfigType type);
    ConfigUtils* configUtils() const { return mConfigUtils.get(); }
    TemplateType templateType() const;
    bool isValid() const;
    std::string prefix() const;
    std::string version() const;
    std::string uiVersion() const;
    std::string description() const;
    std::string uuid() const;
    std::string mainCompName() const;
    std::vector<TemplateAsset> replaceableAssets() const;
    std::string configContent() const;
    int moduleType() const;
    int attrSettings() const;
    int mainCompWidth() const;
    int mainCompHeight() const;
    double frameRate() const;

    // The application's colour when none of its channels is negative, else the template's.
    ColorT<float> backgroundColor() const;
    void setBackgroundColor(const ColorT<float>& color) { mCustomBackgroundColor = color; }
    // The length set by the application, else the template's, in frames.
    unsigned long duration() const;
    void setDuration(unsigned long frames) { mCustomDuration = static_cast<int64_t>(frames); }
    // The main composition's size scaled by the render settings' resolution ratio.
    int outputWidth();
    int outputHeight();
    // The render options, created with their defaults on first use; the tree's RenderSettings
    // are built from a copy of them.
    RenderOptions* getSettings();

    const std::string& musicFile() const { return mMusicFile; }
    // Takes path when its extension is mp3, aac or wav (any case); an empty path clears.
    void setMusicFile(const std::string& path);
    // As setMusicFile, and the file must exist.
    void setMusicPath(const std::string& path);
    bool musicLoop() const { return mMusicLoop; }
    void setMusicLoop(bool loop) { mMusicLoop = loop; }
    float musicVolume() const { return mMusicVolume; }
    void setMusicVolume(float volume) { mMusicVolume = volume; }
    int musicFadeoutDuration() const { return mMusicFadeoutDuration; }
    void setMusicFadeoutDuration(int duration) { mMusicFadeoutDuration = duration; }

    std::vector<Audio::AudioTrackInfo>& audioTracks() { return mAudioTracks; }
    // Gives the track a fresh id when it has none (written back into info), keeps a copy and
    // returns the id.
    std::string addAudioTrack(Audio::AudioTrackInfo& info);

    // One user file per path (empty paths are skipped for dynamic templates).
    void setReplaceableFilePaths(const std::vector<std::string>& paths, bool adaptVideo);
    // Stores a replacement description (a JSON array) and, for dynamic templates, appends one
    // user file per element with a "main_file". False, changing nothing, for an empty text or
    // one that is not a JSON array.
    bool setReplaceableConfig(const std::string& replaceJson, bool adaptVideo);
    // As above; on success the providers replace the stored ones.
    bool setReplaceableConfig(
        const std::string& replaceJson,
        const std::map<std::string, std::shared_ptr<BaseVideoSourceProvider>>& providers,
        bool adaptVideo);
    void setAdaptVideo(bool adapt) { mAdaptVideo = adapt; }
    bool adaptVideo() const { return mAdaptVideo; }
    const std::string& replaceJson() const { return mReplaceJson; }
    const std::vector<ZeReplaceableAssetInfo>& replaceableAssetInfos() const {
        return mReplaceableAssetInfos;
    }
    bool holdKeyframes() const { return mHoldKeyframes; }

    void setFileForAsset(const std::string& key, const std::string& path);
    const std::map<std::string, std::string>& assetFiles() const { return mAssetFiles; }
    std::shared_ptr<BaseVideoSourceProvider> getProviderByKey(const std::string& key) const;
    // Lets go of the providers once a replacement pass has used them.
    // Only writes when there are some, so that trees of one description may run passes at once.
    void clearCustomProviders() {
        if (!mCustomProviders.empty()) mCustomProviders.clear();
    }
    // Ids of the sources the replacement code made for custom providers.
    std::set<std::string>& customProviderSourceIds() { return mCustomProviderSourceIds; }

    // The asset JSON of the ZE1 or ZE2 asset with that ui key; empty otherwise.
    std::string getAssetJsonForUIKey(const std::string& uiKey) const;

    // The template folder (ending in "/"; empty for a blank canvas) and paths in it. Names come
    // from the template, so they go through the template path resolver: a name that would leave
    // the folder gives an empty path.
    const std::string& folderPath() const { return mFolderPath; }
    // The resolver of the template's names: every path it gives out is recorded in fileLog().
    // Every reader and tree part that resolves a name of this template takes it from here.
    TemplatePathResolver resolver() const;
    // The files of the folder resolved for this template so far (the description from the
    // start); shared with the copies of this Config.
    const TemplateFileLog& fileLog() const { return *mFileLog; }
    std::string assetFolder() const { return mFolderPath + "assets/"; }
    std::string assetFile(const std::string& name) const;
    std::string dataFile(const std::string& name) const;
    // The data file read through the pack codec; null when it is not an existing regular file.
    // A file larger than a template file may be (WorkLimits::kMaxTemplateFileBytes) is refused
    // before it is read, with the codec left empty, and the refusal is kept (dataFileRefusal).
    std::unique_ptr<FileCodec> loadDataFile(const std::string& name) const;
    // Refuses the whole template for the data file of that name, past a bound of the engine
    // (problem follows its path, as JsonReader::Explain says it); the first refusal is kept and
    // logged.
    void refuseDataFile(const std::string& name, const std::string& problem) const;
    // "/t/datas/a.json is larger than 256 MiB" for the first data file refused for its size, or
    // whose document would pass a bound of the JSON reader, which refuses the whole template;
    // empty while none was.
    const std::string& dataFileRefusal() const { return mDataFileRefusal; }

    StickerData* stickerData() const { return mStickerData.get(); }
    CameraTemplateData* cameraTemplateData() const { return mCameraTemplateData.get(); }

private:
    void installBlankReader();
    void resolveOtherProperty();
    void loadCameraTemplateData();
    void loadStickerData();

    ConfigType mConfigType = ConfigTypeNone;
    ColorT<float> mCustomBackgroundColor{-1, -1, -1, -1};
    int64_t mCustomDuration = -1;
    std::string mMusicFile;
    bool mMusicLoop = true;
    bool mHoldKeyframes = false;
    float mMusicVolume = 1.0f;
    int mMusicFadeoutDuration = 0;
    std::string mFolderPath;
    std::shared_ptr<TemplateFileLog> mFileLog;
    mutable std::string mDataFileRefusal;
    std::vector<ZeReplaceableAssetInfo> mReplaceableAssetInfos;
    std::map<std::string, std::string> mAssetFiles;
    std::string mReplaceJson;
    bool mAdaptVideo = false;
    std::vector<Audio::AudioTrackInfo> mAudioTracks;
    std::unique_ptr<StickerData> mStickerData;
    std::unique_ptr<RenderOptions> mSettings;
    std::unique_ptr<CameraTemplateData> mCameraTemplateData;
    std::unique_ptr<ConfigUtils> mConfigUtils;
    std::map<std::string, std::shared_ptr<BaseVideoSourceProvider>> mCustomProviders;
    std::set<std::string> mCustomProviderSourceIds;
};

}  // namespace Tolvane::Core
