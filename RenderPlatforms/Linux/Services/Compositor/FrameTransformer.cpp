/*
 * Resamples by walking the output: each output pixel is mapped back through the inverse transform
 * and takes a mix of the source pixels around that point, so no output pixel is left unset.
 * configure() must succeed before draw(), which otherwise returns false. draw() changes no member,
 * only the destination picture.
 */
#include "RenderPlatforms/Linux/Services/Compositor/FrameTransformer.h"

#include <cstring>

namespace Tolvane::Core {
namespace {

// Source positions are walked in 16.16 fixed point.
constexpr int kFractionBits = 16;
constexpr int64_t kOne = int64_t(1) << kFractionBits;

}  // namespace

bool FrameTransformer::configure(const AffineTransform& transform, int outputWidth,
                                 int outputHeight) {
    if (outputWidth < 1 || outputHeight < 1) return false;
    AffineTransform inverse;
    // The members are assigned only after both checks, so a failed call keeps the previous
    // configuration.
    if (!transform.inverted(inverse)) return false;
    mTransform = transform;
    mInverse = inverse;
    mWidth = outputWidth;
    mHeight = outputHeight;
    return true;
}

bool FrameTransformer::passesUnchanged(int sourceWidth, int sourceHeight) const {
    return mTransform.isIdentity() && sourceWidth == mWidth && sourceHeight == mHeight;
}

bool FrameTransformer::draw(const PixelBuffer& src, PixelBuffer& dst) const {
    if (src.empty() || mWidth < 1) return false;
    if (!dst.allocate(mWidth, mHeight, src.format())) return false;
    const int sw = src.width();
    const int sh = src.height();
    if (passesUnchanged(sw, sh)) {
        for (int y = 0; y < mHeight; ++y) std::memcpy(dst.row(y), src.row(y), size_t(mWidth) * 4);
        return true;
    }
    // Output pixel centre (X + 0.5, Y + 0.5) maps to the source point p; the four source pixels
    // around p - 0.5 are mixed by their distances.
    const int64_t stepU = int64_t(mInverse.a * kOne);
    // One step right in the output moves the source position by the inverse's a and b, so the
    // matrix is applied only once per row. Starting each row afresh also keeps the truncation
    // error of the steps from adding up beyond one row.
    const int64_t stepV = int64_t(mInverse.b * kOne);
    const int64_t limitU = int64_t(sw) * kOne;
    const int64_t limitV = int64_t(sh) * kOne;
    for (int y = 0; y < mHeight; ++y) {
        double u0, v0;
        mInverse.apply(0.5, y + 0.5, u0, v0);
        int64_t u = int64_t(u0 * kOne);
        int64_t v = int64_t(v0 * kOne);
        uint32_t* out = reinterpret_cast<uint32_t*>(dst.row(y));
        for (int x = 0; x < mWidth; ++x, u += stepU, v += stepV) {
            if (u < 0 || v < 0 || u >= limitU || v >= limitV) {
                uint8_t* p = reinterpret_cast<uint8_t*>(out + x);
                p[0] = p[1] = p[2] = 0;
                p[3] = 255;
                continue;
            }
            // Pixel centres lie at half positions, hence the shift. For u = 1.75 the shifted value
            // is 1.25, giving x0 = 1 and fx = 64: three quarters of pixel 1 and one quarter of
            // pixel 2. Values below 0 are clamped, so the outer half pixel repeats the edge.
            int64_t su = u - kOne / 2;
            int64_t sv = v - kOne / 2;
            if (su < 0) su = 0;
            if (sv < 0) sv = 0;
            int x0 = int(su >> kFractionBits);
            int y0 = int(sv >> kFractionBits);
            int fx = int((su & (kOne - 1)) >> 8);  // 0..255
            int fy = int((sv & (kOne - 1)) >> 8);
            // The last column has no right neighbour; a zero fraction makes x1 equal x0 below, so
            // nothing is read past the row. The same holds for the last row.
            if (x0 >= sw - 1) {
                x0 = sw - 1;
                fx = 0;
            }
            if (y0 >= sh - 1) {
                y0 = sh - 1;
                fy = 0;
            }
            const int x1 = fx ? x0 + 1 : x0;
            const int y1 = fy ? y0 + 1 : y0;
            const uint8_t* r0 = src.row(y0);
            const uint8_t* r1 = src.row(y1);
            const uint8_t* p00 = r0 + x0 * 4;
            const uint8_t* p01 = r0 + x1 * 4;
            const uint8_t* p10 = r1 + x0 * 4;
            const uint8_t* p11 = r1 + x1 * 4;
            uint8_t* q = reinterpret_cast<uint8_t*>(out + x);
            // The four weights add up to 256 x 256 = 65536, so the shift by 16 divides by their
            // sum and the added 32768 rounds to nearest. The result stays within 0 to 255.
            const int w00 = (256 - fx) * (256 - fy);
            const int w01 = fx * (256 - fy);
            const int w10 = (256 - fx) * fy;
            const int w11 = fx * fy;
            for (int ch = 0; ch < 4; ++ch) {
                q[ch] = uint8_t(
                    (p00[ch] * w00 + p01[ch] * w01 + p10[ch] * w10 + p11[ch] * w11 + 32768) >> 16);
            }
        }
    }
    return true;
}

}  // namespace Tolvane::Core
