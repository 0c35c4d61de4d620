// The picture's place on the sound's clock at 32 fps (frame times exact in binary): more than a
// frame behind jumps to the sound's frame, more than a frame ahead holds, within a frame (exactly
// one included) draws.
#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Player/FrameSync.h"

using Tolvane::Core::FrameSync;

TEST(FrameSyncTest, DropsHoldsOrDraws) {
    const double f = 1.0 / 32;
    struct Case {
        const char* name;
        double sound, picture;
        FrameSync::Action action;
        int64_t target;
        int framesOff;
    };
    const Case cases[] = {
        {"3.5 frames behind", 1.0 + 3.5 * f, 1.0, FrameSync::Action::Drop, 36, 3},
        {"2.5 frames ahead", 1.0 - 2.5 * f, 1.0, FrameSync::Action::Hold, 0, -2},
        {"one frame behind", 0.5 + f, 0.5, FrameSync::Action::Draw, 0, 1},
        {"one frame ahead", 0.5 - f, 0.5, FrameSync::Action::Draw, 0, -1},
        {"in step", 2.0, 2.0, FrameSync::Action::Draw, 0, 0},
        {"sound restarted", 0.0, 2.0, FrameSync::Action::Hold, 0, -64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameSync sync = FrameSync::decide(c.sound, c.picture, 32.0);
        EXPECT_EQ(sync.action, c.action);
        EXPECT_EQ(sync.framesOff, c.framesOff);
        if (c.action == FrameSync::Action::Drop) {
            EXPECT_EQ(sync.targetFrame, c.target);
        }
    }
    EXPECT_EQ(FrameSync::decide(5.0, 0.0, 0.0).action, FrameSync::Action::Draw);
}
