// The frame of a camera template shown at each host frame, for the looping the camera record
// describes; every expected sequence is worked out by hand from the record.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Camera/CameraTemplateTiming.h"
#include "Render/Import/Model/CameraTemplateData.h"

using Tolvane::Core::CameraTemplateData;
using Tolvane::Core::CameraTemplateFrame;

namespace {

CameraTemplateData record(int loopType, int start, int end, int loopNum, bool loop, int interval) {
    CameraTemplateData data;
    data.loopType = loopType;
    data.startTime = start;
    data.endTime = end;
    data.loopNum = loopNum;
    data.loop = loop;
    data.interval = interval;
    return data;
}

}  // namespace

TEST(CameraTemplateTiming, HostFramesMapToTemplateFrames) {
    struct Case {
        std::string label;
        int64_t duration;
        std::optional<CameraTemplateData> record;
        int64_t firstHostFrame;
        std::vector<int64_t> expected;
    };
    const Case cases[] = {
        {"no record loops the template", 10, std::nullopt, 8, {8, 9, 0, 1}},
        // 10 frames, then the last held for the interval of 5: a period of 15.
        {"type 1, interval 5",
         10,
         record(1, 0, 0, 0, false, 5),
         0,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 0, 1}},
        // Intro 0..10, then three passes over 11..19 each ending on 10 (the end frame 20 is not
        // shown with interval 0), then the outro 21..29; the cycle is 30 + 2 x 10 = 50.
        {"type 2, start 10, end 20, loop_num 2, interval 0",
         30,
         record(2, 10, 20, 2, false, 0),
         0,
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
          17, 18, 19, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 10, 11, 12, 13,
          14, 15, 16, 17, 18, 19, 10, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0}},
        // Passes of 13 frames: 10..20, then 20 held twice.
        {"type 2, interval 3",
         30,
         record(2, 10, 20, 2, false, 3),
         9,
         {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 20, 20, 10, 11}},
        {"type 2 looping forever", 30, record(2, 10, 20, 0, true, 0), 8, {8, 9, 10, 11}},
        {"type 2 looping forever, far on", 30, record(2, 10, 20, 0, true, 0), 1005, {15, 16}},
        // Periods of 0 leave the frame as it is.
        {"empty template, no record", 0, std::nullopt, 7, {7, 8}},
        {"type 1, empty template", 0, record(1, 0, 0, 0, false, 0), 7, {7, 8}},
        {"type 2, empty segment", 30, record(2, 5, 5, 2, false, 0), 42, {42, 43}},
        {"type 2 forever, empty segment", 30, record(2, 5, 5, 0, true, 0), 42, {42}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            const int64_t host = c.firstHostFrame + static_cast<int64_t>(i);
            EXPECT_EQ(CameraTemplateFrame(host, c.duration, c.record ? &*c.record : nullptr),
                      c.expected[i])
                << "host frame " << host;
        }
    }
}
