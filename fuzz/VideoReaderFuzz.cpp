// Feeds arbitrary bytes to the video reader as a media file, straight from memory through the
// reader's own I/O context: opening, random access and reading on must fail cleanly, never
// crash. One decoder thread, so that no thread pool is started for every input.
#include <cstddef>
#include <cstdint>

#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolvane::Core::VideoReaderOptions options;
    options.decoderThreads = 1;
    Tolvane::Core::VideoReader reader;
    Tolvane::Core::SampleBuffer frame;
    if (reader.openMemory(data, size, "fuzz-input.mp4", options)) {
        for (double t : {0.5, 0.0, 3.0, 1.0}) reader.readFrameAt(t, frame);
        for (int i = 0; i < 8 && reader.readNextFrame(frame); ++i) {
        }
    }
    return 0;
}
