#include "RenderPlatforms/Linux/Services/Media/Yuv420Converter.h"

namespace Tolvane::Core {

namespace {
// The BT.601 limited-range matrix in 16-bit fixed point (each row's scale folded in): luma
// 219/255 of (0.299, 0.587, 0.114), chroma 224/255 of the colour differences. The chroma rows
// sum to zero, so grey keeps chroma 128.
constexpr int kYR = 16829, kYG = 33039, kYB = 6416;
constexpr int kUR = -9714, kUG = -19070, kUB = 28784;
constexpr int kVR = 28784, kVG = -24103, kVB = -4681;
constexpr int kShift = 16;
constexpr int kLumaOffset = (16 << kShift) + (1 << (kShift - 1));
// Chroma takes the sum of four pixels: two more bits to shift away.
constexpr int kChromaShift = kShift + 2;
constexpr int kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));

// Two rows of pixels to two rows of luma and one row of each chroma plane. R and B sit at
// byte rOffset and bOffset of a pixel; the template arguments let each layout vectorise alone.
template <int rOffset, int bOffset>
void convertRowPair(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int width,
                    uint8_t* __restrict y0, uint8_t* __restrict y1, uint8_t* __restrict u,
                    uint8_t* __restrict v) {
    for (int x = 0; x < width; ++x) {
        const uint8_t* a = top + 4 * x;
        const uint8_t* b = bottom + 4 * x;
        y0[x] = static_cast<uint8_t>(
            (kYR * a[rOffset] + kYG * a[1] + kYB * a[bOffset] + kLumaOffset) >> kShift);
        y1[x] = static_cast<uint8_t>(
            (kYR * b[rOffset] + kYG * b[1] + kYB * b[bOffset] + kLumaOffset) >> kShift);
    }
    for (int x = 0; x < width / 2; ++x) {
        const uint8_t* a = top + 8 * x;
        const uint8_t* b = bottom + 8 * x;
        const int r = a[rOffset] + a[rOffset + 4] + b[rOffset] + b[rOffset + 4];
        const int g = a[1] + a[5] + b[1] + b[5];
        const int bl = a[bOffset] + a[bOffset + 4] + b[bOffset] + b[bOffset + 4];
        u[x] = static_cast<uint8_t>((kUR * r + kUG * g + kUB * bl + kChromaOffset) >> kChromaShift);
        v[x] = static_cast<uint8_t>((kVR * r + kVG * g + kVB * bl + kChromaOffset) >> kChromaShift);
    }
}
}  // namespace

bool Yuv420Converter::convert(const uint8_t* pixels, int stride, int width, int height,
                              PixelFormat format, const Planes& out) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (width | height) & 1 ||
        stride < width * 4) {
        return false;
    }
    for (int row = 0; row < height; row += 2) {
        const uint8_t* top = pixels + static_cast<ptrdiff_t>(row) * stride;
        uint8_t* y0 = out.data[0] + static_cast<ptrdiff_t>(row) * out.stride[0];
        uint8_t* u = out.data[1] + static_cast<ptrdiff_t>(row / 2) * out.stride[1];
        uint8_t* v = out.data[2] + static_cast<ptrdiff_t>(row / 2) * out.stride[2];
        if (format == PixelFormat::RGBA) {
            convertRowPair<0, 2>(top, top + stride, width, y0, y0 + out.stride[0], u, v);
        } else {
            convertRowPair<2, 0>(top, top + stride, width, y0, y0 + out.stride[0], u, v);
        }
    }
    return true;
}

}  // namespace Tolvane::Core
