#include "RenderPlatforms/Linux/Services/Media/Yuv420Converter.h"

#include <cstring>

namespace Tolvane::Core {

namespace {

// The BT.601 limited-range matrix in 15-bit fixed point: luma rows scaled by 219/255, chroma
// rows by 224/255. Each chroma row sums to zero, so greys get exactly 128.
constexpr int kShift = 15;
constexpr int32_t kYR = 8414;    // 0.299 * 219 / 255
constexpr int32_t kYG = 16519;   // 0.587 * 219 / 255
constexpr int32_t kYB = 3208;    // 0.114 * 219 / 255
constexpr int32_t kUR = -4857;   // -0.168736 * 224 / 255
constexpr int32_t kUG = -9535;   // -0.331264 * 224 / 255
constexpr int32_t kUB = 14392;   // 0.5 * 224 / 255
constexpr int32_t kVR = 14392;   // 0.5 * 224 / 255
constexpr int32_t kVG = -12052;  // -0.418688 * 224 / 255
constexpr int32_t kVB = -2340;   // -0.081312 * 224 / 255
// Offsets with the rounding half: luma from one pixel, chroma from the sum of four (two more
// bits).
constexpr int32_t kYOffset = (16 << kShift) + (1 << (kShift - 1));
constexpr int32_t kCOffset = (128 << (kShift + 2)) + (1 << (kShift + 1));

// Pixels are read as 32-bit words (little-endian: byte k at bits 8k), which vectorises better
// than reading bytes four apart.
inline uint32_t word(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// One row of luma. R sits at byte kR of a pixel, B at byte 2 - kR.
template <int kR>
void lumaRow(const uint8_t* row, int width, uint8_t* out) {
    constexpr int kB = 2 - kR;
    for (int x = 0; x < width; ++x) {
        const uint32_t w = word(row + x * 4);
        const int32_t r = int32_t((w >> (8 * kR)) & 0xFF);
        const int32_t g = int32_t((w >> 8) & 0xFF);
        const int32_t b = int32_t((w >> (8 * kB)) & 0xFF);
        out[x] = uint8_t((kYR * r + kYG * g + kYB * b + kYOffset) >> kShift);
    }
}

// One row of each chroma plane from a pair of picture rows.
template <int kR>
void chromaRow(const uint8_t* top, const uint8_t* bottom, int half, uint8_t* u, uint8_t* v) {
    constexpr int kB = 2 - kR;
    for (int x = 0; x < half; ++x) {
        const uint32_t a = word(top + x * 8);
        const uint32_t b = word(top + x * 8 + 4);
        const uint32_t c = word(bottom + x * 8);
        const uint32_t d = word(bottom + x * 8 + 4);
        // Sums of the four pixels per channel: bytes added in 16-bit lanes cannot carry over.
        const uint32_t evenLanes =
            (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF);
        const uint32_t oddLanes = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) +
                                  ((c >> 8) & 0x00FF00FF) + ((d >> 8) & 0x00FF00FF);
        const int32_t sumR = int32_t((evenLanes >> (8 * kR)) & 0xFFFF);
        const int32_t sumG = int32_t(oddLanes & 0xFFFF);
        const int32_t sumB = int32_t((evenLanes >> (8 * kB)) & 0xFFFF);
        u[x] = uint8_t((kUR * sumR + kUG * sumG + kUB * sumB + kCOffset) >> (kShift + 2));
        v[x] = uint8_t((kVR * sumR + kVG * sumG + kVB * sumB + kCOffset) >> (kShift + 2));
    }
}

template <int kR>
void convertRows(const uint8_t* top, const uint8_t* bottom, int width, uint8_t* yTop,
                 uint8_t* yBottom, uint8_t* u, uint8_t* v) {
    lumaRow<kR>(top, width, yTop);
    lumaRow<kR>(bottom, width, yBottom);
    chromaRow<kR>(top, bottom, width / 2, u, v);
}

}  // namespace

bool Yuv420Converter::convert(const uint8_t* pixels, int stride, int width, int height,
                              PixelFormat format, uint8_t* const planes[3],
                              const int planeStrides[3]) {
    if (pixels == nullptr || planes == nullptr || planeStrides == nullptr) return false;
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
    if (planes[0] == nullptr || planes[1] == nullptr || planes[2] == nullptr) return false;
    if (stride / 4 < width || planeStrides[0] < width || planeStrides[1] < width / 2 ||
        planeStrides[2] < width / 2) {
        return false;
    }
    for (int y = 0; y < height; y += 2) {
        const uint8_t* top = pixels + static_cast<ptrdiff_t>(y) * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* yTop = planes[0] + static_cast<ptrdiff_t>(y) * planeStrides[0];
        uint8_t* yBottom = yTop + planeStrides[0];
        uint8_t* u = planes[1] + static_cast<ptrdiff_t>(y / 2) * planeStrides[1];
        uint8_t* v = planes[2] + static_cast<ptrdiff_t>(y / 2) * planeStrides[2];
        if (format == PixelFormat::RGBA)
            convertRows<0>(top, bottom, width, yTop, yBottom, u, v);
        else
            convertRows<2>(top, bottom, width, yTop, yBottom, u, v);
    }
    return true;
}

}  // namespace Tolvane::Core
