// Feeds arbitrary bytes to the video reader as a media file: opening, random access and reading
// on must fail cleanly, never crash.
#include <cstdio>

#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = Tolvane::Core::TempDirectory::filePath("fuzz-input.mp4");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Tolvane::Core::VideoReader reader;
    Tolvane::Core::SampleBuffer frame;
    if (reader.open(path)) {
        for (double t : {0.5, 0.0, 3.0, 1.0}) reader.readFrameAt(t, frame);
        for (int i = 0; i < 8 && reader.readNextFrame(frame); ++i) {
        }
    }
    return 0;
}
