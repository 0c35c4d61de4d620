/*
 * Ties a template's reader to the choices the application makes before rendering. Construction
 * installs a reader first, because the later steps and nearly all getters go through it; then the
 * music file and the camera or sticker timing are taken from the folder and the description text.
 * Setters store overrides beside the reader, and getters such as duration and backgroundColor
 * prefer an override to the reader's value. File names from the template pass through one
 * resolver, whose log is shared by the copies. Failures show up as a blank reader, an empty path,
 * a null pointer or false.
 */
#include "Render/Import/Model/Config.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileLog.h"
#include "Render/Common/TemplateFileTable.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/BlankConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Guarantees the trailing slash that lets assetFolder append a subfolder name directly: "/t/a"
// becomes "/t/a/", while "/t/a/" stays as it is. The canvas constructor does not come through
// here, which is why its folder path remains empty.
std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    return folder;
}

// The lower-cased text after the last "." (the whole text when there is none).
std::string extensionOf(const std::string& path) {
    size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes outside ASCII, as in UTF-8 names.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Compares the lower-cased ending only and never opens the file: "Song.MP3" yields "mp3" and
// passes, "song.ogg" does not.
bool isMusicExtension(const std::string& path) {
    const std::string extension = extensionOf(path);
    return extension == "mp3" || extension == "aac" || extension == "wav";
}

}  // namespace

// The indexes are tied to the order of kDescriptions: 0 for ZE2, 1 for ZE1, 2 for Bodymovin.
// Reordering that table means changing this switch too.
const char* Config::DescriptionOf(ConfigType type) {
    switch (type) {
        case ConfigTypeZE2:
            return TemplateFileTable::kDescriptions[0];
        case ConfigTypeZE1:
            return TemplateFileTable::kDescriptions[1];
        case ConfigTypeBodymovin:
            return TemplateFileTable::kDescriptions[2];
        case ConfigTypeNone:
            break;
    }
    return nullptr;
}

// The reader arrives already built and its ownership moves in here. The folder and the log are
// initialised before the body runs, since resolver() needs both.
Config::Config(const std::string& folder, ConfigType type, std::unique_ptr<ConfigUtils> reader)
    : mConfigType(type),
      mFolderPath(withSlash(folder)),
      mFileLog(std::make_shared<TemplateFileLog>()),
      mConfigUtils(std::move(reader)) {
    // On this path a reader that was passed in is replaced by the blank one, and neither music nor
    // timing data is looked up. The type and folder path keep the values they were given.
    if (type == ConfigTypeNone || !FileManager::exist(folder)) {
        ZELogError("Template invalid");
        installBlankReader();
        return;
    }
    // The returned path is not needed here; the call is made so that the description is entered in
    // the file log. ConfigTypeNone was turned away above, so its null name does not get here.
    resolver().resolve(DescriptionOf(type));
    // Holding keyframes is the inverse of the reader's interpolation flag. Without a reader the
    // member keeps its default, false.
    if (mConfigUtils)
        mHoldKeyframes = !mConfigUtils->interpolateKey();
    else
        installBlankReader();
    // Has to come last: it asks the reader for the template type and the description text, so a
    // reader must be in place by now.
    resolveOtherProperty();
}

// A canvas has no folder to search, so no music or timing data is loaded. The log is still created
// because fileLog() dereferences it without a check.
Config::Config(int width, int height, double fps, unsigned long frameCount,
               const std::string& mainCompName, TemplateType type)
    : mConfigType(ConfigTypeZE1),
      mFileLog(std::make_shared<TemplateFileLog>()),
      mConfigUtils(
          std::make_unique<BlankConfigUtils>(width, height, fps, frameCount, mainCompName, type)) {}

// The file log is shared, so paths resolved through the copy show up in the original's log as
// well. Objects held by unique pointer are duplicated, which lets either side change its settings
// without affecting the other. Members not listed start from their defaults; besides those the
// header names, these are the data file refusal and the provider source ids.
Config::Config(const Config& other)
    : mConfigType(other.mConfigType),
      mCustomBackgroundColor(other.mCustomBackgroundColor),
      mMusicFile(other.mMusicFile),
      mMusicLoop(other.mMusicLoop),
      mHoldKeyframes(other.mHoldKeyframes),
      mMusicVolume(other.mMusicVolume),
      mMusicFadeoutDuration(other.mMusicFadeoutDuration),
      mFolderPath(other.mFolderPath),
      mFileLog(other.mFileLog),
      mReplaceableAssetInfos(other.mReplaceableAssetInfos),
      mReplaceJson(other.mReplaceJson),
      mAdaptVideo(other.mAdaptVideo),
      mAudioTracks(other.mAudioTracks) {
    if (other.mStickerData) mStickerData = std::make_unique<StickerData>(*other.mStickerData);
    if (other.mSettings) mSettings = std::make_unique<RenderOptions>(*other.mSettings);
    if (other.mCameraTemplateData)
        mCameraTemplateData = std::make_unique<CameraTemplateData>(*other.mCameraTemplateData);
    mConfigUtils = other.mConfigUtils->clone();  // the original always has a reader
}

Config::~Config() = default;

// Zero size, rate and length make isValid false, while the getters still have an object to call
// and return neutral values.
void Config::installBlankReader() {
    mConfigUtils =
        std::make_unique<BlankConfigUtils>(0, 0, 0.0, 0UL, std::string(), TemplateTypeBlank);
}

void Config::resolveOtherProperty() {
    mMusicFile.clear();
    // The order of kMusic is the priority: the first name that exists in the folder wins and the
    // rest are not tried.
    for (const char* name : TemplateFileTable::kMusic) {
        // Through the resolver like every template file: a link leading out of the folder is
        // refused and counts as no music.
        const std::string path = resolver().resolve(name);
        if (!path.empty() && FileManager::exist(path)) {
            mMusicFile = path;
            break;
        }
    }
    // The type is tested as bit flags. Camera comes first, so a type carrying both flags gets
    // camera data and its sticker data stays null.
    const TemplateType type = templateType();
    if (type & TemplateTypeCamera)
        loadCameraTemplateData();
    else if (type & TemplateTypeSticker)
        loadStickerData();
}

// Leaves the pointer null when the text is not a JSON object or has no "camera" object. An empty
// "camera" object still creates the data, with the defaults of the struct, such as loopType 1 and
// filling 2.
void Config::loadCameraTemplateData() {
    JsonDocument doc;
    if (!JsonReader::ParseObject(configContent(), doc)) return;
    const JsonValue* camera = JsonReader::GetObject(doc, "camera");
    if (!camera) return;
    mCameraTemplateData = std::make_unique<CameraTemplateData>();
    CameraTemplateData& data = *mCameraTemplateData;
    for (const auto& member : camera->GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "loop_type")
            JsonReader::ToInt32(value, data.loopType);
        else if (key == "start_time")
            JsonReader::ToInt32(value, data.startTime);
        else if (key == "end_time")
            JsonReader::ToInt32(value, data.endTime);
        else if (key == "loop_num")
            JsonReader::ToInt32(value, data.loopNum);
        else if (key == "loop")
            JsonReader::ToBool(value, data.loop);
        else if (key == "interval")
            JsonReader::ToInt32(value, data.interval);
        else if (key == "filling")
            JsonReader::ToInt32(value, data.filling);
        else if (key == "camera_Key") {
            // Read into a local first, so that the prefix is added only to a key that was really a
            // string; otherwise cameraKey stays empty instead of holding a bare prefix.
            std::string cameraKey;
            if (JsonReader::ToString(value, cameraKey)) data.cameraKey = prefix() + cameraKey;
        }
    }
}

// Works like the camera loader: null means the description has no usable "sticker" object, and
// unknown member names are ignored.
void Config::loadStickerData() {
    JsonDocument doc;
    if (!JsonReader::ParseObject(configContent(), doc)) return;
    const JsonValue* sticker = JsonReader::GetObject(doc, "sticker");
    if (!sticker) return;
    mStickerData = std::make_unique<StickerData>();
    StickerData& data = *mStickerData;
    for (const auto& member : sticker->GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "absolute") {
            JsonReader::ToBool(value, data.absolute);
        } else if (key == "anchor") {
            JsonReader::ToInt32(value, data.anchor);
        } else if (key == "position") {
            // Two numbers, written with a fraction or without (any other length leaves it).
            float x = 0.0f;
            float y = 0.0f;
            // The size is tested before the elements are indexed, and the position is assigned
            // only after both numbers convert, so one bad coordinate cannot leave a half-updated
            // position.
            if (value.IsArray() && value.Size() == 2 && JsonReader::ToFloat(value[0], x) &&
                JsonReader::ToFloat(value[1], y)) {
                data.position = Vec2T<float>(x, y);
            }
        } else if (key == "start_time") {
            JsonReader::ToInt32(value, data.startTime);
        } else if (key == "end_time") {
            JsonReader::ToInt32(value, data.endTime);
        } else if (key == "loop_num") {
            // The target count follows the loop count only when the number was read, which keeps
            // the two equal after loading.
            if (JsonReader::ToInt32(value, data.loopNum)) data.loopNumTarget = data.loopNum;
        } else if (key == "loop") {
            JsonReader::ToBool(value, data.loop);
        } else if (key == "interval") {
            JsonReader::ToInt32(value, data.interval);
        } else if (key == "loop_type") {
            JsonReader::ToInt32(value, data.loopType);
        }
    }
}

// These forwards dereference the reader without a check, relying on every constructor to install
// one; isValid alone tests the pointer. Nothing is cached here, so each call asks the reader
// again.
TemplateType Config::templateType() const { return mConfigUtils->getTemplateType(); }
bool Config::isValid() const { return mConfigUtils && mConfigUtils->isValid(); }
std::string Config::prefix() const { return mConfigUtils->prefix(); }
std::string Config::version() const { return mConfigUtils->getVersion(); }
std::string Config::uiVersion() const { return mConfigUtils->getUIVersion(); }
std::string Config::description() const { return mConfigUtils->getDescription(); }
std::string Config::uuid() const { return mConfigUtils->getUUid(); }
std::string Config::mainCompName() const { return mConfigUtils->getMainCompName(); }
std::vector<TemplateAsset> Config::replaceableAssets() const {
    return mConfigUtils->getReplaceableAsset();
}
std::string Config::configContent() const { return mConfigUtils->configContent(); }
int Config::moduleType() const { return mConfigUtils->getModuleType(); }
int Config::attrSettings() const { return mConfigUtils->attrSettings(); }
int Config::mainCompWidth() const { return mConfigUtils->getWidth(); }
int Config::mainCompHeight() const { return mConfigUtils->getHeight(); }
double Config::frameRate() const { return mConfigUtils->getFps(); }

// The stored colour starts with -1 in all channels, meaning unset. Zero counts as set, so (0, 0,
// 0, 0) overrides the template, whereas one negative channel, as in (1, 1, 1, -1), brings the
// template's colour back.
ColorT<float> Config::backgroundColor() const {
    const ColorT<float>& c = mCustomBackgroundColor;
    if (c.r >= 0 && c.g >= 0 && c.b >= 0 && c.a >= 0) return c;
    return mConfigUtils->getBackgroundColor();
}

// Only -1 means that no override was set; an override of 0 frames is returned as 0.
unsigned long Config::duration() const {
    if (mCustomDuration != -1) return static_cast<unsigned long>(mCustomDuration);
    return mConfigUtils->getFrameCount();
}

// The object is created once and not replaced afterwards, so the returned pointer stays good for
// the life of this Config, which owns it. The output size getters are non-const because they may
// trigger this creation.
RenderOptions* Config::getSettings() {
    if (!mSettings) mSettings = std::make_unique<RenderOptions>();
    return mSettings.get();
}

int Config::outputWidth() { return getSettings()->convertByResolutionRatio(mainCompWidth()); }
int Config::outputHeight() { return getSettings()->convertByResolutionRatio(mainCompHeight()); }

// A path with another extension is ignored and the previous music stays, so only an empty path
// removes it.
void Config::setMusicFile(const std::string& path) {
    if (path.empty())
        mMusicFile.clear();
    else if (isMusicExtension(path))
        mMusicFile = path;
}

void Config::setMusicPath(const std::string& path) {
    if (path.empty())
        mMusicFile.clear();
    else if (isMusicExtension(path) && FileManager::exist(path))
        mMusicFile = path;
}

std::string Config::addAudioTrack(Audio::AudioTrackInfo& info) {
    // The id is filled in before the copy is stored, so the caller's info, the stored track and
    // the return value agree.
    if (info.id.empty()) info.id = Unique::GenerateID();
    mAudioTracks.push_back(info);
    return info.id;
}

// Replaces the earlier list. Given "a", "", "b", a dynamic template keeps two entries, a and b,
// while other types keep three, so that entry n still belongs to path n.
void Config::setReplaceableFilePaths(const std::vector<std::string>& paths, bool adaptVideo) {
    const bool dynamic = (templateType() & TemplateTypeDynamic) != 0;
    mReplaceableAssetInfos.clear();
    for (const std::string& path : paths) {
        if (dynamic && path.empty()) continue;
        ZeReplaceableAssetInfo info;
        info.path = path;
        mReplaceableAssetInfos.push_back(std::move(info));
    }
    if (dynamic) mAdaptVideo = adaptVideo;
}

bool Config::setReplaceableConfig(const std::string& replaceJson, bool adaptVideo) {
    if (replaceJson.empty()) return false;
    JsonDocument doc;
    if (!JsonReader::ParseArray(replaceJson, doc)) {
        ZELogError("ReplaceJson parse error!");
        return false;
    }
    // The element count is checked before anything is stored, so an oversized array is refused
    // with the earlier description and files intact.
    const std::string tooMany = WorkLimits::recordsProblem(doc.Size());
    if (!tooMany.empty()) {
        ZELogError("Replacement description refused: %s", tooMany.c_str());
        return false;
    }
    // All refusals lie above this line; from here on the state changes. The file list is not
    // cleared, so a second successful call on a dynamic template adds its files after those
    // already present.
    mReplaceJson = replaceJson;
    const bool dynamic = (templateType() & TemplateTypeDynamic) != 0;
    for (const auto& element : doc.GetArray()) {
        ZeReplaceableAssetInfo info;
        if (const JsonValue* volume = JsonReader::AtPointer(element, "/volume"))
            JsonReader::ToFloat(*volume, info.volume);
        if (const JsonValue* loop = JsonReader::AtPointer(element, "/loop"))
            JsonReader::ToInt32(*loop, info.loop);
        // Read after the top-level values so that it takes precedence: with "volume" 0.5 on the
        // element and 0.8 inside "attr", the file gets 0.8.
        const JsonValue* attr = JsonReader::AtPointer(element, "/attr");
        if (attr && attr->IsObject() && attr->MemberCount() > 0) {
            for (const auto& member : attr->GetObject()) {
                const std::string key = JsonReader::Name(member);
                // The clip times go through this local and are assigned only when the conversion
                // succeeds, so a clip time that is not a number leaves the field as it was.
                float clip = 0.0f;
                if (key == "volume")
                    JsonReader::ToFloat(member.value, info.volume);
                else if (key == "loop")
                    JsonReader::ToInt32(member.value, info.loop);
                else if (key == "clip_start" && JsonReader::ToFloat(member.value, clip))
                    info.clipStart = clip;
                else if (key == "clip_end" && JsonReader::ToFloat(member.value, clip))
                    info.clipEnd = clip;
                else if (key == "matting")
                    JsonReader::ToBool(member.value, info.matting);
            }
        }
        // Normal templates apply the stored text when they load; dynamic ones take its files.
        if (!dynamic) continue;
        // An element without a usable path is dropped, so positions in the file list can differ
        // from those in the array: if the first of three elements has no "main_file", the second
        // becomes file 0.
        const JsonValue* file = JsonReader::AtPointer(element, "/main_file");
        if (!file || !JsonReader::ToString(*file, info.path) || info.path.empty()) continue;
        mReplaceableAssetInfos.push_back(std::move(info));
    }
    if (dynamic) mAdaptVideo = adaptVideo;
    return true;
}

bool Config::setReplaceableConfig(
    const std::string& replaceJson,
    const std::map<std::string, std::shared_ptr<BaseVideoSourceProvider>>& providers,
    bool adaptVideo) {
    // The description goes first, so a refused one leaves the stored providers in place. The
    // two-argument form does not touch them even when it succeeds.
    if (!setReplaceableConfig(replaceJson, adaptVideo)) return false;
    mCustomProviders = providers;
    return true;
}

void Config::setFileForAsset(const std::string& key, const std::string& path) {
    // A repeated key overwrites its earlier path. An empty path is stored like any other and does
    // not remove the entry.
    if (!key.empty()) mAssetFiles[key] = path;
}

// Returns shared ownership, so a provider obtained here outlives a later clearCustomProviders. An
// unknown key gives null and adds no entry to the map.
std::shared_ptr<BaseVideoSourceProvider> Config::getProviderByKey(const std::string& key) const {
    auto found = mCustomProviders.find(key);
    return found == mCustomProviders.end() ? nullptr : found->second;
}

std::string Config::getAssetJsonForUIKey(const std::string& uiKey) const {
    return uiKey.empty() ? std::string() : mConfigUtils->getAssetJsonForUIKey(uiKey);
}

// A new resolver is made for each call, but all are handed the same log, so their records end up
// together.
TemplatePathResolver Config::resolver() const {
    return TemplatePathResolver(mFolderPath, mFileLog);
}

std::string Config::assetFile(const std::string& name) const {
    return resolver().resolve(name, TemplateFileTable::kAssetFolder);
}

std::string Config::dataFile(const std::string& name) const {
    return resolver().resolve(name, TemplateFileTable::kDataFolder);
}

// Callers have two failures to tell apart: null when there is no regular file to read, and a codec
// with an empty buffer when decoding failed. The codec version is taken from the file itself
// before the codec is built.
std::unique_ptr<FileCodec> Config::loadDataFile(const std::string& name) const {
    const std::string path = dataFile(name);
    if (path.empty() || !FileManager::isFile(path)) return nullptr;
    auto codec = std::make_unique<FileCodec>(FileCodec::getFileCodecVersion(path));
    // A failed decode leaves the buffer empty.
    if (!codec->decodePack(path) && codec->tooLarge())
        refuseDataFile(name, WorkLimits::templateFileProblem());
    return codec;
}

// Only the first refusal is stored and logged; later ones return at once. The text is the resolved
// path, a space and the problem, so the problem has to read on from a file name. The member is
// mutable so that const loads can record it.
void Config::refuseDataFile(const std::string& name, const std::string& problem) const {
    if (!mDataFileRefusal.empty()) return;
    mDataFileRefusal = dataFile(name) + " " + problem;
    ZELogError("Template refused: %s", mDataFileRefusal.c_str());
}

}  // namespace Tolvane::Core
