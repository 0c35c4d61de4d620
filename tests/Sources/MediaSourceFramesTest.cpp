// Videos, video sequences, GIFs and custom providers shown by AV layers of a real composition,
// drawn on llvmpipe and read back from the main composition's output.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FrameSourceTestSupport.h"
#include "GifFixtures.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/VideoSequenceData.h"
#include "Render/Sources/VideoSequenceDelegate.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "tolvane/TLCustomSourceProvider.h"
#include "tolvane/TLCustomSourceProviderDelegate.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace FrameSourceTest;

namespace {

constexpr double kFps = MediaTest::kFps;

class MediaSourceFramesTest : public GLTest {
protected:
    void TearDown() override {
        mManager.reset();
        mConfig.reset();
        GLTest::TearDown();
    }

    void makeTree(int width, int height, unsigned long frames) {
        mWidth = width;
        mHeight = height;
        mConfig = std::make_unique<Config>(width, height, kFps, frames, "main", TemplateTypeBlank);
        mConfig->setBackgroundColor({0, 0, 0, 0});
        mManager = std::make_unique<RenderManager>(mConfig.get(), mGL->context(), false, 0, -1);
    }

    // The picture of the main composition at the time, bottom row first.
    std::vector<Rgba8> drawAt(double seconds) {
        mManager->draw(nullptr, TimeUnit(seconds, kFps));
        std::shared_ptr<GLTexture> output = mManager->getOutputTexture();
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    // The pixel at (x, y), y counted from the top.
    Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) const {
        const size_t index = static_cast<size_t>(mHeight - 1 - y) * mWidth + x;
        return index < pixels.size() ? pixels[index] : Rgba8{0, 0, 0, 0};
    }

    // The coded frame number shown at the composition's centre.
    int frameShownAt(double seconds) {
        const Rgba8 c = at(drawAt(seconds), mWidth / 2, mHeight / 2);
        const uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
        return MediaTest::frameNumberOf(bgra);
    }

    int mWidth = 0;
    int mHeight = 0;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderManager> mManager;
};

}  // namespace

TEST_F(MediaSourceFramesTest, VideoFramesInOrderOutOfOrderAndLooped) {
    makeTree(64, 48, 90);  // three seconds, the video lasts two
    AVSource* source =
        mManager->source(mManager->createAVFileSource(codedMovie(), "video", 0, "", true));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->fileType(), kAVFileTypeVideo);
    ASSERT_TRUE(source->isValid());
    EXPECT_EQ(source->width(false), 64);
    RenderAVLayer* layer = mManager->addAVLayer(source);
    ASSERT_NE(layer, nullptr);

    for (int k : {0, 1, 2, 17, 5, 59, 45}) EXPECT_EQ(frameShownAt(k / kFps), k) << "frame " << k;
    // After the end the last frame is held...
    EXPECT_EQ(frameShownAt(2.5), 59);
    // ... or, looping, the video starts again after its length (the container's, which the
    // sound track may make a little longer than the pictures).
    ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
    record.loop = 1;
    source->setSourceExtraAttribute(record);
    ASSERT_TRUE(source->provider());
    const double length = source->provider()->getMetadata().duration;
    for (double t : {2.6, 2.25}) {
        const double inFile = std::fmod(t, length);
        EXPECT_EQ(frameShownAt(t), static_cast<int>(std::floor(inFile * kFps + 1e-6))) << t;
    }

    // What the decode cache is told a frame needs: the media time under the source's key.
    AVSource::SourceTimes needs;
    source->generateSourceTime(layer, TimeUnit(1.0, kFps), needs);
    ASSERT_EQ(needs["video"].size(), 1u);
    EXPECT_NEAR(needs["video"][0], 1.0, 1e-9);

    // Unloading drops the decoder; the next draw makes a new one.
    mManager->unloadSource(source);
    EXPECT_FALSE(source->provider());
    EXPECT_EQ(frameShownAt(20 / kFps), 20);
}

TEST_F(MediaSourceFramesTest, RotatedVideoIsShownUpright) {
    makeTree(48, 64, 2);
    AVSource* source = mManager->source(
        mManager->createAVFileSource(rotatedQuadrantMovie(), "portrait", 0, "", true));
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->isValid());
    EXPECT_EQ(source->width(false), 48);  // the turned size
    EXPECT_EQ(source->height(false), 64);
    ASSERT_NE(mManager->addAVLayer(source), nullptr);
    const std::vector<Rgba8> out = drawAt(0.0);
    // Stored top-left red goes to the top right, green to the bottom right, blue to the top
    // left, white to the bottom left.
    EXPECT_TRUE(PixelNear(at(out, 36, 16), Rgba8{255, 0, 0, 255}, 24));
    EXPECT_TRUE(PixelNear(at(out, 36, 48), Rgba8{0, 255, 0, 255}, 24));
    EXPECT_TRUE(PixelNear(at(out, 12, 16), Rgba8{0, 0, 255, 255}, 24));
    EXPECT_TRUE(PixelNear(at(out, 12, 48), Rgba8{255, 255, 255, 255}, 24));
}

namespace {
// The coded movie cut into two files of one second: frames 0..29 and 30..59.
VideoSequenceData codedHalves() {
    auto half = [](const std::string& name, int first) {
        const std::string p = MediaTest::tempFile(name);
        MediaTest::MovieOptions o;
        o.frames = 30;
        o.firstFrame = first;
        o.audio = false;
        MediaTest::writeTestMovie(p, o);
        return p;
    };
    VideoSequenceData data;
    data.videos = {{half("a.mp4", 0), 1.0}, {half("b.mp4", 30), 1.0}};
    return data;
}
}  // namespace

TEST_F(MediaSourceFramesTest, VideoSequencePlaysAsOneVideo) {
    makeTree(64, 48, 60);
    const VideoSequenceData data = codedHalves();
    auto* source = new AVSource("sequence", mManager.get(), data, nullptr);  // the manager owns it
    ASSERT_EQ(mManager->source("sequence"), source);
    EXPECT_EQ(source->fileType(), kAVFileTypeVideoSequence);
    ASSERT_TRUE(source->isValid());
    ASSERT_NE(mManager->addAVLayer(source), nullptr);
    for (int k : {0, 29, 30, 44, 12, 59}) EXPECT_EQ(frameShownAt(k / kFps), k) << "frame " << k;
}

TEST_F(MediaSourceFramesTest, SequenceShowsNothingInARefusedFile) {
    makeTree(64, 48, 60);
    const VideoSequenceData data = codedHalves();
    // The texture of the file left behind was deleted with its decoder: nothing is drawn
    // rather than a stale texture name.
    struct Refuse : VideoSequenceDelegate {
        std::string refused;
        bool willOpenFile(const std::string& path, double) override { return path != refused; }
    } delegate;
    delegate.refused = data.videos[1].path;
    auto* source = new AVSource("refusing", mManager.get(), data, &delegate);
    ASSERT_NE(mManager->addAVLayer(source), nullptr);
    EXPECT_EQ(frameShownAt(10 / kFps), 10);
    EXPECT_EQ(at(drawAt(1.5), 32, 24)[3], 0);
    EXPECT_EQ(frameShownAt(20 / kFps), 20);
    mManager.reset();  // the delegate must outlive the tree's providers
}

TEST_F(MediaSourceFramesTest, GifFramesFollowTheLayerTime) {
    makeTree(4, 4, 30);
    GifFixture::Gif gif;
    gif.frames.push_back(GifFixture::solid(0, 0, 4, 4, GifFixture::Red, 1, 20));
    gif.frames.push_back(GifFixture::solid(0, 0, 4, 4, GifFixture::Green, 1, 20));
    gif.frames.push_back(GifFixture::solid(0, 0, 4, 2, GifFixture::Blue, 1, 20));
    const std::string path = MediaTest::tempFile("layer.gif");
    ASSERT_TRUE(GifFixture::write(path, gif));
    AVSource* source = mManager->source(mManager->createAVFileSource(path, "gif", 0, "", true));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->fileType(), kAVFileTypeGif);
    ASSERT_NE(mManager->addAVLayer(source), nullptr);

    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    EXPECT_EQ(at(drawAt(0.1), 1, 3), red);
    EXPECT_EQ(at(drawAt(0.3), 1, 3), green);
    const std::vector<Rgba8> third = drawAt(0.5);
    EXPECT_EQ(at(third, 1, 0), blue);       // the third frame covers the top half
    EXPECT_EQ(at(third, 1, 3), green);      // over the second
    EXPECT_EQ(at(drawAt(0.1), 1, 0), red);  // and back
    AVSource::SourceTimes needs;
    source->generateSourceTime(nullptr, TimeUnit(0.3, kFps), needs);
    EXPECT_EQ(needs["gif"], std::vector<double>{0.3});
}

namespace {
struct SolidPainter : TLCustomSourceProviderDelegate {
    std::shared_ptr<GLTexture> current;
    bool updateTexture(uint32_t* name, double time, bool* flip) override {
        current = MakeSolidTexture(
            4, 4, Rgba8{static_cast<uint8_t>(std::lround(time * 100)), 0, 255, 255});
        *name = current->id;
        *flip = false;
        return true;
    }
};
}  // namespace

TEST_F(MediaSourceFramesTest, CustomProviderFramesAppearInAComposition) {
    makeTree(4, 4, 30);
    auto application = TLCustomSourceProvider::create(4, 4, 30.0, 1.0);
    auto painter = std::make_shared<SolidPainter>();
    application->setDelegate(painter);
    const std::string id =
        mManager->createCustomVideoProviderSource(application->getBaseProvier(), "custom", 0);
    AVSource* source = mManager->source(id);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->isValid());
    ASSERT_NE(mManager->addAVLayer(source), nullptr);
    EXPECT_EQ(at(drawAt(0.5), 2, 2), (Rgba8{50, 0, 255, 255}));
    EXPECT_EQ(at(drawAt(0.2), 1, 1), (Rgba8{20, 0, 255, 255}));
}
