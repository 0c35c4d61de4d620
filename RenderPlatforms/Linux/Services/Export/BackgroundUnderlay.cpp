#include "RenderPlatforms/Linux/Services/Export/BackgroundUnderlay.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tolvane::Core {

namespace {

uint8_t level(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// x / 255 rounded to the nearest for 0 <= x <= 255 * 255.
inline uint32_t divide255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

#if defined(__SSE2__)
// The opaque case four pixels at a time in 16-bit lanes: s a + c (255 - a) + 128 is at most
// 255 * 255 + 128 and x + (x >> 8) at most 65407, so nothing wraps, and the division by 255 is
// divide255's. Returns the pixels done.
int composeOpaqueSse2(const uint8_t* src, uint8_t* dst, int width, const uint8_t* levels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i colour =
        _mm_setr_epi16(levels[0], levels[1], levels[2], 0, levels[0], levels[1], levels[2], 0);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto blend = [&](__m128i pixels) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels, 0xFF), 0xFF);
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(pixels, alpha),
                                  _mm_mullo_epi16(colour, _mm_sub_epi16(full, alpha)));
        x = _mm_add_epi16(x, half);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x * 4));
        // Four opaque pixels (a background shape under everything makes most of them so) hide
        // the colour: they are kept as they are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), p);
            continue;
        }
        const __m128i low = blend(_mm_unpacklo_epi8(p, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(p, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4),
                         _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
    return x;
}
#endif

}  // namespace

BackgroundUnderlay::BackgroundUnderlay(const ColorT<float>& colour)
    : mColour{std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
              std::clamp(colour.b, 0.0f, 1.0f), std::clamp(colour.a, 0.0f, 1.0f)},
      mLevels{level(colour.r), level(colour.g), level(colour.b), level(colour.a)},
      mOpaque(colour.a >= 1.0f) {}

void BackgroundUnderlay::composeRow(const uint8_t* src, uint8_t* dst, int width) const {
    if (mOpaque) {
        // alpha is 1 and w = s.a: colour = c + (s - c) s.a, in whole levels.
        const uint32_t r = mLevels[0], g = mLevels[1], b = mLevels[2];
        int x = 0;
#if defined(__SSE2__)
        x = composeOpaqueSse2(src, dst, width, mLevels);
#endif
        for (; x < width; ++x) {
            const uint8_t* s = src + x * 4;
            uint8_t* d = dst + x * 4;
            const uint32_t a = s[3];
            const uint32_t rest = 255 - a;
            d[0] = static_cast<uint8_t>(divide255(s[0] * a + r * rest));
            d[1] = static_cast<uint8_t>(divide255(s[1] * a + g * rest));
            d[2] = static_cast<uint8_t>(divide255(s[2] * a + b * rest));
            d[3] = 255;
        }
        return;
    }
    if (mColour[3] <= 0.0f) {
        // Over nothing a pixel stays as it is (w is 1), and a transparent one becomes
        // transparent black.
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = src + x * 4;
            uint8_t* d = dst + x * 4;
            const uint8_t keep = s[3] != 0 ? 0xFF : 0x00;
            d[0] = s[0] & keep;
            d[1] = s[1] & keep;
            d[2] = s[2] & keep;
            d[3] = s[3];
        }
        return;
    }
    const float cr = mColour[0], cg = mColour[1], cb = mColour[2], ca = mColour[3];
    constexpr float kInv255 = 1.0f / 255.0f;
    for (int x = 0; x < width; ++x) {
        const uint8_t* s = src + x * 4;
        uint8_t* d = dst + x * 4;
        const float sa = s[3] * kInv255;
        const float alpha = sa + ca * (1.0f - sa);
        const float w = alpha > 0.0f ? sa / alpha : 0.0f;
        const float keep = alpha > 0.0f ? 1.0f - w : 0.0f;
        d[0] = static_cast<uint8_t>((keep * cr + w * s[0] * kInv255) * 255.0f + 0.5f);
        d[1] = static_cast<uint8_t>((keep * cg + w * s[1] * kInv255) * 255.0f + 0.5f);
        d[2] = static_cast<uint8_t>((keep * cb + w * s[2] * kInv255) * 255.0f + 0.5f);
        d[3] = static_cast<uint8_t>(alpha * 255.0f + 0.5f);
    }
}

void BackgroundUnderlay::fillRow(uint8_t* dst, int width) const {
    // Over a transparent pixel w is 0: the colour itself, or transparent black without one.
    const bool any = mColour[3] > 0.0f;
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) dst[x * 4 + c] = any ? mLevels[c] : 0;
    }
}

}  // namespace Tolvane::Core
