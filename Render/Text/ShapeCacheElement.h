// One shaped glyph of a line: what shaping and font fallback found for one glyph cluster.
#pragma once

#include <cstdint>
#include <string>

typedef struct FT_FaceRec_* FT_Face;

namespace Tolvane::Core {

struct ShapeCacheElement {
    // Elements produced for the lines shaped before this one in the same shaping call.
    int32_t baseIndex = 0;
    // No face had the glyph: the fallback face's glyph 0 stands in.
    bool missingGlyph = false;
    bool isEmoji = false;
    bool isRTL = false;
    uint32_t codepoint = 0xFFFFFFFFu;  // first code point of the cluster
    int32_t advance[2] = {0, 0};       // HarfBuzz advances in whole pixels (26.6 >> 6)
    std::string script;                // the run's script tag
    FT_Face face = nullptr;
    uint32_t glyphIndex = 0xFFFFFFFFu;
    std::string text;  // UTF-8 bytes of the cluster
};

}  // namespace Tolvane::Core
