// Turns an animated GIF into an H.264 video (M4V, no sound) so the compositor can treat it like
// any other input. Every image is a frame (one without a control extension too, with the delay
// GifTimeline gives it); frame k is shown from the sum of the delays of frames 0 to k - 1 (in
// whole milliseconds) and the file ends at the sum of all delays, the last frame lasting until
// then. A frame that cannot be decoded is skipped together with its delay. A frame whose
// successor starts at the same millisecond is never seen and is not written. Transparent pixels
// show black.
#pragma once

#include <atomic>
#include <string>

namespace Tolvane::Core {

class GifVideoWriter {
public:
    // Writes the GIF at gifPath into outputPath. False, with a log line, when the GIF cannot be
    // read, the writer fails, or cancel becomes true; nothing is left at outputPath then. why,
    // when given, takes the reason of a failure ("cannot open the H.264 encoder: ...").
    static bool write(const std::string& gifPath, const std::string& outputPath,
                      const std::atomic<bool>* cancel = nullptr, std::string* why = nullptr);
    // The bit rate used for a picture of the size (also by the retry's re-encoding): width x
    // height x 15 x 0.25, at least 20 kbit/s.
    static int64_t bitRate(int width, int height);
};

}  // namespace Tolvane::Core
