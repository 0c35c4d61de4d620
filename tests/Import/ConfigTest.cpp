/*
 * Checks Config, the object that stands between a template folder and the rest of the program,
 * mostly by way of TemplateOpener. Each test writes a small description into a temporary folder,
 * opens it and reads the result back; others build a blank canvas or pass the description as text.
 * Values set by the application are then laid over those of the template, and copies are checked
 * for what they carry along. Names taken from a description come back with the prefix of their
 * config, so expectations are built from prefix() and not from fixed strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Audio/AudioTrackInfo.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "support/TemplateFolder.h"

namespace {

using namespace Tolvane::Core;
using TolvaneTest::TemplateFolder;

// 50 frames at 25 fps in 200 x 100, while kZE1 has 60 frames at 30 fps in 10 x 20: the differing
// numbers show which description was read.
const char* kZE2 = R"({"type": 1, "fps": 25, "main": "main", "interpolate_key": false,
    "comps": [{"name": "main", "duration": 50, "size": [200, 100], "bg": "#FF0000FF",
               "layers": [{"s": "img", "r": [0, 0, 2]}]}],
    "assets": [{"key": "img", "type": 1, "ui_key": "pic", "ui": {"type": 1}}]})";
const char* kZE1 =
    R"({"type": 1, "fps": 30, "main": "m", "comps": [{"name": "m", "duration": 60, "size": [10, 20]}]})";
// Type 2 makes the template dynamic. Its asset of type 3 refers to a source by name, and the
// segment's layer refers to that asset by key.
const char* kDynamic =
    R"({"type": 2, "fps": 30, "segments": [{"name": "seg", "duration": 10, "layers": [{"s": "k"}]}],
    "sources": [{"name": "src"}], "assets": [{"key": "k", "type": 3, "name": "src"}]})";

TEST(Config, ReadsTheFirstDescriptionOfTheFolder) {
    TemplateFolder folder;
    folder.write("config.json", kZE1);
    folder.write("ze.json", kZE2);
    // Both descriptions lie in the folder and ze.json is preferred to config.json. The folder is
    // given without a slash, and folderPath() adds one.
    Config config = TemplateOpener::OpenConfig(folder.folder());  // no trailing slash
    EXPECT_EQ(config.folderPath(), folder.folder() + "/");
    EXPECT_EQ(config.configType(), ConfigTypeZE2);
    EXPECT_TRUE(config.isValid());
    EXPECT_EQ(config.mainCompWidth(), 200);
    EXPECT_EQ(config.frameRate(), 25.0);
    EXPECT_EQ(config.duration(), 50u);
    // "interpolate_key": false in the description turns into holdKeyframes() true, so the sense is
    // reversed.
    EXPECT_TRUE(config.holdKeyframes());
    EXPECT_EQ(config.mainCompName(), config.prefix() + "main");  // names are prefixed
    ASSERT_EQ(config.replaceableAssets().size(), 1u);
    EXPECT_EQ(config.replaceableAssets()[0].key, config.prefix() + "img");
    // Position 1 means that "key" comes directly after the opening brace. The key in the returned
    // JSON is already prefixed, so it matches replaceableAssets().
    EXPECT_EQ(config.getAssetJsonForUIKey("pic").find("\"key\":\"" + config.prefix() + "img\""),
              1u);
    EXPECT_EQ(config.getAssetJsonForUIKey(""), "");

    Config withSlash = TemplateOpener::OpenConfig(folder.folder() + "/");
    EXPECT_EQ(withSlash.folderPath(), config.folderPath());
    EXPECT_EQ(withSlash.duration(), config.duration());
}

TEST(Config, PackedDescriptionsReadLikePlainOnes) {
    for (bool aes : {false, true}) {
        SCOPED_TRACE(aes ? "version-2 pack" : "version-1 pack");
        TemplateFolder folder;
        folder.write("config.json", kZE1);
        ASSERT_TRUE(folder.pack("config.json", aes));
        // Makes sure the file really was packed; otherwise the checks below would pass on plain
        // text and prove nothing about unpacking.
        EXPECT_NE(FileCodec::getFileCodecVersion(folder.path("config.json")),
                  FileCodecVersion::Plain);
        Config config = TemplateOpener::OpenConfig(folder.folder());
        EXPECT_EQ(config.configType(), ConfigTypeZE1);
        EXPECT_TRUE(config.isValid());
        EXPECT_EQ(config.duration(), 60u);
        EXPECT_EQ(config.mainCompHeight(), 20);
    }
}

TEST(Config, MissingOrBrokenDescriptionsGiveTheBlankReader) {
    TemplateFolder empty;
    Config none = TemplateOpener::OpenConfig(empty.folder());
    EXPECT_EQ(none.configType(), ConfigTypeNone);
    EXPECT_FALSE(none.isValid());
    // Even with no description found there is a reader object behind the config, so callers get a
    // blank template type and not a null pointer.
    ASSERT_TRUE(none.configUtils());
    EXPECT_EQ(none.templateType(), TemplateTypeBlank);

    TemplateFolder broken;
    // The JSON breaks off after "main", so the format is recognised by the file name but the text
    // does not parse.
    broken.write("ze.json", R"({"type": 1, "main": )");
    broken.write("music.wav", "");
    Config bad = TemplateOpener::OpenConfig(broken.folder());
    EXPECT_EQ(bad.configType(), ConfigTypeZE2);  // the format that was found stays
    EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(bad.musicFile(), broken.path("music.wav"));  // the music is still probed

    Config copy(bad);
    EXPECT_FALSE(copy.isValid());  // a blank reader stands in: it is not of the kind named
}

TEST(Config, BlankCanvas) {
    // Width, height, frame rate, length in frames, name and template type; no folder is involved,
    // so folderPath() and assetFile() are empty.
    Config canvas(320, 180, 30.0, 90, "video", TemplateTypeBlank);
    EXPECT_EQ(canvas.configType(), ConfigTypeZE1);
    EXPECT_TRUE(canvas.isValid());
    EXPECT_EQ(canvas.templateType(), TemplateTypeBlank);
    EXPECT_EQ(canvas.duration(), 90u);
    EXPECT_EQ(canvas.folderPath(), "");
    EXPECT_EQ(canvas.assetFile("a.png"), "");
    // The blank type alone does not make a canvas valid: with zero size, rate and length it is
    // refused.
    EXPECT_FALSE(Config(0, 0, 0.0, 0, "", TemplateTypeBlank).isValid());
}

TEST(Config, ApplicationSettingsOverrideTheTemplate) {
    TemplateFolder folder;
    folder.write("ze.json", kZE2);
    Config config = TemplateOpener::OpenConfig(folder.folder());
    // Alpha comes first in the colour text: FF is alpha, 00 red, 00 green and FF blue. Read with
    // alpha last it would be red, and b would be 0.
    EXPECT_EQ(config.backgroundColor().b, 1.0f);  // the template's "#FF0000FF"
    config.setBackgroundColor(ColorT<float>(1, 0, 0, -1));
    EXPECT_EQ(config.backgroundColor().b, 1.0f);  // alpha -1: not set
    config.setBackgroundColor(ColorT<float>(1, 0, 0, 1));
    EXPECT_EQ(config.backgroundColor().r, 1.0f);
    EXPECT_EQ(config.backgroundColor().b, 0.0f);

    config.setDuration(12);
    EXPECT_EQ(config.duration(), 12u);
    Config copy(config);
    EXPECT_EQ(copy.duration(), 50u);  // a copy has no length override
    EXPECT_EQ(copy.prefix(), config.prefix());

    // The ratio scales the output size only when it is asked for: 200 x 100 times 0.5 gives 100 x
    // 50.
    config.getSettings()->setResolutionRatio(0.5f);
    EXPECT_EQ(config.outputWidth(), 100);
    EXPECT_EQ(config.outputHeight(), 50);
}

TEST(Config, MusicSetters) {
    TemplateFolder folder;
    folder.write("ze.json", kZE2);
    folder.write("song.mp3", "");
    Config config = TemplateOpener::OpenConfig(folder.folder());
    // The folder holds song.mp3, yet nothing is picked up: an audio file of an arbitrary name is
    // not taken for the template's music, unlike music.wav above.
    EXPECT_EQ(config.musicFile(), "");
    // setMusicFile judges by the extension, whatever its case, and does not need the file to
    // exist. The .ogg name is refused and leaves the earlier value in place.
    config.setMusicFile("/x/SONG.MP3");
    EXPECT_EQ(config.musicFile(), "/x/SONG.MP3");
    config.setMusicFile("/x/song.ogg");
    EXPECT_EQ(config.musicFile(), "/x/SONG.MP3");
    // setMusicPath, by contrast, requires an existing file; a missing one changes nothing.
    config.setMusicPath("/does/not/exist.mp3");
    EXPECT_EQ(config.musicFile(), "/x/SONG.MP3");
    config.setMusicPath(folder.path("song.mp3"));
    EXPECT_EQ(config.musicFile(), folder.path("song.mp3"));
    // An empty name is not refused like a wrong extension: it clears the music.
    config.setMusicFile("");
    EXPECT_EQ(config.musicFile(), "");
}

TEST(Config, UserFiles) {
    TemplateFolder folder;
    folder.write("ze.json", kDynamic);
    Config dynamic = TemplateOpener::OpenConfig(folder.folder());
    // A dynamic template drops the empty path, leaving 2 of 3 entries, and takes over the adapt
    // flag. The normal template below keeps all 3 and ignores the flag.
    dynamic.setReplaceableFilePaths({"a.jpg", "", "b.jpg"}, true);
    EXPECT_EQ(dynamic.replaceableAssetInfos().size(), 2u);
    EXPECT_TRUE(dynamic.adaptVideo());
    EXPECT_TRUE(dynamic.setReplaceableConfig(
        R"([{"main_file": "c.mp4", "attr": {"matting": true, "clip_end": 2.5}}, {}])", false));
    EXPECT_TRUE(dynamic.setReplaceableConfig(R"([{"main_file": "d.jpg"}])", false));
    // Two paths from the first call, then c.mp4, then d.jpg: 2 + 1 + 1 = 4. The empty object has
    // no main file and adds nothing, so index 2 is c.mp4.
    ASSERT_EQ(dynamic.replaceableAssetInfos().size(), 4u);  // accumulated
    EXPECT_TRUE(dynamic.replaceableAssetInfos()[2].matting);
    EXPECT_EQ(dynamic.replaceableAssetInfos()[2].clipEnd, 2.5);
    // The flag follows the latest accepted call, while the file list grows.
    EXPECT_FALSE(dynamic.adaptVideo());
    EXPECT_FALSE(dynamic.setReplaceableConfig("", true));
    EXPECT_FALSE(dynamic.setReplaceableConfig("{}", true));
    // Neither an empty text nor an object in place of an array is stored; the text kept is that of
    // the last accepted call alone, not a merge of them.
    EXPECT_EQ(dynamic.replaceJson(), R"([{"main_file": "d.jpg"}])");

    TemplateFolder normalFolder;
    normalFolder.write("ze.json", kZE2);
    Config normal = TemplateOpener::OpenConfig(normalFolder.folder());
    normal.setReplaceableFilePaths({"a.jpg", "", "b.jpg"}, true);
    EXPECT_EQ(normal.replaceableAssetInfos().size(), 3u);
    EXPECT_FALSE(normal.adaptVideo());
    EXPECT_TRUE(normal.setReplaceableConfig(R"([{"main_file": "c.jpg"}])", false));
    EXPECT_EQ(normal.replaceableAssetInfos().size(), 3u);  // applied when the template loads

    // An empty key is ignored, and a second file for the same key replaces the first, so one entry
    // is left.
    normal.setFileForAsset("", "x");
    normal.setFileForAsset("k", "y");
    normal.setFileForAsset("k", "z");
    EXPECT_EQ(normal.assetFiles(), (std::map<std::string, std::string>{{"k", "z"}}));
    // Naming a file for an asset does not register a provider under that key.
    EXPECT_FALSE(normal.getProviderByKey("k"));

    ZeReplaceableAssetInfo info;
    EXPECT_EQ(info.path, "");
    EXPECT_EQ(info.loop, 0);
    EXPECT_EQ(info.volume, 1.0f);
    // -1 marks a clip bound as not set, since 0 is a usable time.
    EXPECT_EQ(info.clipStart, -1.0);
    EXPECT_EQ(info.clipEnd, -1.0);
    EXPECT_FALSE(info.matting);
}

TEST(Config, AudioTracksGetIds) {
    Config canvas(320, 180, 30.0, 90, "video", TemplateTypeBlank);
    Tolvane::Audio::AudioTrackInfo track;
    const std::string id = canvas.addAudioTrack(track);
    EXPECT_FALSE(id.empty());
    // The generated id is written back into the caller's track as well as returned. A track that
    // already has an id keeps it.
    EXPECT_EQ(track.id, id);
    EXPECT_EQ(canvas.audioTracks().size(), 1u);
    track.id = "mine";
    EXPECT_EQ(canvas.addAudioTrack(track), "mine");
}

TEST(Config, StickerAndCameraRecords) {
    TemplateFolder sticker;
    sticker.write(
        "ze.json",
        R"({"type": 128, "sticker": {"absolute": false, "anchor": 3, "position": [120.0, 80.0],
        "loop_num": 4, "loop": true, "loop_type": "2", "start_time": 5}})");
    Config stickerConfig = TemplateOpener::OpenConfig(sticker.folder());
    // The sticker record exists only because the description is of type 128; the camera record
    // stays null, and type 256 below gives a camera record.
    ASSERT_TRUE(stickerConfig.stickerData());
    EXPECT_FALSE(stickerConfig.stickerData()->absolute);
    EXPECT_EQ(stickerConfig.stickerData()->position.x, 120.0f);
    EXPECT_EQ(stickerConfig.stickerData()->loopNumTarget, 4);
    EXPECT_EQ(stickerConfig.stickerData()->loopType, 1);  // a string is ignored
    EXPECT_EQ(stickerConfig.stickerData()->startTime, 5);
    EXPECT_FALSE(stickerConfig.cameraTemplateData());

    // A position reads the same written with integers, fractions or both; another length, a
    // non-number or a number beyond a float leaves it at (0, 0).
    struct PositionCase {
        const char* json;
        float x;
        float y;
    };
    const PositionCase positions[] = {
        {"[120, 80]", 120.0f, 80.0f},  {"[120.0, 80.0]", 120.0f, 80.0f},
        {"[-7, 2.5]", -7.0f, 2.5f},    {"[1.2e2, 8e1]", 120.0f, 80.0f},
        {"[120, 80, 5]", 0.0f, 0.0f},  {"[120]", 0.0f, 0.0f},
        {"[120, \"80\"]", 0.0f, 0.0f}, {"[1e300, 80]", 0.0f, 0.0f},
    };
    for (const PositionCase& c : positions) {
        SCOPED_TRACE(c.json);
        TemplateFolder folder;
        folder.write("ze.json",
                     std::string(R"({"type": 128, "sticker": {"position": )") + c.json + "}}");
        // A refused position leaves the rest of the record alone: stickerData() is there in every
        // case, including those that end at (0, 0).
        const Config config = TemplateOpener::OpenConfig(folder.folder());
        ASSERT_TRUE(config.stickerData());
        EXPECT_EQ(config.stickerData()->position.x, c.x);
        EXPECT_EQ(config.stickerData()->position.y, c.y);
    }

    TemplateFolder camera;
    camera.write("ze.json",
                 R"({"type": 256, "camera": {"camera_Key": "cam", "interval": 7, "filling": 1}})");
    Config cameraConfig = TemplateOpener::OpenConfig(camera.folder());
    ASSERT_TRUE(cameraConfig.cameraTemplateData());
    // The camera key is a name inside the template, so it gets the prefix just as composition and
    // asset names do.
    EXPECT_EQ(cameraConfig.cameraTemplateData()->cameraKey, cameraConfig.prefix() + "cam");
    EXPECT_EQ(cameraConfig.cameraTemplateData()->interval, 7);
    EXPECT_EQ(cameraConfig.cameraTemplateData()->loopType, 1);
    Config copy(cameraConfig);
    ASSERT_TRUE(copy.cameraTemplateData());
    // The copy owns a record of its own, so the two configs do not share one through the pointer.
    EXPECT_NE(copy.cameraTemplateData(), cameraConfig.cameraTemplateData());
}

TEST(Config, TemplateFileNamesStayInsideTheFolder) {
    TemplateFolder folder;
    folder.write("ze.json", kZE2);
    folder.write("datas/animation.json", "[1]");
    TemplateFolder outside;
    // This file exists, as does ze.json one level above the asset folder, so the empty answers
    // below come from the rule on names and not from a failed lookup.
    outside.write("secret.json", "secret");
    Config config = TemplateOpener::OpenConfig(folder.folder());
    // a.png was never written: assetFile() only builds the path under assets/ and does not check
    // for the file. loadDataFile() does open its file under datas/, so a missing one gives null.
    EXPECT_EQ(config.assetFile("a.png"), folder.path("assets/a.png"));
    EXPECT_EQ(config.assetFile("../ze.json"), "");
    EXPECT_EQ(config.assetFile(outside.path("secret.json")), "");  // an absolute name
    auto data = config.loadDataFile("animation.json");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(), "[1]");
    EXPECT_FALSE(config.loadDataFile("../ze.json"));
    EXPECT_FALSE(config.loadDataFile("missing.json"));
    EXPECT_EQ(config.dataFile("../../etc/passwd"), "");
}

TEST(Config, TextConstructorBuildsTheReaderOfTheGivenFormat) {
    TemplateFolder folder;
    // The folder holds no description; the text and its format come from the caller, so nothing is
    // detected from file names.
    Config config = TemplateOpener::ConfigFromText(kDynamic, folder.folder(), ConfigTypeZE2);
    EXPECT_TRUE(config.isValid());
    // The template type is a set of bits, so the dynamic bit is masked out before comparing.
    EXPECT_EQ(config.templateType() & TemplateTypeDynamic, TemplateTypeDynamic);
    // The text itself is good, but the folder does not exist, which is enough to make the config
    // invalid. The requested format is still reported.
    Config missing = TemplateOpener::ConfigFromText(kZE1, folder.path("nowhere"), ConfigTypeZE1);
    EXPECT_FALSE(missing.isValid());
    EXPECT_EQ(missing.configType(), ConfigTypeZE1);
}

}  // namespace
