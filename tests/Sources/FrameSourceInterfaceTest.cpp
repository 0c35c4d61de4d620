/*
 * Checks what a provider inherits from BaseVideoSourceProvider when it overrides just the methods
 * in MinimalProvider, and how MetadataDuration and MetadataFps fill in a missing timing value. The
 * provider tests pass a null render manager and need no GL context.
 */
#include <gtest/gtest.h>

#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/VideoSourceTiming.h"

using namespace Tolvane::Core;

namespace {

// Implements only what every provider must.
class MinimalProvider : public BaseVideoSourceProvider {
public:
    bool isValid() const override { return true; }
    std::string getFilePath() const override { return {}; }
    bool readNextFrame(RenderManager*) override { return false; }
    bool updateTextureWithCurrentFrameData(RenderManager*, std::shared_ptr<GLTexture>&) override {
        return false;
    }
    uint8_t* getCurrentFrameData() override { return nullptr; }
    ColorFormat outputColorFormat() const override { return ColorFormatRGBA; }
};

}  // namespace

TEST(FrameSourceInterface, DefaultsOfTheBase) {
    MinimalProvider provider;
    EXPECT_FALSE(provider.readFrame(nullptr, TimeUnit(1.0, 30.0)));
    EXPECT_FALSE(provider.ownTexture());
    const TimeUnit stamp = provider.getCurrentTimeStamp();
    // A provider that keeps no time of its own reports the start of a 30 fps timeline, so callers
    // get a usable frame rate.
    EXPECT_DOUBLE_EQ(stamp.seconds(), 0.0);
    EXPECT_DOUBLE_EQ(stamp.fps(), 30.0);
    EXPECT_FALSE(provider.getMetadata().hasVideo);
    EXPECT_FLOAT_EQ(provider.getMetadata().pixelAspectRatio, 1.0f);
}

TEST(FrameSourceInterface, DerivedTimingIsStoredBack) {
    VideoSourceMetadata m;
    m.frameCount = 90;
    m.fps = 30;
    // 90 frames / 30 fps = 3 s; reading the field afterwards shows that the call wrote its result
    // into the struct.
    EXPECT_DOUBLE_EQ(MetadataDuration(m), 3.0);
    EXPECT_DOUBLE_EQ(m.duration, 3.0);

    VideoSourceMetadata n;
    n.frameCount = 50;
    n.duration = 2.0;
    // The opposite direction: 50 frames / 2 s = 25 fps.
    EXPECT_DOUBLE_EQ(MetadataFps(n), 25.0);
    EXPECT_DOUBLE_EQ(n.fps, 25.0);

    VideoSourceMetadata unknown;  // nothing to derive from: stays 0, no division by zero
    EXPECT_DOUBLE_EQ(MetadataDuration(unknown), 0.0);
    EXPECT_DOUBLE_EQ(MetadataFps(unknown), 0.0);
}
