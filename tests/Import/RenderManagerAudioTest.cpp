// The audio of a built tree: one track per distinct range in which a video with sound is shown,
// the Config's audio tracks, and the shared asset step's ZE1 entry point.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioTrack.h"
#include "Audio/AudioTrackManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using Tolvane::Audio::AudioTrack;
using Tolvane::Audio::AudioTrackInfo;
using TolvaneTest::TemplateFolder;

namespace {

// A 4 s template whose layers show the video "clip" for the given "r" ranges ([start, in,
// duration] seconds).
std::string templateShowing(const std::vector<std::string>& ranges) {
    std::string layers;
    int id = 1;
    for (const std::string& range : ranges) {
        // The comma goes in front of a layer once another stands before it, since JSON allows none
        // after the last.
        if (!layers.empty()) layers += ",";
        // Layer ids count up from 1, and the layers name the same asset. Two ranges thus give
        // layers 1 and 2 over one shared source, which is the case the track count is about.
        layers += R"({"l": 0, "f": 1, "a": )" + std::to_string(id++) + R"(, "s": "clip", "r": )" +
                  range + "}";
    }
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 120,
        "size": [64, 48],
        "assets": [{"key": "clip", "type": 1, "name": "clip.mp4", "size": [64, 48]}],
        "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 120, "size": [64, 48],
                   "layers": [)" +
           layers + "]}]}";
}

// The context points at the Config, so it is declared second and destroyed first. Returning the
// struct by value is fine for that pointer, because moving a unique_ptr leaves the Config at its
// address.
struct Built {
    std::unique_ptr<Config> config;
    std::unique_ptr<RenderContext> context;
};

// Makes no checks of its own; a template that failed to load shows when the caller asks the
// context for valid().
Built build(const TemplateFolder& folder) {
    Built built;
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    built.config = std::make_unique<Config>(folder.folder(), opened.type, std::move(opened.reader));
    built.context = std::make_unique<RenderContext>(built.config.get(), false, 0u, -1);
    return built;
}

// Call it before build, since the template names the movie as its asset. The audio flag decides
// whether the movie gets a sound stream.
void writeClip(const TemplateFolder& folder, bool audio) {
    MediaTest::MovieOptions options;
    options.audio = audio;
    options.frames = 60;
    // The text file is written first so that the assets folder exists when the movie, given as a
    // bare path, is created in it.
    folder.write("assets/readme.txt", "clip.mp4 is written here");
    MediaTest::writeTestMovie(folder.path("assets/clip.mp4"), options);
}

}  // namespace

TEST(RenderManagerAudio, VideoSoundGivesOneTrackPerDistinctRange) {
    struct Case {
        const char* name;
        std::vector<std::string> ranges;
        bool audio;
        float volume;
        size_t tracks;
    };
    // Two layers with equal ranges share one track, while a different range adds a second. With
    // volume 0 or a movie without sound no track is made, however many layers show it.
    const Case cases[] = {
        {"two equal ranges", {"[0, 0, 2]", "[0, 0, 2]"}, true, 1.0f, 1},
        {"two different ranges", {"[0, 0, 2]", "[1, 2, 1.5]"}, true, 1.0f, 2},
        {"volume 0", {"[0, 0, 2]", "[0, 0, 2]"}, true, 0.0f, 0},
        {"no audio stream", {"[0, 0, 2]"}, false, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateFolder folder;
        writeClip(folder, c.audio);
        folder.write("ze.json", templateShowing(c.ranges));
        Built built = build(folder);
        ASSERT_TRUE(built.context->valid());
        AVSource* clip = built.context->source("clip");
        ASSERT_NE(clip, nullptr);
        // The info is a copy, so the new volume counts once it is set back on the source, and that
        // has to happen before the tracks are collected.
        ZeReplaceableAssetInfo info = clip->sourceExtraAttribute();
        info.volume = c.volume;
        clip->setSourceExtraAttribute(info);

        // The list starts with one entry to show that the call appends and does not clear. That is
        // why the size is tracks + 1 and the loop below begins at 1.
        std::vector<std::string> ids{"kept"};
        built.context->addAudiosOfVideo(ids);
        ASSERT_EQ(ids.size(), c.tracks + 1);
        EXPECT_EQ(ids.front(), "kept");
        auto manager = built.context->audioManager();
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->allTracks().size(), c.tracks);
        for (size_t i = 1; i < ids.size(); ++i) {
            AudioTrack* track = manager->getTrackInfo(ids[i]);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(track->path, clip->mainFile());
        }
    }
}

TEST(RenderManagerAudio, RangeTimesBecomeTrackTimes) {
    TemplateFolder folder;
    writeClip(folder, true);
    // Start 1 s, in point 1.5 s, 2 s long: sounds from 1.5 to 3.5 s, the file's 0.5 s at 1.5 s.
    folder.write("ze.json", templateShowing({"[1, 1.5, 2]"}));
    Built built = build(folder);
    std::vector<std::string> ids;
    built.context->addAudiosOfVideo(ids);
    ASSERT_EQ(ids.size(), 1u);
    AudioTrack* track = built.context->audioManager()->getTrackInfo(ids[0]);
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(track->inPoint, 1.5f, 1e-4);
    EXPECT_NEAR(track->outPoint, 3.5f, 1e-4);
    // startTime is where second 0 of the file falls on the timeline. It lies before inPoint here,
    // so 1.5 - 1.0 = 0.5 s of the file is skipped.
    EXPECT_NEAR(track->startTime, 1.0f, 1e-4);
}

TEST(RenderManagerAudio, NothingWithoutAnAudioManager) {
    TemplateFolder folder;
    writeClip(folder, true);
    folder.write("ze.json", templateShowing({"[0, 0, 2]"}));
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), ReaderOptions());
    Config config(folder.folder(), opened.type, std::move(opened.reader));
    // Sound is switched off before the context is built, so the tree comes up without a manager.
    // Both calls below must cope with that and leave the list empty.
    config.getSettings()->enableAudio(false);
    RenderContext context(&config, false, 0u, -1);
    std::vector<std::string> ids;
    context.addAudiosOfVideo(ids);
    context.pushAudioTrackToAudioManager();
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(context.audioManager());
}

TEST(RenderManagerAudio, ConfigTracksTakeTheirStartAndDuration) {
    TemplateFolder folder;
    writeClip(folder, true);
    folder.write("ze.json", templateShowing({"[0, 0, 2]"}));
    Built built = build(folder);
    struct Case {
        float start;
        float duration;
        float in;
        float out;
    };
    // The first case ends at 2 + 5 = 7 s. In the second the duration is 0, and the out value of 0
    // tells the loop below to leave the track's end unchecked.
    const Case cases[] = {{2.0f, 5.0f, 2.0f, 7.0f}, {1.0f, 0.0f, 1.0f, 0.0f}};
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        AudioTrackInfo info;
        info.path = folder.path("assets/clip.mp4");
        info.startTime = c.start;
        info.duration = c.duration;
        info.gain = 0.5f;
        // The returned id is the one under which the manager later holds the track, so ids and
        // cases share their index.
        ids.push_back(built.config->addAudioTrack(info));
    }
    AudioTrackInfo missing;
    missing.path = folder.path("assets/none.mp3");
    built.config->addAudioTrack(missing);

    // addAudiosOfVideo is not called in this test, so the sound of the template's own clip adds
    // nothing to the count of 2.
    built.context->pushAudioTrackToAudioManager();
    auto manager = built.context->audioManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->allTracks().size(), 2u);  // the missing file is skipped
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        AudioTrack* track = manager->getTrackInfo(ids[i]);
        ASSERT_NE(track, nullptr);
        EXPECT_FLOAT_EQ(track->inPoint, cases[i].in);
        EXPECT_FLOAT_EQ(track->startTime, cases[i].start);
        EXPECT_FLOAT_EQ(track->gain, 0.5f);
        if (cases[i].out > 0) {
            EXPECT_FLOAT_EQ(track->outPoint, cases[i].out);
        }
    }
}
