// Still-image decoding as the decode cache's workers do it for image sequences: a 1024 x 768
// picture with alpha decoded from memory (PNG written by the engine's own saver, lossless WebP),
// and the upright redraw of a JPEG that declares a quarter turn.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"
#include "RenderPlatforms/Linux/Services/Images/ImageIOSRead.h"

namespace {

using namespace Tolvane::Core;

// Builds its test pictures in memory from one computed gradient, then times only the decoding or
// the redraw. Each encoded input is a function-local static, because the library may call a
// benchmark function several times while it settles on an iteration count, and encoding should
// happen once. Rates are reported in pixels: one pass counts 1024 x 768 = 786432 items.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A smooth gradient with a soft alpha edge: compressible like real artwork, not like noise.
std::vector<uint8_t> artwork() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / kWidth);
            p[1] = static_cast<uint8_t>(y * 255 / kHeight);
            p[2] = static_cast<uint8_t>((x + y) & 0xFF);
            // The left half is opaque; from the middle, alpha drops by one every two columns.
            // Column 512 gives 255 and column 1023 gives 255 - 511 / 2 = 0, so it never goes below
            // zero.
            p[3] = static_cast<uint8_t>(x < kWidth / 2 ? 255 : 255 - (x - kWidth / 2) / 2);
        }
    }
    return rgba;
}

std::string pngBytes() {
    const std::vector<uint8_t> rgba = artwork();
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char name[] = "/tmp/tolvane-image-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    // Only the unique name is needed: the saver and the reader both open the file by path.
    close(fd);
    if (!IOSSaveImage(rgba.data(), kWidth, kHeight, name, kWidth * 4)) std::abort();
    std::ifstream in(name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(name);
    return bytes;
}

std::string webpBytes() {
    const std::vector<uint8_t> rgba = artwork();
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), kWidth, kHeight, kWidth * 4, &out);
    // Copied before WebPFree, since the encoder allocated the buffer and the string must outlive
    // it.
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

void decodeFromMemory(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        int w = 0, h = 0;
        uint8_t* pixels = IOSGetImageDataWithMemory(bytes.data(), bytes.size(), w, h);
        if (!pixels) state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(pixels);
        // The caller owns the decoded pixels. Freeing them on each pass keeps memory flat and
        // makes the release part of the timing.
        std::free(pixels);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_DecodePng(benchmark::State& state) {
    static const std::string bytes = pngBytes();
    decodeFromMemory(state, bytes);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_DecodeWebPLossless(benchmark::State& state) {
    static const std::string bytes = webpBytes();
    decodeFromMemory(state, bytes);
}
BENCHMARK(BM_DecodeWebPLossless)->Unit(benchmark::kMillisecond);

void BM_FixOrientationQuarterTurn(benchmark::State& state) {
    PlatformImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.orientation = kOrientationRight;
    image.pixels = AllocatePixels(kWidth, kHeight, true);
    for (auto _ : state) {
        // The same source image serves every pass, while the result is destroyed at the end of
        // each, so its release is timed as well.
        auto upright = ImageIOSRead::fixOrientation(image);
        benchmark::DoNotOptimize(upright);
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_FixOrientationQuarterTurn)->Unit(benchmark::kMillisecond);

}  // namespace
