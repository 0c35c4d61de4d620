/*
 * Shapes the lines of a Text and picks a font face for each glyph. assignCodepointsFaces hands
 * each uncached line to shapeLine, which decodes it, splits it into script runs and shapes each
 * run with one candidate face after another until no glyph is missing or the faces run out. The
 * code point list and the decoded infos match index for index, and HarfBuzz clusters are indexes
 * into both, which is how a glyph finds its text again. All shaping shares one HarfBuzz buffer, so
 * its glyphs must be read before the next shape call.
 */
#include "Render/Text/FaceCollection.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>

#include "Render/Foundation/StringUtil.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/Text.h"
#include "Render/Text/TextUtil.h"

namespace Tolvane::Core {

namespace {

// The colour flag alone is not enough: without a fixed size there is no strike for LoadFace to
// select.
bool hasColorStrikes(FT_Face face) {
    return (face->face_flags & FT_FACE_FLAG_COLOR) != 0 && face->num_fixed_sizes > 0;
}

}  // namespace

// Only the length grows, so next must follow directly after this segment. Neutral text (DFLT)
// joins the run before it, and a leading neutral run takes on the script of a left-to-right run
// after it: DFLT of 2 and latn of 3 become latn of 5. A refused merge changes nothing.
bool FaceCollection::SegmentInfo::operator+=(const SegmentInfo& next) {
    // The start comparison keeps a segment from being merged with itself.
    if (script == next.script && start != next.start) {
        length += next.length;
        return true;
    }
    if (script != "inva" && next.script == "DFLT") {
        length += next.length;
        return true;
    }
    if (script != "DFLT") return false;
    if (next.isRTL() || next.script == "inva") return false;
    length += next.length;
    script = next.script;
    return true;
}

FaceCollection::FaceCollection(FT_Library /*library*/, FT_Face face, uint32_t pixelSize)
    : face(face), buffer(hb_buffer_create()), pixelWidth(pixelSize), pixelHeight(pixelSize) {}

// Each cached font holds a reference on its FT_Face, taken when it was created; destroying the
// font gives that reference back.
FaceCollection::~FaceCollection() {
    for (auto& entry : mFonts) hb_font_destroy(entry.second);
    hb_buffer_destroy(buffer);
}

// The size is state of the FT_Face itself, which others may change between uses, so shape sets it
// again before each run. With colour strikes pixelSize is ignored.
bool FaceCollection::LoadFace(FT_Face face, uint32_t pixelSize) {
    if (face == nullptr) return false;
    if (hasColorStrikes(face)) {
        if (FT_Select_Size(face, face->num_fixed_sizes - 1) != 0) {
            ZELogWarn("Could not request the font size (fixed)");
            return false;
        }
        return true;
    }
    if (FT_Set_Pixel_Sizes(face, pixelSize, pixelSize) != 0) {
        ZELogWarn("Could not request the font size (in pixels)");
        return false;
    }
    return true;
}

// The infos point into line's own bytes, so line must outlive them and stay unmodified. Line
// breaks are left out.
void FaceCollection::getCodepointInfos(const std::string& line, std::vector<CodepointInfo>& out) {
    const char* text = line.c_str();
    size_t at = 0;
    while (at < line.size()) {
        int32_t length = 0;
        const uint32_t c = TextUtil::Utf8ToUtf32(text + at, length);
        // A length of 0 means nothing was decoded; stepping one byte on keeps the loop from
        // standing still.
        if (length == 0 || (length == 1 && (c == '\n' || c == '\r'))) {
            ++at;
            continue;
        }
        out.push_back(CodepointInfo{c, text + at, length});
        at += static_cast<size_t>(length);
    }
}

void FaceCollection::extractCodepoints(const std::vector<CodepointInfo>& infos,
                                       std::vector<uint32_t>& out) {
    for (const CodepointInfo& info : infos) out.push_back(info.codepoint);
}

hb_script_t FaceCollection::getScriptByCodepoint(uint32_t codepoint) {
    // Unicode files the Arabic question mark under the common script; naming it Arabic keeps it
    // inside the right-to-left run. It is tested first so that the symbol check cannot claim it.
    if (codepoint == 0x061F) return HB_SCRIPT_ARABIC;
    if (TextUtil::isSymbols(codepoint)) return HB_SCRIPT_INVALID;
    return hb_unicode_script(hb_unicode_funcs_get_default(), codepoint);
}

// Other segments keep their index, and each swapped segment takes its start and length along. For
// right-to-left A, B, C around a neutral n, the list A n B C becomes C n B A. A bad or
// single-element range is ignored.
void FaceCollection::sort(std::vector<SegmentInfo>& segments, int32_t first, int32_t last) {
    if (first < 0 || last >= static_cast<int32_t>(segments.size()) || first >= last) return;
    int32_t i = first;
    int32_t j = last;
    while (true) {
        while (i < j && !segments[i].isRTL()) ++i;
        while (j > i && !segments[j].isRTL()) --j;
        if (i >= j) break;
        std::swap(segments[i], segments[j]);
        ++i;
        --j;
    }
}

void FaceCollection::classifyCodepointsWithHarfBuzz(std::vector<uint32_t>& codepoints,
                                                    std::vector<SegmentInfo>& out) {
    // Raw runs of one script.
    std::vector<SegmentInfo> raw;
    hb_script_t current = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < codepoints.size(); ++i) {
        const hb_script_t script = getScriptByCodepoint(codepoints[i]);
        // The empty test is needed because current starts as HB_SCRIPT_INVALID, which is also the
        // script of a symbol in first place.
        if (raw.empty() || script != current) {
            SegmentInfo segment;
            segment.start = static_cast<int32_t>(i);
            segment.script = TextUtil::scriptLongText(script);
            // HarfBuzz reports an invalid direction for scripts written either way; those count as
            // left-to-right here.
            segment.direction = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL
                                    ? HB_DIRECTION_RTL
                                    : HB_DIRECTION_LTR;
            raw.push_back(std::move(segment));
            current = script;
        }
        ++raw.back().length;
    }

    // Merging; a neutral run absorbed last into a right-to-left run is given back.
    size_t next = 0;
    while (next < raw.size()) {
        SegmentInfo merged = raw[next++];
        size_t absorbed = 0;
        while (next < raw.size() && (merged += raw[next])) {
            ++next;
            ++absorbed;
        }
        // Neutral text between two Arabic runs stays absorbed, but at the end it goes back to open
        // the next segment: arab 4, DFLT 1, latn 3 ends as arab 4 and latn 4. The loop still
        // advances, since at least the first raw run was consumed.
        if (absorbed > 0 && merged.isRTL() && raw[next - 1].script == "DFLT") {
            merged.length -= raw[next - 1].length;
            --next;
        }
        out.push_back(std::move(merged));
    }

    // Display order of right-to-left stretches.
    for (size_t i = 0; i < out.size();) {
        if (!out[i].isRTL()) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < out.size() && (out[j].isRTL() || out[j].script == "DFLT")) ++j;
        // A stretch may end in neutral segments; sort passes over them.
        if (j - i > 1) sort(out, static_cast<int32_t>(i), static_cast<int32_t>(j - 1));
        i = j;
    }

    // Digits of right-to-left runs reversed, so that the shaper's reversal shows them in order.
    for (const SegmentInfo& segment : out) {
        if (!segment.isRTL()) continue;
        const auto begin = codepoints.begin() + segment.start;
        const auto end = begin + segment.length;
        for (auto it = begin; it != end;) {
            if (!TextUtil::isDigital(*it)) {
                ++it;
                continue;
            }
            auto stop = it;
            while (stop != end && TextUtil::isDigital(*stop)) ++stop;
            // Changes the code point list only, so from here on it can differ from the decoded
            // infos; shapeLine checks for that when it collects a glyph's text. The digits 1 2 3
            // become 3 2 1 in place, and segment bounds stay valid.
            std::reverse(it, stop);
            it = stop;
        }
    }
}

hb_font_t* FaceCollection::fontFor(FT_Face ftFace) {
    auto found = mFonts.find(ftFace);
    if (found != mFonts.end()) {
        // The face's size may have changed since: let HarfBuzz take it up.
        hb_ft_font_changed(found->second);
        return found->second;
    }
    hb_font_t* font = hb_ft_font_create_referenced(ftFace);
    mFonts.emplace(ftFace, font);
    return font;
}

// Leaves the result in the shared buffer, replacing that of the previous call.
bool FaceCollection::shape(FT_Face ftFace, const std::vector<uint32_t>& codepoints,
                           const SegmentInfo& segment) {
    if (!loadFace(ftFace)) return false;
    hb_font_t* font = fontFor(ftFace);
    hb_buffer_clear_contents(buffer);
    // The whole line is passed with the segment as a window, so HarfBuzz sees the neighbouring
    // characters as context and numbers clusters from the start of the line, not of the segment.
    hb_buffer_add_codepoints(buffer, codepoints.data(), static_cast<int>(codepoints.size()),
                             static_cast<unsigned int>(segment.start), segment.length);
    // Clearing the buffer also reset its script and direction, so they are guessed afresh for each
    // run.
    hb_buffer_guess_segment_properties(buffer);
    if (TextUtil::useFallbackShaper(segment.script)) {
        static const char* const kShapers[] = {"fallback", "coretext", "ot", nullptr};
        hb_shape_full(font, buffer, nullptr, 0, kShapers);
    } else {
        hb_shape(font, buffer, nullptr, 0);
    }
    return true;
}

// For each segment, run holds one element per glyph and filled tells which of them already have a
// face. Faces are tried in order, and finished runs are appended to elements in display order.
void FaceCollection::shapeLine(const std::string& line, int32_t baseIndex,
                               std::vector<ShapeCacheElement>& elements) {
    std::vector<CodepointInfo> infos;
    getCodepointInfos(line, infos);
    std::vector<uint32_t> codepoints;
    extractCodepoints(infos, codepoints);
    std::vector<SegmentInfo> segments;
    classifyCodepointsWithHarfBuzz(codepoints, segments);

    std::vector<ShapeCacheElement> run;
    std::vector<bool> filled;
    std::vector<uint32_t> clusters;
    std::vector<uint32_t> clusterCodepoints;
    for (const SegmentInfo& segment : segments) {
        if (segment.length == 0) {
            ZELogWarn("segment length is 0, continue");
            continue;
        }
        std::deque<FT_Face> faces = FontRegistry::FindFontFaceByScript(segment.script);
        // Few faces for the script: the registered ones follow as a wider net. A face listed twice
        // merely gets a second try.
        if (faces.size() <= 2) {
            const std::deque<FT_Face> all = FontRegistry::FindFontFaceByScript("");
            faces.insert(faces.end(), all.begin(), all.end());
        }
        if (face != nullptr) faces.push_front(face);

        run.clear();
        filled.clear();
        int32_t best = 0;
        bool completed = false;
        const uint32_t segmentEnd = static_cast<uint32_t>(segment.start + segment.length);
        for (FT_Face candidate : faces) {
            if (candidate == nullptr || !shape(candidate, codepoints, segment)) continue;
            unsigned int n = 0;
            const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &n);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
            int32_t k = 0;
            for (unsigned int o = 0; o < n; ++o) k += glyphs[o].codepoint != 0 ? 1 : 0;
            bool fillAll = false;
            // Slots of two faces can be matched only when both give the same number of glyphs, so
            // a different count starts the run over.
            if (n != run.size()) {
                run.assign(n, ShapeCacheElement());
                filled.assign(n, false);
                best = k;
                fillAll = true;
            } else if (k > best) {
                best = k;
                fillAll = true;
            }
            // A cluster's code points run up to the next larger cluster of the run.
            clusters.clear();
            for (unsigned int o = 0; o < n; ++o) clusters.push_back(glyphs[o].cluster);
            // Sorted because right-to-left runs deliver their clusters in falling order, while the
            // search below needs them rising.
            std::sort(clusters.begin(), clusters.end());
            for (unsigned int o = 0; o < n; ++o) {
                if (!fillAll && filled[o]) continue;
                const uint32_t c = glyphs[o].cluster;
                if (c >= codepoints.size()) continue;
                ShapeCacheElement& element = run[o];
                if (glyphs[o].codepoint == 0) {
                    // Keeps what it has; a glyph no face has still knows its characters.
                    if (filled[o]) continue;
                }
                // With clusters 3, 3, 5 and a segment end of 7, cluster 3 covers code points 3 and
                // 4, and cluster 5 covers 5 and 6. Glyphs sharing a cluster get the same text.
                const auto after = std::upper_bound(clusters.begin(), clusters.end(), c);
                const uint32_t end =
                    std::min<uint32_t>(after == clusters.end() ? segmentEnd : *after,
                                       static_cast<uint32_t>(codepoints.size()));
                clusterCodepoints.clear();
                element.text.clear();
                for (uint32_t i = c; i < end; ++i) {
                    clusterCodepoints.push_back(codepoints[i]);
                    // The original bytes serve as long as the code point is still the decoded one;
                    // a reversed digit must be encoded anew.
                    if (codepoints[i] == infos[i].codepoint)
                        element.text.append(infos[i].utf8,
                                            static_cast<size_t>(infos[i].byteLength));
                    else
                        StringUtil::appendUTF8(codepoints[i], element.text);
                }
                if (clusterCodepoints.empty()) clusterCodepoints.push_back(codepoints[c]);
                element.baseIndex = baseIndex;
                element.isRTL = segment.isRTL();
                element.script = segment.script;
                element.codepoint = codepoints[c];
                // HarfBuzz gives advances in 1/64 pixel here; the shift drops the fraction, so 650
                // becomes 10.
                element.advance[0] = positions[o].x_advance >> 6;
                element.advance[1] = positions[o].y_advance >> 6;
                element.isEmoji = TextUtil::isEmoji(clusterCodepoints);
                if (glyphs[o].codepoint == 0) continue;
                element.face = candidate;
                element.glyphIndex = glyphs[o].codepoint;
                filled[o] = true;
            }
            completed =
                n == 0 || std::all_of(filled.begin(), filled.end(), [](bool f) { return f; });
            if (completed) break;
        }
        if (!completed && !run.empty()) {
            // Chosen once and kept for later segments: the collection's own face, else the first
            // registered one. It stays null when there is neither.
            if (fallbackFace == nullptr) {
                fallbackFace = face;
                if (fallbackFace == nullptr) {
                    const std::deque<FT_Face> all = FontRegistry::FindFontFaceByScript("");
                    if (!all.empty()) fallbackFace = all.front();
                }
            }
            for (size_t o = 0; o < run.size(); ++o) {
                if (filled[o]) continue;
                run[o].face = fallbackFace;
                // Index 0 is the font's missing-glyph shape. The element keeps the text and
                // advance noted above, so the characters are not lost.
                run[o].glyphIndex = 0;
                run[o].missingGlyph = true;
                run[o].isEmoji = false;
            }
        }
        elements.insert(elements.end(), run.begin(), run.end());
    }
}

void FaceCollection::assignCodepointsFaces(Text& text) {
    // Held for the whole call, because the registry's faces are resized and read throughout. The
    // mutex is recursive, so the same thread may lock it again further down.
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    const std::vector<std::string> lines = text.getLines();
    int32_t produced = 0;
    for (const std::string& line : lines) {
        if (text.isShapeCacheContainsLine(line)) continue;
        std::vector<ShapeCacheElement> elements;
        shapeLine(line, produced, elements);
        // Counted before the elements are moved into the cache, which would leave the vector
        // without them.
        produced += static_cast<int32_t>(elements.size());
        text.insertShapeCache(line, std::move(elements));
    }
}

// Without a library the version prints as 0.0.0.
void FaceCollection::getFreeType2Version(FT_Library library) {
    FT_Int major = 0, minor = 0, patch = 0;
    if (library != nullptr) FT_Library_Version(library, &major, &minor, &patch);
    std::printf("freetype version: %d.%d.%d\n", major, minor, patch);
}

// Asks the HarfBuzz library in use at run time, not the headers compiled against.
void FaceCollection::getHarfbuzzVersion() {
    unsigned int major = 0, minor = 0, micro = 0;
    hb_version(&major, &minor, &micro);
    std::printf("harfbuzz version: %u.%u.%u\n", major, minor, micro);
}

}  // namespace Tolvane::Core
