// Feeds arbitrary bytes to the GIF frame source as a file: scanning, lazy decoding and composing
// frames in and out of order must fail cleanly, never crash or read out of bounds.
#include <cstdio>
#include <cstdlib>

#include "Render/Sources/GifSourceProvider.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = Tolvane::Core::TempDirectory::filePath("fuzz-input.gif");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    Tolvane::Core::GifSourceProvider provider(path, true);
    if (provider.isValid()) {
        for (long long frame : {0LL, 45LL, 3LL, 1000LL, 1LL, 44LL}) provider.readNextFrame(frame);
        std::free(provider.getCurrentFrameData());
    }
    return 0;
}
