/*
 * Checks how an export's frame range, even video size, audio block and bit rate follow from a
 * template's size, frame rate and length. Times in seconds become frame indexes through the frame
 * rate, and an end beyond the template is cut to its length. A refused range or bit rate returns
 * false and leaves the earlier one in force, so the tests read the values back after a refusal.
 */
#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Export/ExportSetup.h"

using Tolvane::Core::ExportSetup;

namespace {

struct RangeCase {
    const char* name;
    float start, duration;
    bool taken;
    int startIndex, endIndex;  // after the call (a refused range keeps the earlier 30 to 60)
};

}  // namespace

// A 30 fps template of 300 frames; each case starts from the range (1 s, 1 s).
TEST(ExportSetup, RangeRuleTakesCutsAndRefuses) {
    const RangeCase cases[] = {
        {"start 2 s for 5 s", 2, 5, true, 60, 210},
        {"start 9 s for 5 s is cut at the end", 9, 5, true, 270, 300},
        {"whole template", 0, 10, true, 0, 300},
        {"half second start", 9.5f, 1, true, 285, 300},
        {"past the end", 11, 1, false, 30, 60},
        {"empty", 0, 0, false, 30, 60},
        {"starting at the end", 10, 1, false, 30, 60},
        {"negative start", -1, 2, false, 30, 60},
        {"negative duration", 2, -1, false, 30, 60},
        {"huge", 1e12f, 1, false, 30, 60},
    };
    for (const RangeCase& c : cases) {
        ExportSetup setup(720, 1280, 30, 300);
        // Moves off the default whole range first, so that a refusal which reset the range to 0 to
        // 300 would show.
        ASSERT_TRUE(setup.setRange(1, 1));
        EXPECT_EQ(setup.setRange(c.start, c.duration), c.taken) << c.name;
        EXPECT_EQ(setup.startIndex(), c.startIndex) << c.name;
        EXPECT_EQ(setup.endIndex(), c.endIndex) << c.name;
        EXPECT_EQ(setup.frameCount(), c.endIndex - c.startIndex) << c.name;
    }
}

TEST(ExportSetup, ZeroLengthTemplateRefusesEveryRange) {
    ExportSetup setup(720, 1280, 30, 0);
    EXPECT_FALSE(setup.setRange(0, 1));
    EXPECT_EQ(setup.endIndex(), 0);
    EXPECT_FALSE(setup.usable());
}

TEST(ExportSetup, WholeTemplateByDefaultWithEvenSizeAndAudioBlock) {
    ExportSetup setup(721, 1281, 30, 300);
    EXPECT_EQ(setup.videoWidth(), 720);
    EXPECT_EQ(setup.videoHeight(), 1280);
    EXPECT_EQ(setup.firstFrame(), 0);
    EXPECT_EQ(setup.endFrame(), 300);
    EXPECT_EQ(setup.audioBlockFrames(), 1470);
    EXPECT_TRUE(setup.usable());
    EXPECT_EQ(ExportSetup(64, 64, 25, 10).audioBlockFrames(), 1764);
    // 44100 / 24 is 1837.5 and is expected rounded down; 44100 / 30 and 44100 / 25 come out whole.
    EXPECT_EQ(ExportSetup(64, 64, 24, 10).audioBlockFrames(), 1837);
    EXPECT_FALSE(ExportSetup(1, 64, 25, 10).usable());
}

TEST(ExportSetup, BitRateAndBitsPerPixelFollowEachOther) {
    ExportSetup setup(720, 1280, 30, 300);
    EXPECT_FLOAT_EQ(setup.bpp(), 0.25f);
    EXPECT_EQ(setup.bitRate(), 6912000);  // 0.25 x 30 x 720 x 1280
    ASSERT_TRUE(setup.setBitRate(4000000));
    EXPECT_EQ(setup.bitRate(), 4000000);
    // 4000000 / (30 x 720 x 1280) = 4000000 / 27648000, about 0.1447.
    EXPECT_NEAR(setup.bpp(), 0.1447, 0.0001);
    setup.setBpp(0.5f);
    EXPECT_EQ(setup.bitRate(), 13824000);
    EXPECT_FALSE(setup.setBitRate(0));
    EXPECT_FALSE(setup.setBitRate(-5));
    // Still 0.5 x 27648000: neither refused rate replaced it.
    EXPECT_EQ(setup.bitRate(), 13824000);
}
