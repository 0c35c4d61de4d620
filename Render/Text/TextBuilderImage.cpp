// The CPU text image of TextBuilder: every character rasterised on its own (GetGlyphPixel), laid
// out with the image path's own line rules, and blended into one RGBA image.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/GlyphRasterizer.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Text/TextImageFileWriter.h"
#include "Render/Text/TextUtil.h"

namespace Tolvane::Core {

namespace {

// The same bounds as the image readers': the sizes come from template values.
constexpr int64_t kMaxTextImageDimension = 16384;
// This bound is tighter than two full sides: 16384 x 4096 just passes, while 16384 x 8192 is
// refused. At four bytes per pixel it limits one image to 256 MiB.
constexpr int64_t kMaxTextImagePixels = int64_t{8192} * 8192;

// The side limits are tested before the product, so width * height cannot overflow. Zero and
// negative sides are refused too.
bool sizeAllowed(int64_t width, int64_t height) {
    if (width >= 1 && height >= 1 && width <= kMaxTextImageDimension &&
        height <= kMaxTextImageDimension && width * height <= kMaxTextImagePixels)
        return true;
    ZELogWarn("text image of %lld x %lld pixels refused", static_cast<long long>(width),
              static_cast<long long>(height));
    return false;
}

// Alpha sits in the top byte and the blue channel in the lowest, so 0x80FF0000 gives (1, 0, 0,
// 0.502).
ColorT<float> unpacked(uint32_t packed) {
    return ColorT<float>(static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(packed & 0xFF) / 255.0f,
                         static_cast<float>(packed >> 24) / 255.0f);
}

// The face's line height at its current size: ascender minus the bounding box's bottom.
double lineHeightOf(FT_Face face) {
    if (face == nullptr || face->size == nullptr) return 0;
    // bbox.yMin is in font units; y_scale turns it into 1/64 pixels. It is usually negative, so
    // subtracting it adds the depth below the baseline. The result depends on the size set last,
    // so setSize has to run first.
    const double bottom =
        static_cast<double>(FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale)) / 64.0;
    return face->size->metrics.ascender / 64.0 - bottom;
}

void setSize(FT_Face face, float size) {
    if (face == nullptr) return;
    // The fraction is cut off, so 12.7 rasterises at 12 pixels, and anything below 1 becomes 1.
    // Faces that are not scalable keep the size they have.
    const FT_UInt pixels = static_cast<FT_UInt>(std::max(1.0f, size));
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) != 0) FT_Set_Pixel_Sizes(face, pixels, pixels);
}

// ImageDataS has no destructor, so clearing the vector without this loop would leak every glyph's
// pixels.
void freeImages(std::vector<TextBuilder::ImageDataS>& images) {
    for (TextBuilder::ImageDataS& image : images) std::free(image.pixels);
    images.clear();
}

// Where each glyph image sits relative to its pen on the baseline (y downwards), in the
// characters' image offsets: x the left column, y the top row.
struct GlyphPlacement {
    float left;
    float top;
};

}  // namespace

TextBuilder::ImageDataS* TextBuilder::drawBlank() const {
    // Each side is chosen separately: the box, then the canvas, then 50. A box width of 200 with
    // no box or canvas height gives 200 x 50.
    const int64_t width = boxWidth != 0 ? boxWidth : canvasWidth != 0 ? canvasWidth : 50;
    const int64_t height = boxHeight != 0 ? boxHeight : canvasHeight != 0 ? canvasHeight : 50;
    if (!sizeAllowed(width, height)) return nullptr;
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width * height * 4)));
    if (pixels == nullptr) return nullptr;
    // Reorders the packed colour into R, G, B, A bytes. The default 0x00FFFFFF becomes 255, 255,
    // 255, 0.
    const uint8_t rgba[4] = {
        static_cast<uint8_t>(backgroundColor >> 16), static_cast<uint8_t>(backgroundColor >> 8),
        static_cast<uint8_t>(backgroundColor), static_cast<uint8_t>(backgroundColor >> 24)};
    for (int64_t p = 0; p < width * height; ++p) std::memcpy(pixels + p * 4, rgba, 4);
    auto* image = new ImageDataS();
    image->valid = true;
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->rowBytes = image->width * 4;
    image->pixels = pixels;
    image->format = 2;
    return image;
}

// Fills characters and images in step: entry i of one belongs to entry i of the other. The caller
// owns the pixels and must free them even after false. Each record's text points into content, so
// content must not change while the records are in use.
bool TextBuilder::getTextFontImage(FT_Face face, FT_Face fallbackFace, float size, int32_t space,
                                   std::vector<CharacterData>& characters,
                                   std::vector<ImageDataS>& images, float stroke) {
    // NaN passes the comparison with 1e-6, so the isfinite test is what stops it.
    if (content.empty() || size <= 1e-6f || !std::isfinite(size)) {
        ZELogWarn("text:%s font_size:%f", content.c_str(), static_cast<double>(size));
        return false;
    }
    if (size > kMaxTextImageDimension) {
        ZELogWarn("text image of font size %f refused", static_cast<double>(size));
        return false;
    }
    FT_Library library = FontRegistry::GetFTLibrary();
    // Both faces must have their size before the line heights are read and the glyphs loaded,
    // since those values come from the face's current size.
    setSize(face, size);
    setSize(fallbackFace, size);
    const double faceLineHeight = lineHeightOf(face);
    const double fallbackLineHeight = lineHeightOf(fallbackFace);

    FT_Stroker stroker = nullptr;
    // The stroker takes a radius in 1/64 pixels, hence the half: a stroke of 4 gives 4 * 64 * 0.5
    // = 128, or 2 pixels on each side of the outline. If it cannot be created, stroker stays null
    // and the loop goes on without it.
    if (stroke > 0.1f && FT_Stroker_New(library, &stroker) == 0) {
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(stroke * 64 * 0.5f), FT_STROKER_LINECAP_BUTT,
                       FT_STROKER_LINEJOIN_MITER_VARIABLE, 4 << 16);
    }
    // A colour of -1 in all channels tells the rasteriser call that the fill, or below the
    // outline, is switched off.
    const ColorT<float> fill = applyFill ? unpacked(fontColor) : ColorT<float>(-1, -1, -1, -1);
    const ColorT<float> outline =
        strokeWidth > 0.1f ? unpacked(strokeColor) : ColorT<float>(-1, -1, -1, -1);
    const bool vertical = textDirection == kTextDirectionVertical;

    uint32_t count = 0;
    const char* text = content.c_str();
    for (size_t at = 0; at < content.size();) {
        int32_t length = 0;
        const uint32_t code = TextUtil::Utf8ToUtf32(text + at, length);
        // A byte that does not decode is skipped singly, so the loop moves on even through broken
        // UTF-8.
        if (length == 0) {
            ++at;
            continue;
        }
        const char* start = text + at;
        at += static_cast<size_t>(length);
        const bool lineEnd = code == '\n' || code == '\r';
        // Line breaks do not use up the limit: with maxCount 3, "ab\ncd" keeps a, b, the break and
        // c. Without truncate the limit has no effect.
        if (!lineEnd && ++count > maxCount && truncate) break;

        FT_Face use = face;
        double crossExtent = faceLineHeight;
        // The fallback is used only when it has the glyph and the main face lacks it. If neither
        // has it, the main face's glyph 0, its missing-glyph shape, is loaded.
        if (FT_Get_Char_Index(face, code) == 0 && fallbackFace != nullptr &&
            FT_Get_Char_Index(fallbackFace, code) != 0) {
            use = fallbackFace;
            crossExtent = fallbackLineHeight;
        }
        if (FT_Load_Glyph(use, FT_Get_Char_Index(use, code), FT_LOAD_NO_BITMAP) != 0) {
            ZELogError("char can't load %lld", static_cast<long long>(code));
            continue;
        }
        // Copied by value, because the face has a single glyph slot that the next load overwrites.
        const FT_Glyph_Metrics metrics = use->glyph->metrics;
        ImageDataS image;
        RectT<float> rect;
        Vec2T<float> offset;
        RectT<float> box;
        image.pixels = GetGlyphPixel(library, stroker, code, use, 0, fill, outline, image.width,
                                     image.height, strokeStyle, rect, offset, &box);
        // Blanks have no picture but still need a record: cache uses them to advance the pen and
        // to break lines. Any other character without pixels is dropped from both vectors.
        const bool blank = code == ' ' || lineEnd || code == '\t' || code == 0x3000;
        if (image.pixels == nullptr && !blank) {
            ZELogError("get char pixel error %lld", static_cast<long long>(code));
            continue;
        }
        image.rowBytes = image.width * 4;
        image.format = 2;
        CharacterData c;
        c.imageWidth = static_cast<float>(image.width);
        c.imageHeight = static_cast<float>(image.height);
        c.ascender = use->size->metrics.ascender / 64.0;
        // FreeType gives the descender as a negative number below the baseline; the sign is turned
        // so that descent is positive.
        c.descent = -use->size->metrics.descender / 64.0;
        c.text = start;
        // A length of 1 means ASCII. cache relies on this to tell letters that form words from
        // characters that may break anywhere, and to choose which glyphs stand upright in vertical
        // text.
        c.byteLength = static_cast<uint8_t>(length);
        // Spacing is in thousandths of the font size: size 20 with space 100 adds 2 pixels after
        // the character.
        c.tracking = static_cast<double>(size) * space / 1000.0;
        c.metricsWidth = metrics.width / 64.0;
        c.bearingX = metrics.horiBearingX / 64.0;
        c.bearingY = metrics.horiBearingY / 64.0;
        c.vertBearingX = metrics.vertBearingX / 64.0;
        c.vertBearingY = metrics.vertBearingY / 64.0;
        c.imageRect = rect;
        // The image's own corner: left column and top row relative to the pen (y downwards).
        c.imageOffset = image.pixels != nullptr ? Vec2T<float>(box.x, -box.y) : Vec2T<float>();
        const double horizontal = metrics.horiAdvance / 64.0;
        // In vertical text, characters of two or more bytes advance down the column by their
        // vertical advance. ASCII characters lie on their side there, so they keep the horizontal
        // one.
        if (vertical && length >= 2) {
            c.advance = metrics.vertAdvance / 64.0;
            c.cross = std::max<double>(horizontal, rect.x + rect.width);
        } else {
            // The advance reaches at least to the right edge of the drawn rectangle. With a font
            // advance of 10 and a rectangle from 1 to 12, the pen moves 12.
            c.advance = std::max<double>(horizontal, rect.x + rect.width);
            c.cross = crossExtent;
        }
        characters.push_back(c);
        images.push_back(image);
    }
    if (stroker != nullptr) FT_Stroker_Done(stroker);
    if (characters.empty()) {
        ZELogWarn("TextBuilder(gpu): No available character");
        return false;
    }
    return true;
}

// Rasterises, places, aligns and blends the text at one size. Returns 1 when done (image has no
// pixels if the text held only blanks), 0 when the text does not fit and a smaller size should be
// tried, and -1 on failure. Every exit frees the glyph images. Vertical text is laid out as
// horizontal lines in a work image, which is turned a quarter clockwise at the end.
int32_t TextBuilder::cache(FT_Face face, FT_Face fallbackFace, ImageDataS& image,
                           std::vector<LayoutData>& layoutData, float size, float lineAdvance,
                           float stroke, Vec2T<float>& offsetOut) {
    layoutData.clear();
    std::vector<CharacterData> chars;
    std::vector<ImageDataS> images;
    if (!getTextFontImage(face, fallbackFace, size, characterSpace, chars, images, stroke)) {
        freeImages(images);
        return -1;
    }
    std::vector<size_t> placedIndex;  // CharacterData index of each record
    const bool vertical = textDirection == kTextDirectionVertical;
    // The distance between baselines: 24 pixels at size 20 with standard spacing, otherwise the
    // caller's value, which drawToData shrinks together with the size.
    const float a = standardLineSpace ? size * 1.2f : lineAdvance;
    // How far fitting has shrunk or enlarged the text: drawn at 15 with a font size of 20, each
    // record gets 0.75.
    const double scale = fontSize > 0 ? size / fontSize : 1.0;

    // These glyphs are turned counter-clockwise in the work image, so that the final clockwise
    // turn brings them upright again. ASCII characters are not, and end up lying on their side.
    auto upright = [&](const CharacterData& c) { return vertical && c.byteLength >= 2; };
    // layoutData and placedIndex grow together here and must be cut together as well. Line breaks
    // get no record, so a record's position is not its character index.
    auto place = [&](size_t i, double x, double y, int16_t line) {
        LayoutData d;
        d.x = static_cast<float>(x);
        d.y = static_cast<float>(y);
        d.advance = static_cast<float>(chars[i].advance);
        d.cross = static_cast<float>(chars[i].cross);
        d.line = line;
        d.metrics = chars[i];
        d.scale = scale;
        layoutData.push_back(d);
        placedIndex.push_back(i);
    };
    // Offsets of a glyph image from the pen on the baseline.
    auto offsetsOf = [&](const CharacterData& c, double& dx, double& dy) {
        if (upright(c)) {
            dx = c.vertBearingY - c.imageRect.height;
            // Work rows run across the column. With a width of 20 and vertBearingX of -10, dy is
            // -10, so the glyph covers rows -10 to 10 and is centred on the pen.
            dy = -(c.metricsWidth + c.vertBearingX);
        } else {
            dx = c.imageOffset.x;
            dy = c.imageOffset.y;
        }
    };

    if (textType != kTextTypePoint) {
        // S is the room along a line and D the room across lines. For vertical text a line runs
        // down the box, so the two sides swap.
        const double S = vertical ? boxHeight : boxWidth;
        const double D = vertical ? boxWidth : boxHeight;
        if (S == 0 || D == 0) {
            ZELogWarn("TextBuilder(gpu): Box size is zero");
            freeImages(images);
            return -1;
        }
        double x0 = boxX, y0 = boxY;
        if (vertical) {
            const double c = -4.371139e-8;
            // Maps the box's top-right corner into the work image, so the first line becomes the
            // rightmost column. The tiny c matters because of trunc: with boxX 10, boxWidth 100
            // and boxY 20, x0 is 19.999995 cut to 19, and y0 is -110. Putting 0 in its place would
            // move such text by a pixel.
            x0 = std::trunc(boxY + (static_cast<double>(boxX) + boxWidth) * c);
            y0 = std::trunc(boxY * c - (static_cast<double>(boxX) + boxWidth));
        }
        // The first baseline lies 0.7 of the size below the box's top edge, 14 pixels down at size
        // 20.
        double b = y0 + 0.7 * size;
        double p = x0;
        int32_t line = -1;
        // True until something is placed on the current line. The bottom test and the new line
        // number therefore wait until another character comes up.
        bool pending = true;
        bool lineHasBreak = false;
        size_t wordStart = SIZE_MAX;        // character index
        size_t wordStartRecord = SIZE_MAX;  // its first record
        bool stop = false;
        for (size_t i = 0; i < chars.size() && !stop;) {
            const CharacterData& c = chars[i];
            double dx = 0, dy = 0;
            offsetsOf(c, dx, dy);
            // The room a character needs from the pen. For glyphs that are not upright it is the
            // right edge of the picture, so the advance and tracking of the last character on a
            // line may run past the box.
            const double G =
                upright(c) ? (layoutAsOldVersion ? std::max(c.ascender, c.advance) : c.ascender)
                           : dx + c.imageWidth;
            if (pending) {
                // Only the baseline is compared with the bottom edge, so descenders may hang below
                // it. Fitting modes ask for a smaller size; otherwise the remaining text is
                // dropped.
                if (b > y0 + D) {
                    if (adaptive || layoutAsOldVersion) {
                        freeImages(images);
                        return 0;
                    }
                    break;
                }
                // Numbers may be skipped, for example when '\r' opens a line. That does no harm to
                // the alignment below, which only compares them for equality.
                ++line;
                wordStart = wordStartRecord = SIZE_MAX;
                lineHasBreak = false;
            }
            // Computed before put moves the pen, so it describes this character at its present
            // place.
            const bool fits = p + std::max(G, 0.0) <= x0 + S;
            auto put = [&] {
                place(i, p + dx, b + dy, static_cast<int16_t>(line));
                p += c.advance + c.tracking;
                pending = false;
                ++i;
            };
            if (c.byteLength == 1) {
                const char ch = *c.text;
                if (ch == ' ' || ch == '\t') {
                    // Blanks are placed without asking whether they fit, so trailing spaces may
                    // pass the box edge instead of opening a new line. They also end the current
                    // word.
                    lineHasBreak = true;
                    wordStart = wordStartRecord = SIZE_MAX;
                    put();
                } else if (ch == '\n') {
                    b += a;
                    p = x0;
                    pending = true;
                    ++i;
                } else if (ch == '\r') {
                    ++i;
                } else {
                    // The word's start is kept both as a character index, to resume from, and as a
                    // record count, to cut back to.
                    if (wordStart == SIZE_MAX) {
                        wordStart = i;
                        wordStartRecord = layoutData.size();
                    }
                    if (fits) {
                        put();
                        continue;
                    }
                    // The baseline moves down before the bottom test, so a word is taken back only
                    // when there is a line to receive it. If there is none and fitting is off, the
                    // letters already placed stay.
                    b += a;
                    if (b > y0 + D) {
                        if (adaptive) {
                            freeImages(images);
                            return 0;
                        }
                        stop = true;
                        break;
                    }
                    // Takes the whole word back to the next line. If the e of "ab cde" does not
                    // fit, the records are cut to "ab " and the loop resumes at c. Without an
                    // earlier break on the line the word is split at this character, which keeps a
                    // word wider than the box from wrapping forever.
                    if (lineHasBreak && wordStartRecord != SIZE_MAX) {
                        layoutData.resize(wordStartRecord);
                        placedIndex.resize(wordStartRecord);
                        i = wordStart;
                    } else if (!pending || p > x0) {
                        // This character restarts the next line.
                    } else {
                        // Alone on an empty line and still too long: place it anyway.
                        put();
                        b -= a;
                    }
                    p = x0;
                    pending = true;
                }
            } else {
                // A multi-byte character is a break opportunity on both sides, so such text wraps
                // between any two of them.
                lineHasBreak = true;
                wordStart = wordStartRecord = SIZE_MAX;
                // At the start of a line it is placed even when too wide; otherwise it would move
                // from line to line without being drawn. In the else branch i stays put, so the
                // same character is tried again on the next line.
                if (fits || p <= x0) {
                    put();
                } else {
                    b += a;
                    p = x0;
                    pending = true;
                }
            }
        }
    } else {
        // Point text wraps at the canvas. With no canvas size both limits are so large that only
        // line breaks start new lines.
        const double L = canvasWidth != 0 ? (vertical ? canvasHeight : canvasWidth) : 2147483647.0;
        const double Dl =
            canvasHeight != 0 ? (vertical ? canvasWidth : canvasHeight) : 2147483647.0;
        // The first baseline is at 0, so the text origin lies on it and most ink has a negative y.
        double b = 0, p = 0;
        int16_t line = 0;
        bool stop = false;
        for (size_t i = 0; i < chars.size() && !stop; ++i) {
            const CharacterData& c = chars[i];
            const double next = b + a;
            double dx = 0, dy = 0;
            offsetsOf(c, dx, dy);
            if (vertical && !upright(c)) dy += (c.ascender + c.descent) * 0.5 - c.ascender;
            // False means that the text should be tried smaller. True with stop set means that
            // there is no room and the rest is dropped; the pen has then not moved, so callers
            // must look at stop before placing anything.
            auto nextLine = [&]() -> bool {
                if (Dl < next + c.ascender) {
                    if (adaptive) return false;
                    stop = true;
                    return true;
                }
                ++line;
                b = next;
                p = 0;
                return true;
            };
            if (c.byteLength == 1 && (*c.text == '\n' || *c.text == '\r')) {
                if (*c.text == '\r') continue;
                if (!nextLine()) {
                    freeImages(images);
                    return 0;
                }
                continue;
            }
            // Wraps by character, not by word. The test p > 0 keeps the first character of a line
            // in place even when it is wider than the canvas.
            if (p > 0 && p + c.advance > L) {
                if (!nextLine()) {
                    freeImages(images);
                    return 0;
                }
                if (stop) break;
            }
            // Only the record is rounded up to whole pixels. The pen p keeps its fraction, so
            // rounding errors do not add up along the line.
            place(i, std::ceil(p + dx), std::ceil(b + dy), line);
            layoutData.back().advance = static_cast<float>(std::ceil(c.advance));
            layoutData.back().cross = static_cast<float>(std::ceil(c.cross));
            p += c.advance + c.tracking;
        }
    }

    // Reached when the text holds nothing but line breaks, or when no character found room.
    if (layoutData.empty()) {
        freeImages(images);
        return -1;
    }

    // Alignment of each line.
    for (size_t i = 0; i < layoutData.size();) {
        size_t j = i;
        double left = std::numeric_limits<double>::max();
        double right = std::numeric_limits<double>::lowest();
        while (j < layoutData.size() && layoutData[j].line == layoutData[i].line) {
            const CharacterData& c = chars[placedIndex[j]];
            double dx = 0, dy = 0;
            offsetsOf(c, dx, dy);
            // Taking dx off again gives the pen position, so a line is measured by advances and
            // not by ink. Spaces at the end of a line therefore count in its width.
            const double pen = layoutData[j].x - dx;
            left = std::min(left, pen);
            right = std::max(right, pen + layoutData[j].advance);
            ++j;
        }
        const double width = right - left;
        double shift = 0;
        if (textType != kTextTypePoint) {
            // In a box the free room is shared out: a 60-pixel line in a 100-pixel box moves 20
            // for centre and 40 for right. A line longer than the box gets a negative shift.
            const double slack = (vertical ? boxHeight : boxWidth) - width;
            if (alignment == kTextAlignmentCenter) shift = slack * 0.5;
            if (alignment == kTextAlignmentRight) shift = slack;
        } else {
            // Point text is aligned around its origin instead: a 60-pixel line moves by -30 for
            // centre and -60 for right.
            if (alignment == kTextAlignmentCenter) shift = -width * 0.5;
            if (alignment == kTextAlignmentRight) shift = -width;
        }
        for (size_t k = i; k < j; ++k) layoutData[k].x += static_cast<float>(shift);
        i = j;
    }

    // The union of every glyph image, and of the text origin.
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (size_t k = 0; k < layoutData.size(); ++k) {
        const ImageDataS& glyph = images[placedIndex[k]];
        if (glyph.pixels == nullptr) continue;
        // Upright glyphs are turned when blended, so their width and height change places here.
        const double w = upright(chars[placedIndex[k]]) ? glyph.height : glyph.width;
        const double h = upright(chars[placedIndex[k]]) ? glyph.width : glyph.height;
        const double x = std::floor(layoutData[k].x);
        const double y = std::floor(layoutData[k].y);
        // The first glyph with pixels replaces the zeros, so the bounds follow the pictures alone:
        // if the leftmost starts at x = 5, minX is 5.
        if (!any) {
            minX = x, minY = y, maxX = x + w, maxY = y + h;
            any = true;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + w);
        maxY = std::max(maxY, y + h);
    }
    if (!any) {
        // Only spaces: nothing to draw.
        freeImages(images);
        return 1;
    }
    int64_t workWidth = static_cast<int64_t>(std::ceil(maxX - minX));
    int64_t workHeight = static_cast<int64_t>(std::ceil(maxY - minY));
    double originX = minX;
    double originY = minY;
    if (layoutAsOldVersion) {
        // The older rules: the image is the box (grown by the stroke), and the glyphs' union
        // starts at the box's corner.
        const double sw = stroke;
        // With areaGiven the image also covers the space before the box and one stroke width;
        // otherwise it is the box plus a stroke on both sides. For boxX 10, width 100 and stroke 4
        // that is 114 against 108.
        double w = areaGiven ? std::max<double>(boxX, 0) + boxWidth + sw : boxWidth + 2 * sw;
        double h = areaGiven ? std::max<double>(boxY, 0) + boxHeight + sw : boxHeight + 2 * sw;
        if (vertical) std::swap(w, h);
        // Converting a double beyond the int64_t range is undefined, so a huge stroke is capped
        // first and then refused by sizeAllowed.
        workWidth = static_cast<int64_t>(std::ceil(std::min(w, 4e18)));
        workHeight = static_cast<int64_t>(std::ceil(std::min(h, 4e18)));
        originX = vertical ? minX - boxY : minX - boxX;
        // Counts from the far side, because the final turn mirrors rows into columns. With
        // areaGiven, boxX 10, boxWidth 100 and stroke 4, workHeight is 114 and the topmost glyph
        // row lands on row 4; turned, that is column 109, the last one inside the box.
        originY = vertical ? minY - static_cast<double>(workHeight) + boxWidth + boxX : minY - boxY;
    }
    if (!sizeAllowed(workWidth, workHeight)) {
        freeImages(images);
        return -1;
    }
    // Starts fully transparent; the background colour is not painted here, only in drawBlank.
    std::vector<uint8_t> work(static_cast<size_t>(workWidth * workHeight * 4), 0);
    for (size_t k = 0; k < layoutData.size(); ++k) {
        const ImageDataS& glyph = images[placedIndex[k]];
        if (glyph.pixels == nullptr) continue;
        const bool turn = upright(chars[placedIndex[k]]);
        const int64_t dx0 = static_cast<int64_t>(std::floor(layoutData[k].x) - originX);
        const int64_t dy0 = static_cast<int64_t>(std::floor(layoutData[k].y) - originY);
        for (int32_t r = 0; r < glyph.height; ++r) {
            for (int32_t col = 0; col < glyph.width; ++col) {
                // Upright glyphs of vertical text turn a quarter counter-clockwise.
                const int64_t tx = turn ? dx0 + r : dx0 + col;
                const int64_t ty = turn ? dy0 + glyph.width - 1 - col : dy0 + r;
                // Under the older rules the image is sized from the box and not from the glyphs,
                // so glyphs can reach outside it. This test cuts them off and keeps the writes
                // inside work.
                if (tx < 0 || ty < 0 || tx >= workWidth || ty >= workHeight) continue;
                const uint8_t* s = glyph.pixels + (static_cast<size_t>(r) * glyph.width + col) * 4;
                uint8_t* d = work.data() + (static_cast<size_t>(ty) * workWidth + tx) * 4;
                // Source-over blending with glyph colours already multiplied by alpha, which is
                // why s[ch] is added as it is. A source of 128 at alpha 128 over 100 gives 0.498 *
                // 100 + 128, stored as 177.
                const float sa = s[3] / 255.0f;
                d[3] = static_cast<uint8_t>((sa + (1 - sa) * d[3] / 255.0f) * 255.0f);
                if (sa == 0) continue;
                for (int ch = 0; ch < 3; ++ch)
                    d[ch] = static_cast<uint8_t>(std::min(255.0f, (1 - sa) * d[ch] + s[ch]));
            }
        }
    }
    freeImages(images);

    // Releases what an earlier call left in image, so the record can be reused without a leak.
    std::free(image.pixels);
    image.pixels = nullptr;
    const size_t bytes = work.size();
    auto* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    if (pixels == nullptr) return -1;
    if (!vertical) {
        std::memcpy(pixels, work.data(), bytes);
        image.width = static_cast<int32_t>(workWidth);
        image.height = static_cast<int32_t>(workHeight);
        // The older rules leave the offset as the caller set it, which is zero from drawToData.
        // Otherwise, with minY at -15, the origin lies 15 rows below the image's top.
        if (!layoutAsOldVersion)
            offsetOut = Vec2T<float>(static_cast<float>(-minX), static_cast<float>(-minY));
    } else {
        // Columns: the work image turned a quarter clockwise, the first line on the right.
        image.width = static_cast<int32_t>(workHeight);
        image.height = static_cast<int32_t>(workWidth);
        // Work row j becomes column width - 1 - j: a 100 x 30 work image becomes 30 x 100, with
        // row 0 in column 29.
        for (int64_t j = 0; j < workHeight; ++j)
            for (int64_t k = 0; k < workWidth; ++k)
                std::memcpy(pixels + ((k * image.width) + (image.width - 1 - j)) * 4,
                            work.data() + (j * workWidth + k) * 4, 4);
        // The origin goes through the same turn: with a work height of 30 and minY of -20 it lies
        // 10 pixels from the left edge.
        if (!layoutAsOldVersion)
            offsetOut =
                Vec2T<float>(static_cast<float>(workHeight + minY), static_cast<float>(-minX));
    }
    image.pixels = pixels;
    image.rowBytes = image.width * 4;
    image.format = 2;
    return 1;
}

// Draws once for point text; for box text it repeats cache at smaller sizes while that returns 0.
// A failure gives the blank image with a zero offset. Null is returned for empty text or an
// unusable size, for a missing face, and when drawing left no pixels, as with text of spaces only.
TextBuilder::ImageDataS* TextBuilder::drawToData(Vec2T<float>& offset, bool premultiplied) {
    offset = Vec2T<float>(0, 0);
    if (content.empty() || fontSize <= 1e-6f || !std::isfinite(fontSize)) {
        ZELogWarn("text:%s font_size:%f", content.c_str(), static_cast<double>(fontSize));
        return nullptr;
    }
    // Held until return, because the faces belong to the registry and cache changes their size and
    // glyph slot. Another thread using the same face in between would spoil the metrics.
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    FT_Face face = loadFontFaceFromFile(fontFile, fontName, fontFamily, fontStyle);
    if (face == nullptr) return nullptr;
    FT_Face fallback = FontRegistry::GetDefaultFontFace();
    // A fallback equal to the main face could not supply any missing glyph, so it is dropped.
    if (fallback == face) fallback = nullptr;

    ImageDataS image;
    float size = fontSize;
    float lineAdvance = static_cast<float>(lineSpace);
    float stroke = strokeWidth;
    std::vector<LayoutData> layoutData;
    int32_t result;
    if (textType == kTextTypeBox) {
        const float cross =
            static_cast<float>(textDirection == kTextDirectionVertical ? boxWidth : boxHeight);
        // The size is capped by the box's extent across the lines; upToMaxSize starts from that
        // extent and ignores the font size. An extent of 0 gives size 0, which getTextFontImage
        // refuses, so the blank image results.
        size = upToMaxSize ? cross : std::min(size, cross);
        do {
            result = cache(face, fallback, image, layoutData, size, lineAdvance, stroke, offset);
            if (result != 0) break;
            // Each retry takes off a tenth, but at least one pixel, so small sizes also come to an
            // end: 40, 36, 32.4, and 5, 4, 3. Line distance and stroke shrink by the same factor
            // to keep the proportions.
            const float step = std::max(size * 0.1f, 1.0f);
            const float factor = (size - step) / size;
            size *= factor;
            lineAdvance *= factor;
            stroke *= factor;
        } while (size > 1);
    } else {
        result = cache(face, fallback, image, layoutData, size, lineAdvance, stroke, offset);
    }
    if (result < 0) {
        std::free(image.pixels);
        offset = Vec2T<float>(0, 0);
        return drawBlank();
    }
    // Covers text of blanks only, and text that still did not fit when the loop ended.
    if (image.pixels == nullptr) return nullptr;
    // Blending leaves the colours multiplied by alpha, so the straight form is worked out here.
    // Pixels with alpha 0 are skipped to avoid dividing by zero. A channel of 64 at alpha 128
    // becomes 64 * 255 / 128 = 127.
    if (!premultiplied) {
        const size_t count = static_cast<size_t>(image.width) * image.height;
        for (size_t p = 0; p < count; ++p) {
            uint8_t* px = image.pixels + p * 4;
            if (px[3] == 0) continue;
            // channel / (alpha / 255), computed exactly in integers.
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>(std::min(px[c] * 255u / px[3], 255u));
        }
    }
    // The copy takes over the pixel pointer. The local record has no destructor, so the pixels end
    // up with one owner, the caller.
    auto* out = new ImageDataS(image);
    out->valid = true;
    // The loop breaks before shrinking once cache succeeds, so this is the size that was drawn.
    out->fittedFontSize = size;
    return out;
}

bool TextBuilder::drawToFile(const std::string& path, Vec2T<float>& offset, bool premultiplied) {
    ImageDataS* image = drawToData(offset, premultiplied);
    if (image == nullptr) return false;
    bool written = false;
    // Without a writer the result stays false, but the image is still released below.
    if (TextImageFileWriteFn write = TextImageFileWriter::Require())
        written = write(image->pixels, image->width, image->height, path,
                        static_cast<size_t>(image->rowBytes));
    std::free(image->pixels);
    delete image;
    return written;
}

}  // namespace Tolvane::Core
