/*
 * Interleaves two float channels, four frames at a time where SSE2 is available, and hashes text.
 */
#include "Audio/AudioFunctions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tolvane::Audio {

void InterleaveFloatChannel2(const float* left, const float* right, float* out,
                             int frames) noexcept {
    int i = 0;
#if defined(__SSE2__)
    // Ten frames take two passes here and leave two to the scalar loop; the loads and stores need
    // no 16-byte alignment.
    for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm_storeu_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_storeu_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
    }
#endif
    for (; i < frames; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
}

int64_t HashCode(const std::string& text) noexcept {
    uint64_t hash = 0;
    // The signed char cast gives the same hash on platforms whose char is unsigned; "ab" yields 97
    // × 101 + 98 = 9895.
    for (char c : text)
        hash =
            hash * 101u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return static_cast<int64_t>(hash);
}

}  // namespace Tolvane::Audio
