// The sticker clock: loop type 1 plays the composition and its interval (asking for frames past
// its end) and expires after loop_num periods; segment stickers play up to start_time, repeat the
// segment (holding end_time through the interval), then play their tail up to the composition's
// length; a zero period leaves the frame; a paused clock, or the same host frame twice, changes
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/StickerTimeline.h"

using namespace Tolvane::Core;

namespace {

struct Step {
    int64_t host;
    int64_t frame;
    bool expired;
};

struct Case {
    std::string label;
    StickerData data;
    int64_t compFrames;
    std::vector<Step> steps;
};

StickerData wholeLoop(bool loop, int loopNum, int interval) {
    StickerData data;
    data.loopType = 1;
    data.loop = loop;
    data.loopNum = loopNum;
    data.interval = interval;
    return data;
}

StickerData segment(bool loop) {
    StickerData data;
    data.loopType = 2;
    data.startTime = 5;
    data.endTime = 10;
    data.interval = 2;
    data.loopNum = 2;
    data.loop = loop;
    return data;
}

}  // namespace

TEST(StickerTimeline, FramesByLoopingRules) {
    const Case cases[] = {
        // Period 20 + 10; two periods, then the sticker goes.
        {"whole loop, twice",
         wholeLoop(false, 2, 10),
         20,
         {{0, 0, false},
          {19, 19, false},
          {25, 25, false},
          {30, 0, false},
          {59, 29, false},
          {60, 0, true}}},
        {"whole loop forever", wholeLoop(true, 2, 10), 20, {{95, 5, false}, {600, 0, false}}},
        {"zero period", wholeLoop(false, 0, 0), 0, {{7, 7, false}, {8, 8, false}}},
        // Segment 5..10, interval 2 (period 7), twice: repetitions end at 2 x 7 + 5 - 2 = 17,
        // then the tail from 10 up to the composition's 30 frames.
        {"segment twice, then the tail",
         segment(false),
         30,
         {{3, 3, false},
          {6, 6, false},
          {10, 10, false},
          {11, 10, false},
          {12, 5, false},
          {16, 9, false},
          {17, 10, false},
          {20, 13, false},
          {40, 30, false}}},
        {"segment forever", segment(true), 30, {{40, 5, false}, {44, 9, false}}},
    };
    for (const Case& c : cases) {
        StickerClock clock;
        clock.remaining = c.data.loopNum;
        for (const Step& step : c.steps) {
            const StickerTick tick = StickerTimelineStep(c.data, clock, step.host, c.compFrames);
            EXPECT_TRUE(tick.changed) << c.label << " at " << step.host;
            EXPECT_EQ(tick.frame, step.frame) << c.label << " at " << step.host;
            EXPECT_EQ(tick.expired, step.expired) << c.label << " at " << step.host;
        }
    }
}

TEST(StickerTimeline, PausedOrRepeatedFramesChangeNothing) {
    const StickerData data = wholeLoop(true, 0, 0);
    StickerClock clock;
    EXPECT_EQ(StickerTimelineStep(data, clock, 3, 10).frame, 3);
    EXPECT_FALSE(StickerTimelineStep(data, clock, 3, 10).changed);
    clock.paused = true;
    EXPECT_FALSE(StickerTimelineStep(data, clock, 4, 10).changed);
    // Resumed, it goes on at the host's frame without catching up.
    clock.paused = false;
    EXPECT_EQ(StickerTimelineStep(data, clock, 8, 10).frame, 8);
}
