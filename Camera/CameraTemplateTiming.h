// Which frame of a camera template is shown at a frame of the host, from the template's camera
// record ("loop_type", "start_time", "end_time", "loop_num", "loop", "interval"; frames).
//
// Without a record the template loops plainly. Loop type 1 loops the whole template, holding its
// last frame through `interval` frames after each pass. Any other type plays an intro up to
// the segment start S, repeats the segment S..E (each pass E - S + interval frames long, E held
// at its end) forever with "loop", or else loop_num more times followed by the outro after E,
// and then starts over.
//
// A period of 0 or less (an empty template, a segment of length 0 without interval) leaves the
// frame as it is.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

struct CameraTemplateData;

// The template frame for host frame n of a template `duration` frames long (record may be null).
int64_t CameraTemplateFrame(int64_t n, int64_t duration, const CameraTemplateData* record);

}  // namespace Tolvane::Core
