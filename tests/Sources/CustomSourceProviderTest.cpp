#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Sources/CustomSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/GLTestContext.h"
#include "tolvane/TLCustomSourceProvider.h"
#include "tolvane/TLCustomSourceProviderDelegate.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// The colour the test application paints for a time: red = tenths of a second x 20.
Rgba8 colourFor(double time) {
    return Rgba8{static_cast<uint8_t>(std::lround(time * 10) * 20), 100, 200, 255};
}

// Paints every frame into a fresh texture of its own and keeps it until the next frame.
struct PaintingDelegate : TLCustomSourceProviderDelegate {
    bool deliver = true;
    std::shared_ptr<GLTexture> current;
    std::vector<double> times;
    bool updateTexture(uint32_t* name, double time, bool* flip) override {
        times.push_back(time);
        if (!deliver) return false;
        current = MakeSolidTexture(4, 4, colourFor(time));
        *name = current->id;
        *flip = false;
        return true;
    }
};

// An application that overrides the engine-facing methods instead of using a delegate.
struct RecordingApplication : TLCustomSourceProvider {
    RecordingApplication() : TLCustomSourceProvider(8, 6, 0, 3.0) {}
    std::vector<double> times;
    bool isValid() override { return true; }
    int width() override { return 16; }
    bool updateTexture(std::shared_ptr<GLTexture>*, double time) override {
        times.push_back(time);
        return true;
    }
};

class CustomSourceProviderTest : public GLTest {};

}  // namespace

TEST_F(CustomSourceProviderTest, TheApplicationsFramesComeOut) {
    auto application = TLCustomSourceProvider::create(4, 4, 10.0, 2.0);
    auto delegate = std::make_shared<PaintingDelegate>();
    application->setDelegate(delegate);
    std::shared_ptr<BaseVideoSourceProvider> source = application->getBaseProvier();
    ASSERT_TRUE(source);
    EXPECT_EQ(application->getBaseProvier(), source);  // one engine-side source per object

    const VideoSourceMetadata& m = source->getMetadata();
    EXPECT_TRUE(m.hasVideo);
    EXPECT_EQ(m.colorFormat, ColorFormatRGBA);
    EXPECT_DOUBLE_EQ(m.fps, 10.0);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(m.height, 4);
    EXPECT_DOUBLE_EQ(m.duration, 2.0);
    EXPECT_DOUBLE_EQ(m.timeBase.seconds(), 0.1);
    EXPECT_TRUE(source->isValid());
    EXPECT_TRUE(source->ownTexture());
    EXPECT_EQ(source->getFilePath(), "");
    EXPECT_EQ(source->getCurrentFrameData(), nullptr);

    std::shared_ptr<GLTexture> texture;
    ASSERT_TRUE(source->readFrame(nullptr, TimeUnit(0.5, 30.0)));
    ASSERT_TRUE(source->updateTextureWithCurrentFrameData(nullptr, texture));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->id, delegate->current->id);
    EXPECT_EQ(texture->width, 4);
    EXPECT_FALSE(texture->upsideDown);
    EXPECT_EQ(ReadTexture(*texture)[5], colourFor(0.5));

    // The next frame, through the same texture value.
    ASSERT_TRUE(source->readNextFrame(nullptr));
    EXPECT_NEAR(source->getCurrentTimeStamp().seconds(), 0.6, 1e-12);
    EXPECT_DOUBLE_EQ(source->getCurrentTimeStamp().fps(), 10.0);
    ASSERT_TRUE(source->updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_EQ(texture->id, delegate->current->id);
    EXPECT_EQ(ReadTexture(*texture)[0], colourFor(0.6));

    // A delegate that delivers nothing leaves the previous texture.
    const GLuint shown = texture->id;
    delegate->deliver = false;
    source->readFrame(nullptr, TimeUnit(1.0, 30.0));
    EXPECT_FALSE(source->updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_EQ(texture->id, shown);
    EXPECT_EQ(delegate->times, (std::vector<double>{0.5, 0.6, 1.0}));
}

TEST_F(CustomSourceProviderTest, WithoutADelegateNothingIsMade) {
    auto application = TLCustomSourceProvider::create(4, 4, 10.0, 2.0);
    auto source = application->getBaseProvier();
    EXPECT_FALSE(source->isValid());
    EXPECT_EQ(source->outputColorFormat(), ColorFormatNone);
    EXPECT_EQ(source->getMetadata().colorFormat, ColorFormatNone);
    EXPECT_TRUE(source->getMetadata().hasVideo);  // the object exists
    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(source->updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_FALSE(texture);

    // A delegate the application dropped counts as none.
    auto delegate = std::make_shared<PaintingDelegate>();
    application->setDelegate(delegate);
    EXPECT_TRUE(source->isValid());
    delegate.reset();
    EXPECT_FALSE(source->isValid());
}

TEST_F(CustomSourceProviderTest, SubclassesGetTheTimesAndTheManagersRate) {
    auto application = std::make_shared<RecordingApplication>();
    auto source = application->getBaseProvier();
    EXPECT_EQ(source->getMetadata().width, 16);  // the override, read when the source was made
    EXPECT_EQ(source->getMetadata().height, 6);
    EXPECT_TRUE(source->isValid());

    Config config(16, 16, 30.0, 30, "main", TemplateTypeBlank);
    RenderManager manager(&config, mGL->context(), false, 0, -1);
    manager.setFrameRate(25.0);
    std::shared_ptr<GLTexture> texture;
    source->readFrame(&manager, TimeUnit(1.0, 30.0));
    source->updateTextureWithCurrentFrameData(&manager, texture);
    // No rate of its own: one frame of the render manager's rate.
    source->readNextFrame(&manager);
    source->updateTextureWithCurrentFrameData(&manager, texture);
    ASSERT_EQ(application->times.size(), 2u);
    EXPECT_DOUBLE_EQ(application->times[0], 1.0);
    EXPECT_DOUBLE_EQ(application->times[1], 1.04);
    // The time stamp falls back to 30 frames per second.
    EXPECT_DOUBLE_EQ(source->getCurrentTimeStamp().fps(), 30.0);
    EXPECT_DOUBLE_EQ(source->getCurrentTimeStamp().seconds(), 1.04);
}

TEST_F(CustomSourceProviderTest, NeitherSideKeepsTheOtherAlive) {
    auto application = TLCustomSourceProvider::create(4, 4, 10.0, 2.0);
    auto delegate = std::make_shared<PaintingDelegate>();
    application->setDelegate(delegate);
    std::shared_ptr<BaseVideoSourceProvider> source = application->getBaseProvier();
    std::weak_ptr<TLCustomSourceProvider> watch = application;

    // The application lets go: the object is gone although the engine still holds its source.
    application.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(source->isValid());
    EXPECT_EQ(source->outputColorFormat(), ColorFormatNone);
    source->readFrame(nullptr, TimeUnit(0.2, 30.0));
    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(source->updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_TRUE(delegate->times.empty());

    // The engine lets go first: the application's object keeps working on its own.
    auto second = TLCustomSourceProvider::create(4, 4, 10.0, 2.0);
    std::weak_ptr<BaseVideoSourceProvider> engineSide = second->getBaseProvier();
    EXPECT_FALSE(engineSide.expired());  // held by the object
    second.reset();
    EXPECT_TRUE(engineSide.expired());

    // An object not owned by a shared pointer gives a source without an application.
    TLCustomSourceProvider unowned(4, 4, 10.0, 2.0);
    auto orphan = unowned.getBaseProvier();
    EXPECT_FALSE(orphan->getMetadata().hasVideo);
    EXPECT_FALSE(orphan->isValid());
}
