// The template handle: creation and inspection, settings, commit, binding and the audio items
// turned into tracks of the bound tree.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioTrack.h"
#include "Audio/AudioTrackManager.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"
#include "tolvane/TLAudioItem.h"
#include "tolvane/TLTemplate.h"

using Tolvane::Audio::AudioTrack;
using Tolvane::Core::RenderContext;
using TolvaneTest::TemplateFolder;

namespace {

// A normal ZE2 template of the given length in seconds at 30 frames per second; with video, a
// layer shows assets/sound.mp4 (a clip with sound) for its first two seconds.
std::string solidTemplate(int seconds, bool video = false) {
    // The length is counted in frames: 10 seconds give "300". The same text goes into the
    // template's duration and its one composition's, so the two agree.
    const std::string frames = std::to_string(seconds * 30);
    // Both optional fragments begin with a comma because they are appended after an existing list
    // element. Without video they are empty strings and the JSON stays well formed.
    const std::string videoAsset =
        video ? R"(, {"key": "clip", "type": 1, "name": "sound.mp4", "size": [64, 48]})" : "";
    // Refers to the asset by its key "clip", so this fragment and the asset one have to appear
    // together, which is why both hang on the same flag. The range ending at 2 is what gives the
    // kept video sound its out point of 2 s further down.
    const std::string videoLayer =
        video ? R"(, {"l": 0, "f": 1, "a": 2, "s": "clip", "r": [0, 0, 2]})" : "";
    return R"({"config_v": 3, "type": 1, "version": "3.4.1", "main": "main", "fps": 30,
        "duration": )" +
           frames + R"(, "size": [64, 48], "bg": "#FF102030",
        "assets": [{"key": "bg", "type": 4, "name": "#FF3366CC", "size": [64, 48],
                    "ui_key": "look", "ui": {"type": 1}})" +
           videoAsset + R"(],
        "comps": [{"name": "main", "id": 1, "fps": 30, "duration": )" +
           frames + R"(, "size": [64, 48],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "bg", "r": [0, 0, 100]})" +
           videoLayer + "]}]}";
}

// A delegate that records what the handle asks of it and gives answers the test can change at any
// time. Calls are counted even when the answer is false, so a refusal by the delegate can be told
// from a commit that never reached it.
class Consumer : public TLTemplateDelegate {
public:
    bool commit() override {
        ++commits;
        return answer;
    }
    std::string getLoopAudioPath() override { return loop; }
    void updateContentScale() override { ++scaleChanges; }

    bool answer = true;
    int commits = 0;
    int scaleChanges = 0;
    std::string loop;
};

// A handle on a template folder bound to a render context built on its description.
struct Bound {
    // The description and the clip are written before the handle is created on the folder. The
    // consumer is kept as a member because the handle holds its delegate weakly: a local pointer
    // would be gone by the end of the constructor.
    explicit Bound(int seconds, bool video = false) {
        folder.write("ze.json", solidTemplate(seconds, video));
        MediaTest::MovieOptions options;
        options.frames = 60;
        folder.write("assets/readme.txt", "sound.mp4: a clip with sound");
        MediaTest::writeTestMovie(folder.path("assets/sound.mp4"), options);
        handle = TLTemplate::create(folder.folder(), TLTemplate::kTypeRender);
        consumer = std::make_shared<Consumer>();
        handle->setDelegate(consumer);
    }
    // The handle was given a raw pointer to the context, so it has to let go of it before the
    // context is destroyed. This also runs for handles that were never bound or were refused a
    // context.
    ~Bound() {
        handle->clearRenderContext();
        context.reset();
    }
    // The context is built on the handle's own description, so settings made on the handle
    // beforehand are already in it. Meant to be called once per Bound: a second call would destroy
    // the context the handle still points to. Tests that bind again pass the existing context to
    // setRenderContext instead.
    void bind() {
        context = std::make_unique<RenderContext>(handle->getConfigObject(), false, 0u, -1);
        handle->setRenderContext(context.get());
    }
    // Needs a bound handle, since an unbound one has no audio manager to ask.
    AudioTrack* track(const std::string& id) { return handle->getAuidoManager()->getTrackInfo(id); }
    std::string sound() const { return folder.path("assets/sound.mp4"); }

    // Declared first and so destroyed last: the files outlast the handle and the context that were
    // built on them.
    TemplateFolder folder;
    std::shared_ptr<TLTemplate> handle;
    std::shared_ptr<Consumer> consumer;
    std::unique_ptr<RenderContext> context;
};

}  // namespace

TEST(TLTemplate, TemplateFolderIsInspected) {
    TemplateFolder folder;
    folder.write("ze.json", solidTemplate(10));
    auto handle = TLTemplate::create(folder.folder(), TLTemplate::kTypeRender);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->isVaild());
    EXPECT_EQ(handle->version(), "3.4.1");
    // Minus one means the template is older than the engine: 3.4.1 against 3.5.0.
    EXPECT_EQ(handle->compareWithCurrentVersion(), -1);
    EXPECT_EQ(handle->type(), TLTemplate::kTypeRender);
    EXPECT_EQ(handle->source(), TLTemplate::kSourceTemplate);
    EXPECT_EQ(handle->mainCompWidth(), 64);
    EXPECT_EQ(handle->mainCompHeight(), 48);
    EXPECT_FLOAT_EQ(handle->frameRate(), 30.0f);
    EXPECT_EQ(handle->videoDuration(), 300);
    EXPECT_EQ(handle->realDuration(), 300);
    ASSERT_EQ(handle->backgroundColor().components.size(), 4u);
    // The colour text "#FF102030" has alpha first, while the components start with red: 0x10 / 255
    // is about 0.063.
    EXPECT_NEAR(handle->backgroundColor().components[0], 0x10 / 255.0f, 1e-6);
    EXPECT_EQ(handle->getConfig(), "");
    EXPECT_EQ(TLTemplate::getCoreVersion(), "3.5.0.release");
    const auto asset = handle->getAssetDataForUIKey("look");
    ASSERT_TRUE(asset);
    // The template text has a space after the colon and the expected text has none, so the asset
    // comes back written out anew and not as a slice of the file.
    EXPECT_NE(asset->find("\"ui_key\":\"look\""), std::string::npos) << *asset;
    EXPECT_FALSE(handle->getAssetDataForUIKey("nothing"));
}

// Creation returns a handle even when there is no description to read, so callers have to ask
// isVaild() and can't rely on a null pointer.
TEST(TLTemplate, EmptyFolderGivesAnInvalidHandleThatDoesNotCommit) {
    TemplateFolder folder;
    auto handle = TLTemplate::create(folder.folder(), TLTemplate::kTypePlayer);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(handle->isVaild());
    auto consumer = std::make_shared<Consumer>();
    handle->setDelegate(consumer);
    EXPECT_FALSE(handle->commit());
    // The consumer would have answered true. A count of zero shows that the handle refused by
    // itself, before asking it.
    EXPECT_EQ(consumer->commits, 0);
}

TEST(TLTemplate, CommitGoesToTheDelegate) {
    TemplateFolder folder;
    folder.write("ze.json", solidTemplate(2));
    auto handle = TLTemplate::create(folder.folder(), TLTemplate::kTypeRender);
    EXPECT_FALSE(handle->commit());  // no delegate
    auto consumer = std::make_shared<Consumer>();
    handle->setDelegate(consumer);
    EXPECT_TRUE(handle->commit());
    consumer->answer = false;
    EXPECT_FALSE(handle->commit());
    // One accepted and one refused commit; the attempt made before a delegate was set isn't among
    // them.
    EXPECT_EQ(consumer->commits, 2);
    consumer.reset();  // held weakly
    EXPECT_FALSE(handle->commit());
}

TEST(TLTemplate, CanvasAndVideoHandles) {
    // Fractional sizes are cut, not rounded: 720.9 becomes 720, where rounding would give 721.
    auto canvas = TLTemplate::createWithSize(720.9, 1280.2, 25, nullptr);
    EXPECT_TRUE(canvas->isVaild());
    EXPECT_EQ(canvas->source(), TLTemplate::kSourceCanvas);
    EXPECT_EQ(canvas->type(), TLTemplate::kTypePlayer);
    EXPECT_EQ(canvas->mainCompWidth(), 720);
    EXPECT_EQ(canvas->mainCompHeight(), 1280);
    EXPECT_FLOAT_EQ(canvas->frameRate(), 25.0f);
    EXPECT_EQ(canvas->videoDuration(), 1000000);
    EXPECT_EQ(canvas->version(), "3.5.0.release");

    TemplateFolder folder;
    MediaTest::MovieOptions portrait;
    portrait.rotation = 90;
    MediaTest::writeTestMovie(folder.path("portrait.mp4"), portrait);
    auto video = TLTemplate::createWithVideo(folder.path("portrait.mp4"), TLTemplate::kTypeRender);
    EXPECT_TRUE(video->isVaild());
    EXPECT_EQ(video->source(), TLTemplate::kSourceVideo);
    EXPECT_EQ(video->videoPath(), folder.path("portrait.mp4"));
    // Stored 64 x 48 and turned a quarter: shown 48 x 64.
    EXPECT_EQ(video->mainCompWidth(), MediaTest::kHeight);
    EXPECT_EQ(video->mainCompHeight(), MediaTest::kWidth);
    EXPECT_FLOAT_EQ(video->frameRate(), 30.0f);
    EXPECT_EQ(video->videoDuration(), MediaTest::kFrames);
}

TEST(TLTemplate, SettingsReachTheDescription) {
    Bound t(10);
    TLTemplate& handle = *t.handle;
    handle.setNeedSourcePrepare(true);
    // With no size chosen, switching preparation on leaves the cache at 300 x 1048576 = 314572800.
    // A size set explicitly survives switching it on again, as the 1000 below shows.
    EXPECT_EQ(handle.cacheSize(), 300LL * 1048576);
    EXPECT_TRUE(handle.getConfigObject()->getSettings()->sourceCacheEnabled());
    handle.setPrepareCacheSize(1000);
    handle.setNeedSourcePrepare(true);
    EXPECT_EQ(handle.cacheSize(), 1000);

    // The first ratio is taken; 2.5 and 0 leave it at 2, so the output is 64 x 2 = 128 wide. The
    // consumer is told after each call, even when the ratio was not taken, which makes three
    // notices.
    for (float ratio : {2.0f, 2.5f, 0.0f}) handle.setResolutionRatioFree(ratio);
    EXPECT_FLOAT_EQ(handle.getConfigObject()->getSettings()->resolutionRatio(), 2.0f);
    EXPECT_EQ(handle.getOutputWidth(), 128);
    EXPECT_EQ(t.consumer->scaleChanges, 3);
    // This setter takes a percentage: 50 is a ratio of 0.5 and a width of 64 x 0.5 = 32. It also
    // sends the fourth notice counted at the end of the test.
    handle.setResolutionRatio(50);
    EXPECT_EQ(handle.getOutputWidth(), 32);

    // A grey of two components is kept but not passed on.
    handle.setBackgroundColor(TLColor{{0.5f, 1.0f}});
    EXPECT_EQ(handle.backgroundColor().components.size(), 2u);
    EXPECT_NEAR(handle.getConfigObject()->backgroundColor().r, 0x10 / 255.0f, 1e-6);
    handle.setBackgroundColor(TLColor{{0.0f, 1.0f, 0.0f, 1.0f}});
    EXPECT_FLOAT_EQ(handle.getConfigObject()->backgroundColor().g, 1.0f);
    // The return value doesn't say whether the path was recorded: it is false here, yet the
    // description holds the new file for "bg".
    EXPECT_FALSE(handle.setFile("/tmp/x.png", "bg"));
    EXPECT_EQ(handle.getConfigObject()->assetFiles().at("bg"), "/tmp/x.png");

    // Once bound the ratio is frozen and the consumer is not told.
    t.bind();
    handle.setResolutionRatioFree(1.0f);
    EXPECT_FLOAT_EQ(handle.getConfigObject()->getSettings()->resolutionRatio(), 0.5f);
    EXPECT_EQ(t.consumer->scaleChanges, 4);
}

TEST(TLTemplate, AudioItemValidity) {
    TemplateFolder folder;
    // One byte that is no real sound is enough for the valid cases, so validity covers the file's
    // presence and the numbers, not whether the file can be decoded.
    const std::string file = folder.write("a.wav", "x");
    struct Case {
        const char* name;
        std::string path;
        float in, duration, start, end;
        bool valid;
    };
    // The numbers are in point, duration, start and end. An end of 0 means open, which is why a
    // start of 3 is valid with end 0 but not with end 2.
    const Case cases[] = {
        {"plain", file, 0, 0, 0, 0, true},
        {"start after a positive end", file, 0, 0, 3, 2, false},
        {"start with an open end", file, 0, 0, 3, 0, true},
        {"negative in point", file, -1, 0, 0, 0, false},
        {"negative duration", file, 0, -1, 0, 0, false},
        {"negative end", file, 0, 0, 0, -1, false},
        {"no path", "", 0, 0, 0, 0, false},
        {"missing file", folder.path("none.wav"), 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        TLAudioItem item(c.path);
        item.setInPoint(c.in);
        item.setDuration(c.duration);
        item.setStartTime(c.start);
        item.setEndTime(c.end);
        EXPECT_EQ(item.isVaild(), c.valid) << c.name;
    }
    TLAudioItem fresh(file);
    EXPECT_FLOAT_EQ(fresh.volume(), 1.0f);
    EXPECT_FALSE(fresh.isLoop());
    EXPECT_TRUE(fresh.audioIds().empty());
}

TEST(TLTemplate, AudioItemsBecomeTracks) {
    // What one track should hold: in and out are template times, and start is the template time at
    // which second 0 of the sound would play. It is the in point less the clip's start, so it
    // turns negative when the clip starts later in the file than the item does in the template.
    struct Piece {
        float in, out, start;
    };
    struct Case {
        const char* name;
        int seconds;
        float in, duration, start, end;
        bool loop;
        std::vector<Piece> pieces;
    };
    // In the looped clip, seconds 2 to 4 of the sound fill template time 1 to 1 + 5 = 6. Each pass
    // lasts 2 s, giving 1..3, 3..5 and a last one cut to 5..6, with offsets 1 - 2 = -1, 3 - 2 = 1
    // and 5 - 2 = 3. Without looping the first pass stands alone, although the duration allows
    // more. A duration of 0 runs to the template's end.
    const Case cases[] = {
        {"open item in 10 s", 10, 2, 0, 0, 0, false, {{2, 10, 2}}},
        {"open item in 20 s", 20, 5, 0, 1, 0, false, {{5, 20, 4}}},
        {"looped clip", 10, 1, 5, 2, 4, true, {{1, 3, -1}, {3, 5, 1}, {5, 6, 3}}},
        {"clip once", 10, 1, 5, 2, 4, false, {{1, 3, -1}}},
        {"looped 2..5 from 1 for 10",
         20,
         1,
         10,
         2,
         5,
         true,
         {{1, 4, -1}, {4, 7, 2}, {7, 10, 5}, {10, 11, 8}}},
        {"clip shorter than 0.01 s", 10, 1, 5, 2, 2.005f, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new handle per case, so no tracks are left over from the case before. It is bound
        // before the item is added because an unbound handle makes no tracks.
        Bound t(c.seconds);
        t.bind();
        auto item = TLAudioItem::create(t.sound());
        item->setInPoint(c.in);
        item->setDuration(c.duration);
        item->setStartTime(c.start);
        item->setEndTime(c.end);
        item->setIsLoop(c.loop);
        item->setVolume(0.25f);
        t.handle->addAudioTrack(item);
        // Has to stop the test on a mismatch, since the loop below indexes the ids by the number
        // of expected pieces.
        ASSERT_EQ(item->audioIds().size(), c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            AudioTrack* track = t.track(item->audioIds()[i]);
            ASSERT_NE(track, nullptr);
            EXPECT_NEAR(track->inPoint, c.pieces[i].in, 1e-4) << i;
            EXPECT_NEAR(track->outPoint, c.pieces[i].out, 1e-4) << i;
            EXPECT_NEAR(track->startTime, c.pieces[i].start, 1e-4) << i;
            EXPECT_EQ(track->loop, c.loop);
            EXPECT_FLOAT_EQ(track->gain, 0.25f);
        }
    }
}

TEST(TLTemplate, AudioItemsAddedOnceRemovedAndRebuiltOnBinding) {
    Bound t(10);
    auto item = TLAudioItem::create(t.sound());
    t.handle->addAudioTrack(item);  // unbound: only stored
    t.handle->addAudioTrack(item);
    EXPECT_EQ(t.handle->audioTrackArray().size(), 1u);
    EXPECT_TRUE(item->audioIds().empty());
    EXPECT_FALSE(t.handle->getAuidoManager());

    // Set before binding, because binding is when the handle asks the consumer for the path and
    // makes the loop track, which spans the whole 10 s template.
    t.consumer->loop = t.sound();
    t.bind();
    auto manager = t.handle->getAuidoManager();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->allTracks().size(), 2u);  // loop music and the item
    ASSERT_FALSE(t.handle->loopAudioId().empty());
    AudioTrack* loop = t.track(t.handle->loopAudioId());
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop);
    EXPECT_NEAR(loop->outPoint, 10.0f, 1e-4);
    ASSERT_EQ(item->audioIds().size(), 1u);

    // Binding again rebuilds everything once.
    t.handle->setRenderContext(t.context.get());
    EXPECT_EQ(manager->allTracks().size(), 2u);

    // A copy, taken before the deletion so that the item's list can be compared with its earlier
    // content. The tracks behind these ids are gone afterwards; the one left in the manager is the
    // loop music.
    const std::vector<std::string> ids = item->audioIds();
    t.handle->deleteAudioTrack(item);
    EXPECT_TRUE(t.handle->audioTrackArray().empty());
    EXPECT_EQ(item->audioIds(), ids);  // the list itself stays
    EXPECT_EQ(manager->allTracks().size(), 1u);

    // An invalid item is stored but gets no tracks.
    auto bad = TLAudioItem::create(t.folder.path("none.wav"));
    t.handle->addAudioTrack(bad);
    EXPECT_TRUE(bad->audioIds().empty());
    EXPECT_EQ(manager->allTracks().size(), 1u);
}

TEST(TLTemplate, NullContextIsRefused) {
    Bound t(2);
    // The handle stays unbound, with neither a context nor an audio manager.
    t.handle->setRenderContext(nullptr);
    EXPECT_EQ(t.handle->getRenderContext(), nullptr);
    EXPECT_FALSE(t.handle->getAuidoManager());
}

TEST(TLTemplate, TextPainterFallsBackToAnEnginePaintedFile) {
    class Painter : public TLTemplateDrawDelegate {
    public:
        // Declines any description containing "skip" by returning no path, which lets one painter
        // exercise both the painted and the fallback route.
        std::optional<std::string> drawReplaceTextWithJson(const std::string& json) override {
            seen = json;
            if (json.find("skip") != std::string::npos) return std::nullopt;
            return std::string("/painted.png");
        }
        std::string seen;
    };
    Bound t(2);
    // Made before any draw delegate exists, yet the same painter uses the delegate set later: it
    // looks the delegate up at each call instead of capturing it here.
    TLTemplate::TextPainter paint = t.handle->makeTextPainter();
    auto fallback = paint(R"({"text":"a"})");
    EXPECT_FALSE(fallback.second);
    // The last ".png" sits four characters before the end, so the path ends with it. The flag
    // beside the path is true when the delegate painted the file and false for the engine's own.
    EXPECT_EQ(fallback.first.rfind(".png"), fallback.first.size() - 4);
    EXPECT_NE(fallback.first.find("tlze_tmp"), std::string::npos) << fallback.first;

    auto painter = std::make_shared<Painter>();
    t.handle->setDrawDelegate(painter);
    auto painted = paint(R"({"text":"b"})");
    EXPECT_EQ(painted, std::make_pair(std::string("/painted.png"), true));
    EXPECT_EQ(painter->seen, R"({"text":"b"})");
    EXPECT_FALSE(paint(R"({"text":"skip"})").second);
}

TEST(TLTemplate, VideoSoundIsKeptOnceAndTakenOut) {
    Bound t(4, true);
    t.bind();
    auto manager = t.handle->getAuidoManager();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->allTracks().empty());  // not kept by default

    t.handle->setIsKeepAssetVoice(true);
    // Repeating the setting must not add the sound a second time.
    t.handle->setIsKeepAssetVoice(true);
    ASSERT_EQ(t.handle->contextAudioIds().size(), 1u);
    EXPECT_EQ(manager->allTracks().size(), 1u);
    AudioTrack* track = t.track(t.handle->contextAudioIds()[0]);
    ASSERT_NE(track, nullptr);
    // The out point follows the layer's range of 2 s, not the template's 4 s.
    EXPECT_NEAR(track->outPoint, 2.0f, 1e-4);

    t.handle->setIsKeepAssetVoice(false);
    EXPECT_TRUE(t.handle->contextAudioIds().empty());
    EXPECT_TRUE(manager->allTracks().empty());
    t.handle->setIsKeepAssetVoice(true);
    EXPECT_EQ(manager->allTracks().size(), 1u);

    // Binding again rebuilds the video sound once, with the ids of the new tracks only.
    t.handle->setRenderContext(t.context.get());
    EXPECT_EQ(manager->allTracks().size(), 1u);
    ASSERT_EQ(t.handle->contextAudioIds().size(), 1u);
    EXPECT_NE(t.track(t.handle->contextAudioIds()[0]), nullptr);

    // Switched off while unbound, then bound again: switching on adds the sound.
    t.handle->clearRenderContext();
    // With the handle unbound, this can only change the stored setting. The next binding has to
    // honour it and add no video sound.
    t.handle->setIsKeepAssetVoice(false);
    t.handle->setRenderContext(t.context.get());
    EXPECT_TRUE(manager->allTracks().empty());
    t.handle->setIsKeepAssetVoice(true);
    EXPECT_EQ(manager->allTracks().size(), 1u);
}

namespace {

// A stand-in segmentation: the person is the left half of the picture.
bool LeftHalfIsThePerson(unsigned char* pixels, int width, int height, int, int pixelFormat, int) {
    // Accepts a single pixel format and reports failure for others, leaving the pixels untouched.
    if (pixelFormat != 1) return false;
    for (int y = 0; y < height; ++y) {
        // Writes the alpha byte of each pixel and leaves the colours alone. For a width of 4,
        // columns 0 and 1 get 255 and columns 2 and 3 get 0. Rows are taken as packed, 4 x width
        // bytes each.
        for (int x = 0; x < width; ++x) pixels[(y * width + x) * 4 + 3] = x < width / 2 ? 255 : 0;
    }
    return true;
}

}  // namespace

TEST(TLTemplate, MeetingImageKeepsThePersonThroughTheInstalledSegmentation) {
    TLImage image;
    image.width = 4;
    image.height = 1;
    // The alpha of 99 is neither of the values the segmentation writes, so a pixel it missed would
    // show in the comparison.
    image.rgba = {10, 20, 30, 99, 40, 50, 60, 99, 70, 80, 90, 99, 1, 2, 3, 99};
    Tolvane::Core::setPortraitMattingFunction(nullptr);
    EXPECT_FALSE(TLTemplate::meetingImage(image));

    Tolvane::Core::setPortraitMattingFunction(LeftHalfIsThePerson);
    const auto matted = TLTemplate::meetingImage(image);
    ASSERT_TRUE(matted);
    EXPECT_EQ(matted->width, 4);
    EXPECT_EQ(matted->height, 1);
    const std::vector<uint8_t> expected = {10, 20, 30, 255, 40, 50, 60, 255,
                                           70, 80, 90, 0,   1,  2,  3,  0};
    EXPECT_EQ(matted->rgba, expected);
    TLImage malformed = image;
    // Leaves 15 bytes where 4 x 1 pixels need 16. The segmentation is still installed, so the
    // refusal comes from the size of the data.
    malformed.rgba.pop_back();
    EXPECT_FALSE(TLTemplate::meetingImage(malformed));
    Tolvane::Core::setPortraitMattingFunction(nullptr);
}
