/*
 * Cuts named pieces out of a program text, puts values in place of tokens and prints numbers as
 * GLSL float literals, all on plain strings with no state kept between calls.
 */
#include "Render/Effects/Common/EffectShaderText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tolvane::Core {

namespace {

constexpr const char* kMarker = "// @piece ";

}  // namespace

std::string EffectGlslPiece(const char* text, const std::string& name) {
    if (text == nullptr) return std::string();
    const std::string all(text);
    const size_t markerLength = std::strlen(kMarker);
    // The first line that is exactly the marker and the name.
    size_t at = 0;
    for (at = all.find(kMarker); at != std::string::npos; at = all.find(kMarker, at + 1)) {
        const bool lineStart = at == 0 || all[at - 1] == '\n';
        const size_t after = at + markerLength + name.size();
        // A name that only begins a longer one fails here: "Blur" against "// @piece BlurWide"
        // puts after on the W, not on a line break.
        const bool lineEnd = after == all.size() || all[after] == '\n';
        if (lineStart && lineEnd && all.compare(at + markerLength, name.size(), name) == 0) break;
    }
    if (at == std::string::npos) return std::string();
    size_t start = all.find('\n', at);
    start = start == std::string::npos ? all.size() : start + 1;
    // Up to the next marker that starts a line.
    size_t end = start;
    for (end = all.find(kMarker, start); end != std::string::npos;
         end = all.find(kMarker, end + 1)) {
        // Marker text in the middle of a line belongs to the piece; a marker right at start makes
        // the piece empty.
        if (end == start || all[end - 1] == '\n') break;
    }
    if (end == std::string::npos) end = all.size();
    return all.substr(start, end - start);
}

void EffectReplaceToken(std::string& text, const std::string& token, const std::string& value) {
    if (token.empty()) return;
    // The search resumes behind the inserted value, so a value that contains the token (N replaced
    // by N+1) is not replaced again without end.
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
}

std::string EffectGlslFloat(double value, int digits) {
    // Must come before the clamp, which would pass a NaN through because its comparisons are all
    // false.
    if (std::isnan(value)) value = 0.0;
    value = std::clamp(value, -kMaxGlslLiteral, kMaxGlslLiteral);
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", std::clamp(digits, 1, 17), value);
    std::string literal(text);
    // %g drops a bare point, so 2 prints as "2", an integer in GLSL, and becomes "2.0"; "1e+38"
    // stays as it is.
    if (literal.find_first_of(".eEn") == std::string::npos) literal += ".0";
    return literal;
}

}  // namespace Tolvane::Core
