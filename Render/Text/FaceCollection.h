// Shaping and font fallback: turns the lines of a Text into shaped glyph records. Each line is
// decoded into code points, split into runs of one script and direction, right-to-left runs are
// reordered for display, and every run is shaped with HarfBuzz (FreeType binding), taking each
// glyph from the first face that has it: the text's own face, then the faces filed under the
// run's script, then every registered face. Used by one thread, under FontRegistry::Mutex().
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <hb.h>

#include "Render/Text/ShapeCacheElement.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace Tolvane::Core {

class Text;

class FaceCollection {
public:
    struct CodepointInfo {
        uint32_t codepoint = 0;
        const char* utf8 = nullptr;  // first byte inside the line text
        int32_t byteLength = 0;
    };

    struct SegmentInfo {
        int32_t start = 0;
        int32_t length = 0;
        std::string script;                           // OpenType tag, "DFLT" or "inva"
        hb_direction_t direction = HB_DIRECTION_LTR;  // LTR (4) or RTL (5)

        bool isRTL() const { return direction == HB_DIRECTION_RTL; }
        // Merges next into this segment when the merge rules allow it.
        bool operator+=(const SegmentInfo& next);
    };

    // The library is not kept.
    FaceCollection(FT_Library library, FT_Face face, uint32_t pixelSize);
    ~FaceCollection();
    FaceCollection(const FaceCollection&) = delete;
    FaceCollection& operator=(const FaceCollection&) = delete;

    // Shapes every line of the text not yet in its shape cache and stores the result there.
    void assignCodepointsFaces(Text& text);
    // Sets the collection's pixel size on the face (a colour bitmap font selects its last
    // strike instead); false, with a warning, when the size cannot be set.
    bool loadFace(FT_Face face) const { return LoadFace(face, pixelWidth); }
    static bool LoadFace(FT_Face face, uint32_t pixelSize);

    static void getCodepointInfos(const std::string& line, std::vector<CodepointInfo>& out);
    static void extractCodepoints(const std::vector<CodepointInfo>& infos,
                                  std::vector<uint32_t>& out);
    static hb_script_t getScriptByCodepoint(uint32_t codepoint);
    // Splits code points into merged, display-ordered runs; digits inside right-to-left runs
    // are reversed in the code point list.
    static void classifyCodepointsWithHarfBuzz(std::vector<uint32_t>& codepoints,
                                               std::vector<SegmentInfo>& out);
    // Swaps the right-to-left segments of [first, last] pairwise from the outside in.
    static void sort(std::vector<SegmentInfo>& segments, int32_t first, int32_t last);
    static void getFreeType2Version(FT_Library library);
    static void getHarfbuzzVersion();

    FT_Face face = nullptr;
    hb_buffer_t* buffer = nullptr;
    FT_Face fallbackFace = nullptr;
    uint32_t pixelWidth = 0;
    uint32_t pixelHeight = 0;

private:
    // Shapes the segment of the line's code points with the face; false when the face's size
    // cannot be set.
    bool shape(FT_Face face, const std::vector<uint32_t>& codepoints, const SegmentInfo& segment);
    void shapeLine(const std::string& line, int32_t baseIndex,
                   std::vector<ShapeCacheElement>& elements);
    hb_font_t* fontFor(FT_Face face);

    // HarfBuzz fonts of the faces used, kept for the collection's life.
    std::map<FT_Face, hb_font_t*> mFonts;
};

}  // namespace Tolvane::Core
