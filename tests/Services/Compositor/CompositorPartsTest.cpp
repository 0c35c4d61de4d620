// The compositor's pieces on their own: content sniffing, time sums, watermark timing and
// blending, the frame warp, the music planning and the preset table, with values worked out by
// hand.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"
#include "RenderPlatforms/Linux/Services/Compositor/ExportPreset.h"
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"
#include "RenderPlatforms/Linux/Services/Compositor/ImageContentType.h"
#include "RenderPlatforms/Linux/Services/Compositor/MusicSegmentPlanner.h"
#include "RenderPlatforms/Linux/Services/Compositor/WatermarkOverlay.h"

using namespace Tolvane::Core;

namespace {

MediaTime sec(double s) { return MediaTime::fromSeconds(s, 600000); }

TEST(ImageContentType, NamesFormatsByTheirFirstByte) {
    struct Case {
        std::string bytes;
        const char* type;
    } cases[] = {
        {"GIF89a", "gif"},
        {"II*\0", "tiff"},
        {"MM\0*", "tiff"},
        {"\x89PNG", "png"},
        {"\xFF\xD8\xFF", "jpeg"},
        {"RIFF1234WEBP", "webp"},
        {"RIFF1234WAVE", ""},
        {"RIFF", ""},
        {"BM", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(
            ImageContentType::of(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
            c.type);
    }
}

TEST(MediaTimeRange, SumsTimesOfDifferentScalesExactly) {
    const MediaTime a(1, 30), b(1, 1000);
    EXPECT_EQ(addMediaTimes(a, b), MediaTime(1030, 30000));
    EXPECT_EQ(subtractMediaTimes(MediaTime(10, 1), MediaTime(2500, 1000)), MediaTime(7500, 1000));
    EXPECT_EQ(MediaTimeRange(MediaTime(2, 1), MediaTime(3, 1)).end(), MediaTime(5, 1));
}

TEST(WatermarkTiming, FadesOverOneFrameAroundItsRange) {
    // Range 2 s + 3 s at 25 frames/s on a 10 s output: the key times 0.196, 0.2, 0.5, 0.504.
    const WatermarkTiming t = WatermarkTiming::make(MediaTimeRange(sec(2), sec(3)), sec(10), 25);
    ASSERT_TRUE(t.animated);
    const std::map<double, double> expected = {{0.0, 0.0},  {1.96, 0.0}, {1.98, 0.5},
                                               {2.0, 1.0},  {3.5, 1.0},  {5.0, 1.0},
                                               {5.02, 0.5}, {5.04, 0.0}, {9.0, 0.0}};
    for (const auto& [time, opacity] : expected)
        EXPECT_NEAR(t.opacityAt(time), opacity, 1e-9) << time;
}

TEST(WatermarkTiming, RangesAreCutAtTheEndAndTheWholeOutputIsNotAnimated) {
    const WatermarkTiming cut = WatermarkTiming::make(MediaTimeRange(sec(8), sec(5)), sec(10), 25);
    EXPECT_DOUBLE_EQ(cut.duration, 2.0);
    EXPECT_EQ(cut.opacityAt(10.0), 1.0);
    const WatermarkTiming whole =
        WatermarkTiming::make(MediaTimeRange(MediaTime(0, 1), sec(10)), sec(10), 25);
    EXPECT_FALSE(whole.animated);
    // A range from 0 that is shorter than the output is visible from the first frame.
    const WatermarkTiming early =
        WatermarkTiming::make(MediaTimeRange(MediaTime(0, 1), sec(4)), sec(10), 25);
    EXPECT_TRUE(early.animated);
    EXPECT_EQ(early.opacityAt(0.0), 1.0);
    EXPECT_EQ(early.opacityAt(4.1), 0.0);
}

TEST(WatermarkOverlay, BlendsPremultipliedColourOverTheFrame) {
    // Straight red at alpha 128 is premultiplied (B, G, R, A) = (0, 0, 128, 128).
    const uint8_t red[4] = {0, 0, 128, 128};
    uint8_t blue[4] = {255, 0, 0, 255};
    WatermarkOverlay::blendPixel(red, 255, blue);
    EXPECT_EQ((std::vector<int>{blue[0], blue[1], blue[2], blue[3]}),
              (std::vector<int>{127, 0, 128, 255}));
    // At opacity 128/255 the watermark's alpha is 64: 255 x 191/255 of blue stays, R = 64.
    uint8_t blue2[4] = {255, 0, 0, 255};
    WatermarkOverlay::blendPixel(red, 128, blue2);
    EXPECT_EQ((std::vector<int>{blue2[0], blue2[1], blue2[2], blue2[3]}),
              (std::vector<int>{191, 0, 64, 255}));
}

TEST(FrameTransformer, QuarterTurnMovesPixelsExactly) {
    PixelBuffer src;
    ASSERT_TRUE(src.allocate(2, 1, PixelFormat::BGRA));
    const uint8_t a[4] = {10, 20, 30, 255}, b[4] = {40, 50, 60, 255};
    std::copy(a, a + 4, src.row(0));
    std::copy(b, b + 4, src.row(0) + 4);
    // (x, y) -> (1 - y, x): the 2 x 1 picture turned a quarter clockwise stands 1 x 2.
    FrameTransformer turn;
    ASSERT_TRUE(turn.configure(AffineTransform{0, 1, -1, 0, 1, 0}, 1, 2));
    PixelBuffer dst;
    ASSERT_TRUE(turn.draw(src, dst));
    EXPECT_EQ(dst.row(0)[0], 10);
    EXPECT_EQ(dst.row(1)[0], 40);
    EXPECT_EQ(dst.row(1)[2], 60);
}

TEST(FrameTransformer, ScalingMixesNeighboursAndLeavesUncoveredPixelsBlack) {
    PixelBuffer src;
    ASSERT_TRUE(src.allocate(2, 1, PixelFormat::BGRA));
    src.fill(0, 0, 0, 255);
    src.row(0)[4] = 200;
    // Twice as wide: output centres 0.5 .. 3.5 sample the source at 0.25 .. 1.75, i.e. pixel
    // positions -0.25 (clamped to 0), 0.25, 0.75 and 1.25 (clamped to 1): 0, 50, 150, 200.
    FrameTransformer scale;
    ASSERT_TRUE(scale.configure(AffineTransform{2, 0, 0, 1, 0, 0}, 4, 1));
    PixelBuffer dst;
    ASSERT_TRUE(scale.draw(src, dst));
    const int expected[4] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.row(0)[x * 4], expected[x]) << x;
    // Shifted right by 2 into a 3-wide frame: column 0 and 1 have no source, opaque black.
    FrameTransformer shift;
    ASSERT_TRUE(shift.configure(AffineTransform{1, 0, 0, 1, 2, 0}, 3, 1));
    ASSERT_TRUE(shift.draw(src, dst));
    EXPECT_EQ((std::vector<int>{dst.row(0)[4], dst.row(0)[7], dst.row(0)[8]}),
              (std::vector<int>{0, 255, 0}));
    EXPECT_FALSE(shift.configure(AffineTransform{0, 0, 0, 0, 0, 0}, 3, 1));
}

TEST(CompositorInput, PlacesDisplayMatricesSoThePictureStartsAtTheOrigin) {
    // FFmpeg's quarter turn has no translation; placed, it moves the 64 x 48 picture right by 48.
    const AffineTransform placed =
        CompositorInput::placedTransform(AffineTransform{0, 1, -1, 0, 0, 0}, 64, 48);
    EXPECT_EQ(placed, (AffineTransform{0, 1, -1, 0, 48, 0}));
    double w = 0, h = 0;
    CompositorInput::turnedSize(placed, 64, 48, w, h);
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 64);
}

class MusicPlanning : public ::testing::Test {
protected:
    std::vector<MusicSegment> segments;
    double musicLength = 30;
    MusicSegmentPlanner planner{segments, [this](const std::string& path, MediaTimeRange& range) {
                                    if (path == "silent") return false;
                                    range = MediaTimeRange(MediaTime(0, 1), sec(musicLength));
                                    return true;
                                }};

    std::vector<std::array<double, 3>> plan() const {
        std::vector<std::array<double, 3>> out;
        for (const MusicSegment& s : segments) {
            out.push_back({s.musicRange.start.seconds(), s.musicRange.duration.seconds(),
                           s.startTime.seconds()});
        }
        return out;
    }
};

using Plan = std::vector<std::array<double, 3>>;  // music start, length, output start

TEST_F(MusicPlanning, SegmentsOfATenthOfASecondOrLessAreDropped) {
    planner.addMusic("m", MediaTime(0, 1), MediaTimeRange(MediaTime(0, 1), MediaTime(600, 6000)),
                     1);
    EXPECT_TRUE(segments.empty());
    planner.addMusic("m", MediaTime(0, 1), MediaTimeRange(MediaTime(0, 1), MediaTime(1001, 10000)),
                     0.5f);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].volume, 0.5f);
}

TEST_F(MusicPlanning, RepeatsFillTheOutput) {
    struct Case {
        double output;
        Plan expected;
    } cases[] = {
        {70, {{0, 30, 0}, {0, 30, 30}, {0, 10, 60}}},
        {90, {{0, 30, 0}, {0, 30, 30}, {0, 30, 60}}},
        {20, {{0, 30, 0}}},
        {60.05, {{0, 30, 0}, {0, 30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        segments.clear();
        planner.addRepeatMusic("m", 1.0f, sec(c.output));
        const Plan got = plan();
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], c.expected[i][j], 1e-6);
        }
    }
    segments.clear();
    planner.addRepeatMusic("silent", 1.0f, sec(70));
    EXPECT_TRUE(segments.empty());
}

TEST_F(MusicPlanning, PlacesMusicIntoARangeOnceOrLooped) {
    musicLength = 40;
    struct Case {
        MediaTimeRange output, music;
        bool loop;
        Plan expected;
    } cases[] = {
        {{sec(5), sec(0)}, {sec(10), sec(0)}, true, {{10, 30, 5}, {10, 25, 35}}},
        {{sec(5), sec(0)}, {sec(10), sec(0)}, false, {{10, 30, 5}}},
        {{sec(5), sec(0)}, {sec(10), sec(50)}, true, {{10, 30, 5}, {10, 25, 35}}},
        {{sec(5), sec(20)}, {sec(0), sec(40)}, true, {{0, 20, 5}}},
        {{sec(5), sec(0)}, {sec(45), sec(0)}, true, {}},  // nothing of the music after its start
    };
    for (const Case& c : cases) {
        segments.clear();
        planner.addMusic("m", c.output, c.music, 0.6f, c.loop, sec(60));
        const Plan got = plan();
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], c.expected[i][j], 1e-6);
        }
    }
}

TEST_F(MusicPlanning, RepeatsIntoAVideoRangeAsThePlayerLaysLoopMusic) {
    struct Case {
        const char* label;
        double track;
        MediaTimeRange video, music;
        Plan expected;
    } cases[] = {
        // 10 s of a longer file into 25 s from 0: at 0 and 10, and 5 s at 20.
        {"longer file",
         40,
         {sec(0), sec(25)},
         {sec(0), sec(10)},
         {{0, 10, 0}, {0, 10, 10}, {0, 5, 20}}},
        // The file is shorter than the music range: pieces of the file's length, from the music
        // range's start (which the file may not reach: the length is not cut by the start).
        {"shorter file",
         8,
         {sec(2), sec(20)},
         {sec(1), sec(30)},
         {{1, 8, 2}, {1, 8, 10}, {1, 4, 18}}},
        // A whole number of pieces: the last one is a whole piece.
        {"exact", 40, {sec(0), sec(20)}, {sec(3), sec(10)}, {{3, 10, 0}, {3, 10, 10}}},
        // A music range at least as long as the video range: one piece of the video's length.
        {"longer music", 40, {sec(4), sec(6)}, {sec(2), sec(6)}, {{2, 6, 4}}},
        // A music range of 0.1 s or less lays nothing; nor do pieces of a file that short.
        {"short range", 40, {sec(0), sec(25)}, {sec(0), MediaTime(600, 6000)}, {}},
        {"short file", 0.05, {sec(0), sec(25)}, {sec(0), sec(10)}, {}},
        // The last piece of 0.1 s or less is left out.
        {"short tail", 40, {sec(0), sec(20.05)}, {sec(0), sec(10)}, {{0, 10, 0}, {0, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        segments.clear();
        musicLength = c.track;
        planner.addRepeatIntoRange("m", c.video, c.music, 0.7f);
        const Plan got = plan();
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], c.expected[i][j], 1e-6);
            EXPECT_EQ(segments[i].volume, 0.7f);
        }
    }
    segments.clear();
    planner.addRepeatIntoRange("silent", {sec(0), sec(25)}, {sec(0), sec(10)}, 1.0f);
    EXPECT_TRUE(segments.empty());
}

TEST(ExportPresets, MapNumbersToPresetsAndEncoderSettings) {
    const std::map<int, ExportPreset> table = {
        {0, ExportPreset::Low},         {1, ExportPreset::Medium}, {2, ExportPreset::Highest},
        {3, ExportPreset::Passthrough}, {7, ExportPreset::Medium}, {-1, ExportPreset::Medium}};
    for (const auto& [value, preset] : table)
        EXPECT_EQ(ExportPresets::fromValue(value), preset) << value;
    MovieWriterSettings s;
    s.width = 100;
    s.height = 100;
    s.frameRate = 30;
    ExportPresets::apply(ExportPreset::Medium, s);
    EXPECT_EQ(s.videoBitRate, 75000);
    ExportPresets::apply(ExportPreset::Highest, s);
    EXPECT_EQ(s.videoBitRate, 150000);
    EXPECT_EQ(s.encoderPreset, "medium");
}

}  // namespace
