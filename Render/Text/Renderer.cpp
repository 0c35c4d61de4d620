/*
 * Turns shaped text into positioned characters. A pass first measures the font (initLayoutParam),
 * then makes a bitmap or vector paths for each shaped glyph (renderAll, renderLine, renderGlyph),
 * and then sets pen positions and stores the result in `lines`. There are three ways to position:
 * one output line per source line, wrapping into a box, and a search for the box scale at which
 * the wrapped text fits; the last two share fillSourceLine. The measuring must come first because
 * renderGlyph reads the ascender height. faceSizes records the pixel size of faces during a pass
 * and is emptied after rendering or layout, while bitmapCache keeps emoji bitmaps across passes.
 */
#include "Render/Text/Renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLPath.h"
#include "Render/Text/FaceCollection.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/Text.h"
#include "Render/Text/TextBox.h"
#include "Render/Text/TextUtil.h"

namespace Tolvane::Core {

namespace {

bool hasColor(FT_Face face) { return (face->face_flags & FT_FACE_FLAG_COLOR) != 0; }

std::shared_ptr<PLPath> rectPath(const RectT<float>& r) {
    return PLPath::rect(RectT<double>(r.x, r.y, r.width, r.height));
}

// Advancing the pen past c: its advance, plus tracking unless its letters join.
float advanceOf(const Character& c, float kerning) {
    return static_cast<float>(c.advance.x) + (c.isJoiningScript ? 0.0f : kerning);
}

bool isBreakable(const Character& c) { return c.isSpace() || TextUtil::isSingleWord(c.codepoint); }

}  // namespace

// The fixed geometry of one layout attempt, read by fillSourceLine. The moving parts, y and the
// line being filled, are passed beside it. The fit search changes just `right` between attempts.
struct Renderer::Frame {
    float x0 = 0;     // left edge
    float right = 0;  // right edge E
    float kerning = 0;
    int32_t lineHeight = 0;
    float verticalOffset = 0;  // D: non-upright characters in vertical text
    bool vertical = false;
};

Renderer::Renderer() : emojiRenderer(std::make_unique<RenderIosEmoji>(kEmojiSize)) {}

// Null means not drawn yet. The key is the emoji's text without a font size: the bitmaps are drawn
// at kEmojiSize and scaled through the glyph box, so one serves text of different sizes.
std::shared_ptr<Character::BitmapBuffer> Renderer::getBitmapBuffer(const std::string& text) const {
    auto found = bitmapCache.find(text);
    return found == bitmapCache.end() ? nullptr : found->second;
}

void Renderer::insertBitmapBuffer(const std::string& text,
                                  std::shared_ptr<Character::BitmapBuffer> buffer) {
    bitmapCache[text] = std::move(buffer);
}

// The size is recorded only after FreeType accepted it, so a failure leaves the earlier entry. A
// glyph loaded before the call keeps its old size, which is why callers load it again.
bool Renderer::setFaceSize(FT_Face face, int32_t size) {
    if (!FaceCollection::LoadFace(face, static_cast<uint32_t>(size))) return false;
    faceSizes[face] = size;
    return true;
}

// Appends the characters of one source line to out. It relies on the line having been shaped into
// the text's cache and appends nothing otherwise. A glyph that renderGlyph rejects is dropped, and
// n counts the kept ones, so text indices stay dense.
void Renderer::renderLine(std::vector<Character>& out, Text& text, const std::string& line) {
    const std::vector<ShapeCacheElement>* cached = text.findShapeCache(line);
    if (cached == nullptr) return;
    const std::vector<ShapeCacheElement>& elements = *cached;
    uint32_t n = 0;
    const size_t first = out.size();
    for (const ShapeCacheElement& element : elements) {
        Character c;
        c.isEmoji = element.isEmoji;
        c.isRTL = element.isRTL;
        c.codepoint = element.codepoint;
        c.script = element.script;
        c.text = element.text;
        c.glyphIndex = element.glyphIndex;
        c.face = element.face;
        c.baseIndex = static_cast<uint32_t>(element.baseIndex);
        c.isJoiningScript = TextUtil::scriptIsLigature(element.script);
        c.spaceGlyphIndex = c.face != nullptr ? FT_Get_Char_Index(c.face, 32) : 0;
        c.textIndex = n + c.baseIndex;
        c.advance.x = element.advance[0];
        // This records the size without setting it: a face first met here is taken to stand at the
        // text's pixel width already. renderGlyph compares against the entry to decide whether to
        // resize.
        if (c.face != nullptr && faceSizes.count(c.face) == 0)
            faceSizes[c.face] = static_cast<int32_t>(text.getFontPixelWidth());
        // A glyph the shaper could not find has no useful shaped advance, so renderGlyph is told
        // to use its fallback advance instead.
        if (renderGlyph(text, c, !element.missingGlyph)) {
            out.push_back(std::move(c));
            ++n;
        }
    }

    // Word and join ranges.
    const size_t end = out.size();
    // Ranges are inclusive and count from the start of this line. "ab cd" with baseIndex 0 gives a
    // and b the range 0 to 1, the space 2 to 2, and c and d 3 to 4.
    size_t a = first;
    while (a < end) {
        while (a < end && out[a].isSpace()) {
            out[a].wordStart = out[a].wordEnd = static_cast<uint32_t>(a - first);
            ++a;
        }
        if (a >= end) break;
        size_t b = a;
        while (b < end && !out[b].isSpace()) ++b;
        for (size_t k = a; k < b; ++k) {
            out[k].wordStart = static_cast<uint32_t>(a - first) + out[k].baseIndex;
            out[k].wordEnd = static_cast<uint32_t>(b - 1 - first) + out[k].baseIndex;
        }
        // Within the word, each unbroken run of joining-script characters gets its own range;
        // other characters keep their default join fields.
        for (size_t p = a; p < b;) {
            if (!out[p].isJoiningScript) {
                ++p;
                continue;
            }
            size_t q = p;
            while (q < b && out[q].isJoiningScript) ++q;
            for (size_t k = p; k < q; ++k) {
                out[k].joinStart = static_cast<uint32_t>(p - first) + out[k].baseIndex;
                out[k].joinEnd = static_cast<uint32_t>(q - 1 - first) + out[k].baseIndex;
            }
            p = q;
        }
        a = b;
    }
}

// Fills in image or paths, box, bearing, advance and centre by one of three routes: emoji through
// the emoji renderer, other glyphs without an outline as a bitmap, and outlines as paths. False
// makes renderLine drop the character. Boxes have y downwards with the baseline at 0, so the part
// above the baseline is negative.
bool Renderer::renderGlyph(Text& text, Character& c, bool useShapedAdvance) {
    if (c.face == nullptr) return false;
    const int32_t P = static_cast<int32_t>(text.getFontPixelWidth());
    const int32_t A = text.ascenderHeight;
    const bool vertical = text.getIsVertical();
    // In vertical text these characters stand upright. The flag steers the centring below and the
    // pen placement in the layout methods.
    if (vertical && (TextUtil::isSingleWord(c.codepoint) || c.isEmoji)) c.isRotating = true;

    if (c.isEmoji) {
        if (c.text.empty()) return false;
        std::shared_ptr<Character::BitmapBuffer> buffer = getBitmapBuffer(c.text);
        if (!buffer) {
            buffer = std::make_shared<Character::BitmapBuffer>();
            buffer->data = emojiRenderer->renderEmojiWithWidth(c.text.c_str());
            if (buffer->data == nullptr) return false;
            buffer->width = emojiRenderer->width;
            buffer->height = emojiRenderer->height;
            buffer->rowBytes = buffer->width * 4;
            buffer->size = buffer->rowBytes * buffer->height;
            insertBitmapBuffer(c.text, buffer);
        }
        c.setBitmapBuffer(buffer);
        const float d = static_cast<float>(P) / static_cast<float>(kEmojiSize);
        c.size = Vec2i(P, static_cast<int32_t>(80 * d));
        // Centres the box at half the ascender height above the baseline, or on the pen line when
        // rotating. With d = 0.5 and A = 30, g = (28 - 30) / 2 = -1, so the box runs from -1 - 34
        // = -35 down to 5, and its middle is -15.
        const float g = (c.isRotating ? 56 * d : 56 * d - static_cast<float>(A)) * 0.5f;
        c.glyphBox =
            RectT<float>(0, g - 68 * d, static_cast<float>(c.size.x), static_cast<float>(c.size.y));
        c.bearing =
            Vec2i(0, static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(68 * d)) - g));
        // The shaped advance is replaced: an emoji moves the pen by its drawn width, whatever its
        // font reported.
        c.advance = c.size;
        c.paths.assign(1, rectPath(c.glyphBox));
        c.isBitmap = true;
        c.pixelMode = Character::kPixelModeBGRA;
        c.centerOffset = Vec2T<float>(
            static_cast<float>(static_cast<int32_t>((vertical ? c.size.x : c.advance.x) * 0.5f)),
            0);
        return true;
    }

    FT_Face face = c.face;
    // For a face without colour, embedded bitmaps are refused so that FreeType delivers the
    // scalable outline.
    const FT_Int32 loadFlags = hasColor(face) ? FT_LOAD_COLOR : FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face, c.glyphIndex, loadFlags) != 0) {
        ZELogWarn("Could not load glyph with glyph index %d", static_cast<int>(c.glyphIndex));
        return false;
    }

    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        // A buffer present straight after loading is an embedded strike with a size of its own.
        // Without one the glyph must be rendered, and that is done at kEmojiSize whatever the text
        // size. The flag also selects the scale factor below.
        const bool strike = face->glyph->bitmap.buffer != nullptr;
        if (!strike) {
            if (faceSizes[face] != static_cast<int32_t>(kEmojiSize)) {
                if (!setFaceSize(face, kEmojiSize)) return false;
                if (FT_Load_Glyph(face, c.glyphIndex, loadFlags) != 0) {
                    ZELogError("Could not load glyph with glyph index %d",
                               static_cast<int>(c.glyphIndex));
                    return false;
                }
            }
            if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
                ZELogWarn("Could not render glyph with glyph index %d",
                          static_cast<int>(c.glyphIndex));
                return false;
            }
        }
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // An empty image, such as a space, is still a valid character: it gets an empty box and
        // keeps an advance, so the gap in the line remains.
        if (bitmap.buffer == nullptr || bitmap.rows == 0 || bitmap.width == 0) {
            c.advance.x = useShapedAdvance ? c.advance.x : P;
            c.glyphBox = RectT<float>();
            c.bearing = Vec2i();
            c.paths.assign(1, rectPath(RectT<float>()));
            c.isBitmap = true;
            c.pixelMode = Character::kPixelModeBGRA;
            return true;
        }
        const uint32_t rows = bitmap.rows;
        const uint32_t w = bitmap.width;
        const int32_t pitch = std::abs(bitmap.pitch);
        auto buffer = std::make_shared<Character::BitmapBuffer>();
        int32_t mode = Character::kPixelModeBGRA;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
            // Premultiplied from FreeType; handed over straight.
            buffer->size = uint64_t{rows} * static_cast<uint64_t>(pitch);
            buffer->data = static_cast<uint8_t*>(std::malloc(buffer->size));
            if (buffer->data == nullptr) return false;
            std::memcpy(buffer->data, bitmap.buffer, buffer->size);
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* row = buffer->data + static_cast<size_t>(r) * pitch;
                for (uint32_t x = 0; x < w; ++x) {
                    uint8_t* p = row + x * 4;
                    const uint32_t a = p[3];
                    // Alpha 0 cannot divide and alpha 255 changes nothing. Otherwise 64 at alpha
                    // 128 becomes 64 * 255 / 128 = 127 in integer arithmetic.
                    if (a == 0 || a == 255) continue;
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<uint8_t>(std::min<uint32_t>(p[k] * 255u / a, 255u));
                }
            }
            buffer->rowBytes = static_cast<uint64_t>(pitch);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD ||
                   bitmap.pixel_mode == FT_PIXEL_MODE_LCD_V) {
            // Subpixel coverage is copied as it is, padding included; the mode passes on
            // FreeType's pixel format, which tells a reader how to interpret the bytes.
            buffer->size = uint64_t{rows} * static_cast<uint64_t>(pitch);
            buffer->data = static_cast<uint8_t*>(std::malloc(buffer->size));
            if (buffer->data == nullptr) return false;
            std::memcpy(buffer->data, bitmap.buffer, buffer->size);
            buffer->rowBytes = static_cast<uint64_t>(pitch);
            mode = bitmap.pixel_mode;
        } else {
            FT_Bitmap converted;
            // Initialised even when no conversion follows, so that FT_Bitmap_Done can be called on
            // both exits.
            FT_Bitmap_Init(&converted);
            const FT_Bitmap* grey = &bitmap;
            if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
                FT_Bitmap_Convert(FontRegistry::GetFTLibrary(), &bitmap, &converted, 1);
                grey = &converted;
            }
            buffer->size = uint64_t{rows} * w * 4;
            buffer->data = static_cast<uint8_t*>(std::calloc(buffer->size, 1));
            if (buffer->data == nullptr) {
                FT_Bitmap_Done(FontRegistry::GetFTLibrary(), &converted);
                return false;
            }
            // The grey value goes into the alpha byte and the colour bytes keep calloc's zero. The
            // two bitmaps have separate pitches, so the source is stepped with its own.
            const int32_t greyPitch = std::abs(grey->pitch);
            for (uint32_t r = 0; r < rows && r < grey->rows; ++r)
                for (uint32_t x = 0; x < w && x < grey->width; ++x)
                    buffer->data[(static_cast<size_t>(r) * w + x) * 4 + 3] =
                        grey->buffer[static_cast<size_t>(r) * greyPitch + x];
            buffer->rowBytes = uint64_t{w} * 4;
            FT_Bitmap_Done(FontRegistry::GetFTLibrary(), &converted);
        }
        buffer->width = w;
        buffer->height = rows;
        c.setBitmapBuffer(buffer);

        // A strike is scaled so that its width equals P: 136 pixels wide at P = 34 gives m = 0.25,
        // and 128 rows become 32. A rendered glyph uses the fixed divisor.
        const float m = static_cast<float>(P) / (strike ? static_cast<float>(w) : 80.0f);
        const float L = static_cast<float>(slot->bitmap_left);
        const float T = static_cast<float>(slot->bitmap_top);
        c.size = Vec2i(static_cast<int32_t>(m * w), static_cast<int32_t>(m * rows));
        // The same centring as for emoji. With m = 0.25, T = 100, 128 rows and A = 20, v = (18 -
        // 20) / 2 = -1; the box starts at -1 - 25 = -26, is 32 high, and has its middle at -10,
        // half of A above the baseline.
        float v = m * (2 * T - static_cast<float>(rows));
        v = (c.isRotating ? v : v - static_cast<float>(A)) * 0.5f;
        c.glyphBox = RectT<float>(m * L, v - m * T, static_cast<float>(c.size.x),
                                  static_cast<float>(c.size.y));
        c.bearing = Vec2i(static_cast<int32_t>(m * L), static_cast<int32_t>(m * T - v));
        // A strike's advance takes the same factor as its image, so spacing and picture shrink
        // together.
        if (strike) c.advance.x = static_cast<int32_t>(m * static_cast<float>(c.advance.x));
        c.advance.y = c.size.y;
        c.paths.assign(1, rectPath(c.glyphBox));
        c.isBitmap = true;
        c.pixelMode = mode;
        c.centerOffset.x =
            static_cast<float>(static_cast<int32_t>(c.glyphBox.x + c.glyphBox.width * 0.5f));
        c.centerOffset.y =
            vertical && !c.isRotating
                ? static_cast<float>(static_cast<int32_t>(c.glyphBox.y + c.glyphBox.height * 0.5f))
                : 0.0f;
        return true;
    }

    // Outline glyphs.
    if (faceSizes[face] != P) {
        if (!setFaceSize(face, P)) return false;
        if (FT_Load_Glyph(face, c.glyphIndex, loadFlags) != 0) {
            ZELogError("Could not load glyph with glyph index %d", static_cast<int>(c.glyphIndex));
            return false;
        }
    }
    FT_Outline* outline = &face->glyph->outline;
    // FreeType matrices are 16.16 fixed point, so 65536 is 1. This turns y downwards in the slot's
    // outline itself; the slot's metrics are not changed by it and still count upwards when read
    // below.
    const FT_Matrix flip = {65536, 0, 0, -65536};
    FT_Outline_Transform(outline, &flip);
    if (text.getIsBold()) {
        // In 26.6 units: P = 40 gives 40 * 0.0266 * 64 = 68, a little over one pixel.
        const FT_Pos strength = static_cast<FT_Pos>(P * 0.0266 * 64);
        if (FT_Outline_Embolden(outline, strength) != 0) {
            ZELogWarn("Could not embolden glyph with strength");
            return false;
        }
    }
    if (text.getIsItalic()) {
        // The slant is -13107 / 65536 = -0.2, so x becomes x - 0.2 * y. It depends on the flip
        // having run first: a point 50 above the baseline has y = -50 and moves 10 to the right.
        const FT_Matrix shear = {65536, -13107, 0, 65536};
        FT_Outline_Transform(outline, &shear);
    }
    // FreeType calls these per contour start, line, quadratic and cubic curve, with c.paths as the
    // user pointer. Shift and delta of 0 hand the coordinates on in 26.6 units.
    static const FT_Outline_Funcs kFuncs = {
        &TextUtil::AddContour, &TextUtil::AddLinear, &TextUtil::AddQuad, &TextUtil::AddCubic, 0, 0};
    c.paths.clear();
    if (FT_Outline_Decompose(outline, &kFuncs, &c.paths) != 0) {
        ZELogError("char can't decompose %lld", static_cast<long long>(c.glyphIndex));
        return false;
    }
    // FreeType contours are closed.
    for (const std::shared_ptr<PLPath>& path : c.paths) path->closePath();

    // These metrics describe the glyph as loaded, before the bold and italic changes. Dropping 6
    // bits leaves whole pixels: a horiBearingY of 2000 is 31.25, kept as 31, and the box top
    // becomes -31.
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    c.size =
        Vec2i(static_cast<int32_t>(metrics.width >> 6), static_cast<int32_t>(metrics.height >> 6));
    c.bearing = Vec2i(static_cast<int32_t>(metrics.horiBearingX >> 6),
                      static_cast<int32_t>(metrics.horiBearingY >> 6));
    c.vertBearing = Vec2i(static_cast<int32_t>(metrics.vertBearingX >> 6),
                          static_cast<int32_t>(metrics.vertBearingY >> 6));
    c.glyphBox = RectT<float>(static_cast<float>(c.bearing.x), static_cast<float>(-c.bearing.y),
                              static_cast<float>(c.size.x), static_cast<float>(c.size.y));
    if (!useShapedAdvance) {
        c.advance = Vec2i(static_cast<int32_t>(metrics.horiAdvance >> 6),
                          static_cast<int32_t>(metrics.vertAdvance >> 6));
    } else {
        c.advance.y = 0;
    }
    c.isBitmap = false;
    if (!vertical) {
        c.centerOffset =
            Vec2T<float>(static_cast<float>(static_cast<int32_t>(c.advance.x * 0.5f)), 0);
    } else if (c.isRotating) {
        // Along a column, an advance shorter than top bearing plus height would let the next
        // character overlap. With height 30, bearing 4 and advance 32, the advance becomes P.
        if (c.advance.x < c.size.y + c.vertBearing.y) c.advance.x = P;
        c.centerOffset =
            Vec2T<float>(static_cast<float>(static_cast<int32_t>(c.advance.x * 0.5f)), 0);
    } else {
        // The text's own face is preferred over the glyph's, so sideways characters from different
        // fallback fonts share one centre line.
        FT_Face own = text.face != nullptr ? text.face : face;
        // Dividing by 128 halves the sum and removes the 26.6 scale: ascender 2560 (40 pixels) and
        // descender -640 (-10 pixels) give 15.
        const long middle = (own->size->metrics.ascender + own->size->metrics.descender) / 128;
        c.centerOffset = Vec2T<float>(static_cast<float>(static_cast<int32_t>(c.advance.x * 0.5f)),
                                      -static_cast<float>(middle));
    }
    return true;
}

// Finds the cap height and ascender height that the other steps use. Cap height is taken from the
// OS/2 table, else from the top of 'H', else as 0.7 of the pixel width; the ascender height comes
// from the top of 'd'. The text also gets a face here if it has none, and may still be without one
// afterwards, in which case the fallbacks supply the heights.
void Renderer::initLayoutParam(Text& text) {
    if (text.face == nullptr) text.face = text.getFirstCharacterFace();
    FT_Face face = text.face;
    const int32_t P = static_cast<int32_t>(text.getFontPixelWidth());
    if (face != nullptr) {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // Font units to pixels: sCapHeight 1400 in an em of 2000 at P = 40 gives 28.
        if (os2 != nullptr && face->units_per_EM != 0)
            text.capHeight = static_cast<int32_t>(
                std::lround(static_cast<double>(os2->sCapHeight) / face->units_per_EM * P));
        if (setFaceSize(face, P)) {
            if (FT_Load_Char(face, 'd', FT_LOAD_NO_BITMAP) == 0)
                text.ascenderHeight = static_cast<int32_t>(face->glyph->metrics.horiBearingY >> 6);
            if (text.capHeight <= 0 && FT_Load_Char(face, 'H', FT_LOAD_NO_BITMAP) == 0)
                text.capHeight = static_cast<int32_t>(face->glyph->metrics.horiBearingY >> 6);
        }
    }
    // The order matters: the ascender fallback copies the cap height, which therefore has to be
    // positive by then.
    if (text.capHeight <= 0) text.capHeight = static_cast<int32_t>(P * 0.7);
    if (text.ascenderHeight <= 0) text.ascenderHeight = text.capHeight;
}

// A source line that is empty or has no shape cache still yields an empty entry, so an index here
// equals the source line number, and blank lines keep their height in the layout.
std::vector<std::vector<Character>> Renderer::renderAll(Text& text) {
    std::vector<std::vector<Character>> rendered;
    for (const std::string& line : text.getLines()) {
        rendered.emplace_back();
        renderLine(rendered.back(), text, line);
    }
    return rendered;
}

namespace {

// The translation of upright outline glyphs in vertical text.
void placeUpright(Character& c) {
    c.transform = AffineT<float>(1, 0, static_cast<float>(c.vertBearing.x - c.bearing.x), 0, 1,
                                 static_cast<float>(c.vertBearing.y + c.bearing.y));
}

}  // namespace

// Lays out without wrapping from the origin: line i sits at i * line height, and x runs along the
// line, also for vertical text. Results are appended to `lines`, which is not emptied here.
void Renderer::getTextLinePosition(Text& text) {
    initLayoutParam(text);
    std::vector<std::vector<Character>> rendered = renderAll(text);
    const float K = text.getKerning();
    const bool vertical = text.getIsVertical();
    const float half = static_cast<float>(static_cast<int32_t>(text.ascenderHeight * 0.5));
    for (size_t i = 0; i < rendered.size(); ++i) {
        const float y = static_cast<float>(static_cast<int64_t>(i) * text.getLineHeight());
        float x = 0;
        for (Character& c : rendered[i]) {
            if (!vertical || c.isRotating) {
                c.penPosition = Vec2T<float>(x, y);
                if (vertical && !c.isBitmap) placeUpright(c);
            } else {
                // Sideways characters in vertical text are moved by half the ascender height, to
                // sit centred with the upright ones.
                c.penPosition = Vec2T<float>(x, y + half);
            }
            x += advanceOf(c, K);
        }
        lines.push_back(std::move(rendered[i]));
    }
    // The face may be resized elsewhere before the next pass, so the recorded sizes must not
    // outlive this one.
    faceSizes.clear();
}

// Breaks one source line at frame.right and sets pen positions. The queue holds indices not yet
// taken, in order; the stack holds the pending right-to-left run with its highest index on top.
// Each round places one left-to-right stretch or a part of the stacked run. onPlace sees each
// placed character and onFull each line closed by an overflow; false from onFull ends the work.
// The last line is not passed to onFull but left in `current` for the caller, with y at its
// baseline.
template <typename OnFull, typename OnPlace>
bool Renderer::fillSourceLine(std::vector<Character>& chars, const Frame& frame, float& y,
                              std::vector<Character>& current, OnFull onFull, OnPlace onPlace) {
    const int32_t n = static_cast<int32_t>(chars.size());
    std::deque<int32_t> queue;
    for (int32_t i = 0; i < n; ++i) queue.push_back(i);
    std::vector<int32_t> stack;
    float x = frame.x0;
    const float E = frame.right;
    const float K = frame.kerning;
    auto adv = [&](int32_t k) { return static_cast<float>(chars[k].advance.x); };

    auto place = [&](int32_t from, int32_t to) {
        for (int32_t k = from; k <= to; ++k) {
            Character& c = chars[k];
            if (frame.vertical && !c.isRotating) {
                c.penPosition = Vec2T<float>(x, y + frame.verticalOffset);
            } else {
                c.penPosition = Vec2T<float>(x, y);
                if (frame.vertical && !c.isBitmap) placeUpright(c);
            }
            onPlace(c);
            current.push_back(c);
            // Joined letters get no tracking, since a gap would tear the connected strokes apart.
            x += advanceOf(c, K);
        }
    };

    while (!queue.empty() || !stack.empty()) {
        bool full = false;
        bool leftToRight = false;
        if (stack.empty()) {
            // The whole run is stacked before it is measured: its highest index is the rightmost
            // character and belongs on the earliest line, so filling has to begin at the end of
            // the run.
            if (chars[queue.front()].isRTL) {
                while (!queue.empty() && chars[queue.front()].isRTL) {
                    stack.push_back(queue.front());
                    queue.pop_front();
                }
            } else {
                leftToRight = true;
                // F is the first index of the stretch, G the last one to place and `last` the last
                // one that fitted. G = F - 1 therefore means that nothing is placed.
                const int32_t F = queue.front();
                int32_t G = F - 1;
                int32_t last = G;
                bool breakSeen = false;
                float sum = 0;
                bool stopped = false;
                while (!queue.empty()) {
                    const int32_t k = queue.front();
                    if (chars[k].isRTL) {
                        G = last;
                        stopped = true;
                        break;
                    }
                    // The width is tested before tracking is added, so the tracking after a line's
                    // final character does not push it over the edge.
                    sum += adv(k);
                    if (x + sum > E) {
                        full = true;
                        stopped = true;
                        // Returns the characters after the last break to the queue, in reverse so
                        // that their order is restored. With advances of 10, no tracking and width
                        // 35, "a bcd" overflows at c: b goes back, "a " is placed and the next
                        // line starts with b. If the overflowing character is itself breakable, or
                        // no break was seen, everything that fitted stays, so a long word is
                        // split.
                        if (breakSeen && !isBreakable(chars[k])) {
                            for (int32_t p = last; p > G; --p) queue.push_front(p);
                        } else {
                            G = last;
                        }
                        break;
                    }
                    if (isBreakable(chars[k])) {
                        breakSeen = true;
                        G = k;
                    }
                    queue.pop_front();
                    sum += K;
                    last = k;
                }
                if (!stopped) G = last;
                // A line that holds nothing yet takes at least one character, so that layout
                // always moves on.
                if (full && G < F && current.empty()) {
                    G = F;
                    queue.pop_front();
                }
                place(F, G);
            }
        }
        if (!leftToRight && !stack.empty()) {
            // Walks down from the top of the stack. M is the candidate, prev the index accepted
            // before it, and `after` the last space passed. The run's indices are consecutive, so
            // M to G can be placed as one range.
            const int32_t G = stack.back();
            int32_t M = G;
            int32_t after = G + 1;
            bool spaceSeen = false;
            float U = adv(G);
            int32_t prev = after;
            while (true) {
                if (x + U > E) {
                    full = true;
                    // Characters taken beyond the last space go back on the stack, highest on top
                    // again. With advances of 10, width 35, indices 0 to 4 and a space at 3, index
                    // 1 overflows: 2 is pushed back, 3 and 4 are placed, and 2 leads the next
                    // line. Without a space the run is cut where it overflowed.
                    if (spaceSeen) {
                        for (int32_t p = prev; p < after; ++p) stack.push_back(p);
                        M = after;
                    } else {
                        M = prev;
                    }
                    break;
                }
                stack.pop_back();
                if (stack.empty()) break;
                const int32_t j = stack.back();
                if (chars[M].isSpace()) {
                    spaceSeen = true;
                    after = M;
                }
                U += K + adv(j);
                prev = M;
                M = j;
            }
            if (full && M > G && current.empty()) {
                // Nothing fits on an empty line: take the top character anyway.
                M = G;
                stack.pop_back();
            }
            place(M, G);
        }
        // After a refusal `current` is left as it is. Otherwise the next line starts at the left
        // edge, and y has moved on for the caller too.
        if (full) {
            if (!onFull(current)) return false;
            current.clear();
            x = frame.x0;
            y += static_cast<float>(frame.lineHeight);
        }
    }
    return true;
}

// Wraps the text into the box at its given size and appends the lines whose baseline is not below
// the bottom edge. For a box at 0 with height 100, ascender 30 and line height 40, the baselines
// are 30, 70 and 110, so the third line is dropped and layout ends. forceFirstLine lets the very
// first line through regardless of height.
void Renderer::getTextboxPosition(Text& text, TextBox& box) {
    initLayoutParam(text);
    std::vector<std::vector<Character>> rendered = renderAll(text);
    faceSizes.clear();
    const bool vertical = text.getIsVertical();
    const int32_t A = text.ascenderHeight;
    const float e =
        vertical ? static_cast<float>(static_cast<int32_t>(A * 0.5)) : static_cast<float>(A);
    Frame frame;
    frame.x0 = static_cast<float>(box.getLeftTopPosition().x);
    const float Y0 = static_cast<float>(box.getLeftTopPosition().y);
    const int32_t W = box.getBoxWidth();
    const int32_t H = box.getBoxHeight();
    frame.right = frame.x0 + static_cast<float>(W);
    const float B = Y0 + static_cast<float>(H);
    frame.kerning = text.getKerning();
    frame.lineHeight = text.getLineHeight();
    frame.vertical = vertical;
    // e already contains half the ascender height, so adding the rest puts sideways characters at
    // Y0 + A: with A = 31, e is 15 and the offset 16.
    frame.verticalOffset = vertical ? static_cast<float>(A) - e : 0.0f;
    if (static_cast<float>(H) < e && !forceFirstLine) return;

    float y = Y0 + e;
    for (std::vector<Character>& chars : rendered) {
        // fillSourceLine would place an oversized character alone on a line and let it stick out.
        // Layout ends here instead, keeping the lines already stored.
        const bool tooWide = std::any_of(chars.begin(), chars.end(),
                                         [&](const Character& c) { return c.advance.x > W; });
        if (tooWide) return;
        std::vector<Character> current;
        const bool going = fillSourceLine(
            chars, frame, y, current,
            [&](std::vector<Character>& line) {
                if (y > B && !(lines.empty() && forceFirstLine)) return false;
                lines.push_back(line);
                return true;
            },
            [](Character&) {});
        if (!going) return;
        // The unfinished last line needs its own height test, since onFull never saw it.
        if (y <= B || (lines.empty() && forceFirstLine)) {
            lines.push_back(std::move(current));
            y += static_cast<float>(frame.lineHeight);
        } else {
            return;
        }
    }
}

float Renderer::getTextboxPositionAdapt(float& scale, Text& text, TextBox& box) {
    scale = getTextBoxAdaptRatio(text, box);
    return scale;
}

// Estimates an upper bound for the fit search. Each source line adds twice the box widths it
// needs, plus 2, to a line count: a sum of 300 in a width of 100 gives 8. At line height 40 and
// box height 200 that makes 2 * 320 / 200 = 3.2. Width and height are divisors, so the caller
// rules out zero first.
std::pair<float, float> Renderer::calculateMaxScale(
    Text& text, const std::vector<std::vector<Character>>& rendered, TextBox& box) {
    const float W = static_cast<float>(box.getBoxWidth());
    const float H = static_cast<float>(box.getBoxHeight());
    const float K = text.getKerning();
    uint32_t n = 0;
    for (const std::vector<Character>& line : rendered) {
        float sum = 0;
        for (const Character& c : line) sum += K + static_cast<float>(c.advance.x);
        const float value = sum / W * 2 + 2 + static_cast<float>(n);
        // Converting a float beyond the uint32_t range is undefined, hence the limits before the
        // cast.
        n = value >= 4294967295.0f ? UINT32_MAX : static_cast<uint32_t>(std::max(0.0f, value));
    }
    const float r = 2 * (static_cast<float>(n) * static_cast<float>(text.getLineHeight())) / H;
    return {r < 1 ? 2.0f : r, 2.0f};
}

// Searches by halving for a small box scale at which the whole text fits, and stores that layout
// in `lines`. The glyphs are rendered once and keep their size; the box grows or shrinks around
// its fixed top-left corner. If no attempt fits, the result is 1 and `lines` stays as it was.
float Renderer::getTextBoxAdaptRatio(Text& text, TextBox& box) {
    initLayoutParam(text);
    std::vector<std::vector<Character>> rendered = renderAll(text);
    faceSizes.clear();
    const int32_t W = box.getBoxWidth();
    const int32_t H = box.getBoxHeight();
    // A box without area fits nothing at any scale.
    if (W <= 0 || H <= 0) return 1.0f;

    const bool vertical = text.getIsVertical();
    const int32_t A = text.ascenderHeight;
    const float e =
        vertical ? static_cast<float>(static_cast<int32_t>(A * 0.5)) : static_cast<float>(A);
    const float X0 = static_cast<float>(box.getLeftTopPosition().x);
    const float Y0 = static_cast<float>(box.getLeftTopPosition().y);
    float hi = calculateMaxScale(text, rendered, box).first;
    if (!std::isfinite(hi)) return 1.0f;
    float lo = 0;
    float result = 1;
    // Without a request for the maximum size, scale 1 is tried first and returned at once if it
    // fits. A box lower than e cannot hold a line at scale 1, so that trial is skipped.
    bool adapt = text.getAdaptToMaxSize() || static_cast<float>(H) < e;

    Frame frame;
    frame.x0 = X0;
    frame.kerning = text.getKerning();
    frame.lineHeight = text.getLineHeight();
    frame.vertical = vertical;
    frame.verticalOffset = vertical ? static_cast<float>(A) - e : 0.0f;

    // The steps of 0.001 vanish in float precision at large scales: the search is bounded.
    for (int step = 0; step < kMaxFitSteps && lo <= hi; ++step) {
        const float mid = lo + (hi - lo) * 0.5f;
        const float s = adapt ? mid : 1.0f;
        const int32_t Ws = TextBox::Scaled(s, static_cast<uint32_t>(W));
        const int32_t Hs = TextBox::Scaled(s, static_cast<uint32_t>(H));
        const float Bs = Y0 + static_cast<float>(Hs);
        frame.right = X0 + static_cast<float>(Ws);
        float y = Y0 + e;
        // m is the largest pen y placed so far. Blank lines place nothing, so trailing ones cannot
        // make an attempt fail.
        float m = static_cast<float>(INT_MIN);
        std::vector<std::vector<Character>> attempt;
        // Placing writes pen positions and transforms into the characters, so each attempt works
        // on a fresh copy.
        std::vector<std::vector<Character>> source = rendered;
        bool ok = true;
        for (std::vector<Character>& chars : source) {
            if (!chars.empty()) {
                const bool tooWide =
                    std::any_of(chars.begin(), chars.end(),
                                [&](const Character& c) { return c.advance.x > Ws; });
                if (static_cast<float>(Hs) < e || tooWide) {
                    ok = false;
                    break;
                }
            }
            std::vector<Character> current;
            const bool going = fillSourceLine(
                chars, frame, y, current,
                [&](std::vector<Character>& line) {
                    if (m > Bs) return false;
                    attempt.push_back(line);
                    return true;
                },
                [&](Character& c) { m = std::max(m, c.penPosition.y); });
            if (!going || m > Bs) {
                ok = false;
                break;
            }
            attempt.push_back(std::move(current));
            y += static_cast<float>(frame.lineHeight);
        }
        if (ok) {
            // Lines and result change together, so they describe the same scale; the search then
            // goes on below it for a smaller one.
            lines = std::move(attempt);
            result = mid;
            hi = mid - 0.001f;
            if (!adapt) return 1.0f;
        } else {
            // Built on s rather than mid: after a failed trial at scale 1 the search continues
            // from 1.001, although mid was another value.
            lo = s + 0.001f;
            adapt = true;
        }
    }
    return result;
}

}  // namespace Tolvane::Core
