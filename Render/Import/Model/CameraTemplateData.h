// Timing of a camera template, read from the "camera" object of its description. The camera
// template manager maps the host time to the template time with it: loopType 1 loops the template
// with a period of its length plus `interval`; otherwise startTime, endTime, loopNum and loop
// describe an intro, a looped middle part and an outro.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

struct CameraTemplateData {
    int32_t filling = 2;
    int32_t loopType = 1;
    int32_t startTime = 0;  // frames
    int32_t endTime = 0;    // frames
    int32_t loopNum = 0;
    bool loop = false;
    int32_t interval = 0;   // frames
    std::string cameraKey;  // carries the reader's prefix
};

}  // namespace Tolvane::Core
