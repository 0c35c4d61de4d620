// Placement and timing of a sticker template, read from the "sticker" object of its
// description, followed by the play state the sticker manager keeps in the same record.
#pragma once

#include <cstdint>

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

struct StickerData {
    bool absolute = true;
    int32_t anchor = 0;
    Vec2T<float> position{0.0f, 0.0f};
    int32_t startTime = 0;
    int32_t endTime = 0;
    int32_t loopNum = 0;
    int32_t loopNumTarget = 0;  // a second copy of loopNum, compared with the loop index
    bool loop = false;
    int32_t interval = 0;
    int32_t reserved = -1;
    int32_t loopType = 1;

    // Play state of the sticker manager.
    int64_t startFrame = 0;
    bool started = false;
    bool paused = false;
    int32_t playCounter = 0;
    int32_t frameCounter = 0;
    int64_t lastFrame = -1;
    int32_t loopIndex = 0;
};

}  // namespace Tolvane::Core
