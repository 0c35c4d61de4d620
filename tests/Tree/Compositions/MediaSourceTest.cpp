// Media sources: still images and image sequences drawn for real, the media and image-sequence
// time mapping, source durations, unloading and the asset description.
#include <gtest/gtest.h>

#include "CompositionFixture.h"
#include "Render/GPU/Driver.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/CodecScratch.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Checks how images and video reach the picture, by drawing tiny compositions whose pixels tell
// which image was used and by asking sources for their media time or image index directly. Each
// test calls makeTree first for a composition of a given size, rate and frame count, then gets a
// source from the manager and in most cases shows it through a layer. Picture files go to scratch
// paths, and their solid colours identify them after drawing. For video, a provider that records
// the requested times takes the place of a decoder.
class MediaSourceTest : public CompositionTest {
protected:
    // An image sequence of n 2 x 2 files of distinct colours.
    std::vector<std::string> sequence(int n) {
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            files.push_back(WriteSolidPng(mScratch.path("frame" + std::to_string(i) + ".png"), 2, 2,
                                          colour(i)));
        }
        return files;
    }
    static Rgba8 colour(int i) {
        // Red rises and blue falls by 20 per image, so image 0 is (0, 100, 255) and image 3 is
        // (60, 100, 195). The index must not exceed 12: at 13 the product 260 no longer fits in
        // eight bits and wraps to 4.
        return Rgba8{static_cast<uint8_t>(20 * i), 100, static_cast<uint8_t>(255 - 20 * i), 255};
    }

    CodecScratch mScratch;
};

// A provider with a length that records the times it is asked for.
class RecordingProvider : public BaseVideoSourceProvider {
public:
    // The metadata is filled in by hand because there is no file to read it from. The source
    // derives its own length from the duration given here.
    RecordingProvider(double seconds, double fps) {
        mMetadata.hasVideo = true;
        mMetadata.width = 2;
        mMetadata.height = 2;
        mMetadata.duration = seconds;
        mMetadata.fps = fps;
        mMetadata.colorFormat = ColorFormatRGBA;
    }
    bool isValid() const override { return true; }
    std::string getFilePath() const override { return std::string(); }
    bool readNextFrame(RenderManager*) override { return false; }
    bool readFrame(RenderManager*, const TimeUnit& time) override {
        asked.push_back(time.seconds());
        return true;
    }
    bool updateTextureWithCurrentFrameData(RenderManager*,
                                           std::shared_ptr<GLTexture>& texture) override {
        // A texture is made just when the caller passes none, so a caller that keeps its pointer
        // goes on using the same one. The solid green shows that a drawn pixel came from this
        // provider.
        if (!texture) texture = MakeSolidTexture(2, 2, {0, 255, 0, 255});
        return true;
    }
    bool ownTexture() const override { return true; }
    uint8_t* getCurrentFrameData() override { return nullptr; }
    ColorFormat outputColorFormat() const override { return ColorFormatRGBA; }

    std::vector<double> asked;
};

}  // namespace

TEST_F(MediaSourceTest, StillImageIsDrawnUpright) {
    makeTree(2, 2, 10.0, 10);
    const Rgba8 red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, green = {0, 255, 0, 255},
                white = {255, 255, 255, 255};
    // The pixels are listed row by row from the top: red and green, then blue and white. With four
    // different corners, a vertical flip would swap red with blue and a mirrored picture red with
    // green.
    const std::string path = WritePng(mScratch.path("image.png"), 2, 2, {red, green, blue, white});
    RenderAVLayer* layer = mManager->addAVLayer(
        mManager->source(mManager->createAVFileSource(path, "img", 0, "", true)));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->boundSource()->fileType(), kAVFileTypeImage);
    // A still image counts as one frame long, yet the draw at 0.5 s, well past that frame, must
    // still show it.
    EXPECT_EQ(layer->boundSource()->sourceDuration().frame(), 1);
    const std::vector<Rgba8> out = drawAt(0.5);
    EXPECT_TRUE(PixelNear(at(out, 0, 0), red, 0));
    EXPECT_TRUE(PixelNear(at(out, 1, 0), green, 0));
    EXPECT_TRUE(PixelNear(at(out, 0, 1), blue, 0));
    EXPECT_TRUE(PixelNear(at(out, 1, 1), white, 0));
}

TEST_F(MediaSourceTest, ImageSequenceStepsFrameByFrame) {
    makeTree(2, 2, 10.0, 5);
    // The rate of 0.0 sets no rate of its own, so the sequence advances one image per composition
    // frame.
    const std::string id = mManager->createImageSequenceSource(sequence(3), "seq", 0.0, "");
    RenderAVLayer* layer = mManager->addAVLayer(mManager->source(id));
    ASSERT_NE(layer, nullptr);
    // Frames at the composition's 10 fps: images 0, 1, 2, then the last one held.
    const int expected[] = {0, 1, 2, 2, 2};
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(mManager->currentLocalTime().frame(), frame);
        EXPECT_TRUE(PixelNear(at(drawCurrent(), 1, 1), colour(expected[frame]), 0))
            << "frame " << frame;
        // The step is taken after the check, so the loop sees frames 0 to 4. From frame 4, the
        // last of five, it must report false and leave the clock there.
        EXPECT_EQ(mManager->stepForward(), frame < 4);
    }
    EXPECT_TRUE(mManager->isComeToEnd());
}

TEST_F(MediaSourceTest, ImageSequenceIndexForTime) {
    makeTree(2, 2, 10.0, 50);
    AVSource* source =
        mManager->source(mManager->createImageSequenceSource(sequence(10), "seq", 10.0, ""));
    ASSERT_NE(source, nullptr);
    RenderAVLayer* layer = mManager->addAVLayer(source);
    // At 10 images per second, 0.35 s is position 3.5, which is rounded down to image 3.
    EXPECT_EQ(source->imageSequenceIndex(layer, TimeUnit(0.35, 10.0)), 3);
    EXPECT_EQ(source->imageSequenceIndex(layer, TimeUnit(1.5, 10.0)), 9);  // held
    EXPECT_EQ(source->sourceDuration().frame(), 10);
    // This is a copy, so setting the loop flag has no effect until the record is handed back to
    // the source.
    ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
    record.loop = 1;
    source->setSourceExtraAttribute(record);
    // With ten images, 1.0 s gives position 10, one past the end, which wraps to image 0 instead
    // of being held at 9.
    EXPECT_EQ(source->imageSequenceIndex(layer, TimeUnit(1.0, 10.0)), 0);
    source->setPlayback(true);
    // Playback set to true runs the sequence backwards, so time 0 starts at the last image.
    EXPECT_EQ(source->imageSequenceIndex(layer, TimeUnit(0.0, 10.0)), 9);
    // A layer playing backwards asks for a hair before a frame boundary.
    source->setPlayback(false);
    layer->setStretch(-1.0);
    // 0.3 s lies exactly on the start of image 3. For a reversed layer the frame being left is the
    // one before it, hence 2.
    EXPECT_EQ(source->imageSequenceIndex(layer, TimeUnit(0.3, 10.0)), 2);
}

TEST_F(MediaSourceTest, MediaTimeFollowsRateClipLoopAndDirection) {
    makeTree(2, 2, 10.0, 50);
    // The solid merely carries the settings under test, since the rate and length of the media
    // come from the metadata passed to mediaTime.
    AVSource* source = solid({1, 1, 1, 1}, 2, 2);
    VideoSourceMetadata metadata;
    metadata.fps = 30.0;
    metadata.duration = 4.0;
    // The lambda refers to the source and metadata, so each call sees the settings as they are at
    // that moment.
    auto media = [&](double t) {
        return source->mediaTime(nullptr, TimeUnit(t, 30.0), metadata).seconds();
    };
    EXPECT_DOUBLE_EQ(media(5.0), 4.0);  // held at the end
    // Unlike a copy, this reference edits the source's own record, so the assignments below take
    // effect at once.
    ZeReplaceableAssetInfo& record = source->sourceExtraAttribute();
    record.loop = 1;
    // Looping takes the remainder by the length: 5.0 s of a 4.0 s file is 1.0 s.
    EXPECT_NEAR(media(5.0), 1.0, 1e-9);
    record.loop = 0;
    record.clipStart = 2.0;
    record.clipEnd = 3.0;
    // The clip from 2.0 to 3.0 shifts the time by its start, and its end is the limit: 0.5 s
    // becomes 2.5 s and 1.0 s reaches 3.0 s.
    EXPECT_DOUBLE_EQ(media(0.0), 2.0);
    EXPECT_DOUBLE_EQ(media(0.5), 2.5);
    EXPECT_DOUBLE_EQ(media(1.0), 3.0);
    record.loop = 1;
    // The loop runs over the one-second clip and not the whole file: 1.2 s leaves 0.2 s, added to
    // the clip start of 2.0 s.
    EXPECT_NEAR(media(1.2), 2.2, 1e-9);
    // Clears loop and clip together, so the rate checks that follow start from the default
    // settings.
    record = ZeReplaceableAssetInfo();
    source->setFrameRate(60.0);
    // Footage of 30 fps read as 60 fps runs at 60 / 30 = 2 times the speed, so 1.0 s reaches 2.0
    // s.
    EXPECT_DOUBLE_EQ(media(1.0), 2.0);
    source->setFrameRate(0.0);
    source->setPlayback(true);
    // Backwards, the time is counted down from the length: 4.0 - 0.0, then 4.0 - 1.0. The rate of
    // 0.0 set above has already ended the doubling.
    EXPECT_DOUBLE_EQ(media(0.0), 4.0);
    EXPECT_DOUBLE_EQ(media(1.0), 3.0);
}

TEST_F(MediaSourceTest, SizeFromTheAssetDescriptionNeedsTwoNumbers) {
    makeTree(2, 2, 10.0, 10);
    WriteSolidPng(mScratch.path("small_ze50.png"), 2, 2, {1, 2, 3, 255});
    // Only the reduced variant exists: the description's size counts.
    struct Case {
        const char* json;
        Vec2i size;
    } cases[] = {
        {R"({"size":[100]})", {2, 2}},      // one number: kept
        {R"({"size":["a","b"]})", {2, 2}},  // not numbers: kept
        {R"({"size":[-4,8]})", {2, 2}},     // not a size: kept
        {R"({"size":[1920,1080]})", {1920, 1080}},
    };
    for (const Case& c : cases) {
        // The description is part of the name as well, which gives each case its own key; a key
        // already taken would be refused.
        AVSource* source = mManager->source(mManager->createAVFileSource(
            mScratch.path("small.png"), std::string("s") + c.json, 0, c.json, true));
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->width(false), c.size.x) << c.json;
        EXPECT_EQ(source->height(false), c.size.y) << c.json;
    }
    // The file itself exists: the decoded size stays.
    WriteSolidPng(mScratch.path("full.png"), 3, 3, {1, 2, 3, 255});
    AVSource* full = mManager->source(mManager->createAVFileSource(
        mScratch.path("full.png"), "full", 0, R"({"size":[1920,1080]})", true));
    EXPECT_EQ(full->width(false), 3);
}

TEST_F(MediaSourceTest, SolidFollowsTheResolutionRatioAndUnloadsWithItsLastUser) {
    makeTree(100, 50, 10.0, 10, {0, 0, 0, 0}, 0.5f);
    AVSource* source = solid({0, 0, 1, 1}, 100, 50);
    RenderAVLayer* first = mManager->addAVLayer(source);
    RenderAVLayer* second = mManager->addAVLayer(source);
    drawAt(0.0);
    // Holding the pointer keeps the id readable for comparison after the source has let the
    // texture go.
    std::shared_ptr<GLTexture> texture = source->glTexture();
    EXPECT_EQ(texture->width, 50);
    EXPECT_EQ(texture->height, 25);
    first->unprepare();
    EXPECT_EQ(source->glTexture()->id, texture->id);  // one user left
    second->unprepare();
    EXPECT_NE(source->glTexture()->id, texture->id);  // released: the transparent placeholder
    EXPECT_EQ(source->glTexture()->width, 10);
}

TEST_F(MediaSourceTest, UnloadingACachedCompositionFrameKeepsThePooledTexture) {
    makeTree(4, 4, 10.0, 10);
    RenderComp* comp = mManager->comp(mManager->createPreComp(4, 4, 10, 10.0, "inner"));
    comp->addSolid({1, 0, 0, 1}, "red", 4, 4);
    AVSource* source = mManager->source(mManager->createCompSource(comp, "innerSource", ""));
    RenderAVLayer* layer = mManager->addAVLayer(source);
    drawAt(0.0);  // GL objects made
    source->setCacheCompTextureForOIT(true);
    layer->prepareForFrameForce(TimeUnit(0.0, 10.0));
    std::shared_ptr<GLTexture> cached = source->glTexture();
    ASSERT_TRUE(cached);
    const GLuint name = cached->id;
    // Only the number is kept. A pointer still held here would itself keep the texture alive, and
    // the check after unloading would prove nothing.
    cached.reset();
    source->forceUnload(true, true);
    // The pooled texture went back to its pool, its GL name alive.
    EXPECT_EQ(Driver::GL()->glIsTexture(name), GL_TRUE);
    // Drawing again after the unload must rebuild what the source needs and give the same red.
    EXPECT_TRUE(PixelNear(at(drawAt(0.0), 1, 1), {255, 0, 0, 255}, 0));
}

TEST_F(MediaSourceTest, CustomProviderWithALengthLoops) {
    makeTree(2, 2, 30.0, 90);
    auto provider = std::make_shared<RecordingProvider>(2.0, 30.0);
    const std::string id = mManager->createCustomVideoProviderSource(provider, "custom", 0.0);
    AVSource* source = mManager->source(id);
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->sourceDuration().seconds(), 2.0, 1e-9);
    ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
    record.loop = 1;
    source->setSourceExtraAttribute(record);
    RenderAVLayer* layer = mManager->addAVLayer(source);
    // The layer is stretched to 3.0 s, longer than the 2.0 s of media, so that 2.5 s still falls
    // inside the layer and the loop has something to do.
    layer->setLayerDuration(TimeUnit(3.0, 30.0));
    const std::vector<Rgba8> out = drawAt(2.5);
    // Stops the test here when nothing was asked for, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(provider->asked.empty());
    // 2.5 s less one full pass of 2.0 s leaves 0.5 s.
    EXPECT_NEAR(provider->asked.back(), 0.5, 1e-9);
    EXPECT_TRUE(PixelNear(at(out, 0, 0), {0, 255, 0, 255}, 0));
}
