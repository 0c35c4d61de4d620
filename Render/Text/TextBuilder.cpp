/*
 * Turns a text description into positioned glyph records. The description comes from JSON or from
 * the fields themselves; layout finds a face, shapes the text, has a Renderer place it on lines
 * and appends one record per character. layoutWithAnim then sets the final positions from those
 * records, adding animated tracking and line spacing and aligning each line. It depends on the
 * adaptScale that layout leaves in the builder, so layout has to run first on the same builder.
 * Layout holds the font registry's lock, because the faces it sizes are shared.
 */
#include "Render/Text/TextBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Text/FaceCollection.h"
#include "Render/Text/FontRegistry.h"
#include "Render/Text/Renderer.h"
#include "Render/Text/Text.h"
#include "Render/Text/TextBox.h"

namespace Tolvane::Core {

namespace {

// Packs the colour with alpha in the top byte, then red, green and blue: a 1, r 1, g 0.5, b 0
// gives 0xFFFF7F00, as 127.5 is cut to 127. A negative channel returns false and leaves packed as
// it was, so the caller keeps its former colour.
bool readColor(const JsonValue& value, uint32_t& packed) {
    const ColorT<float> color(std::string(value.GetString(), value.GetStringLength()));
    if (color.r < 0 || color.g < 0 || color.b < 0 || color.a < 0) return false;
    auto byte = [](float channel) {
        return static_cast<uint32_t>(std::min(255.0f, channel * 255.0f)) & 0xFFu;
    };
    packed = byte(color.a) << 24 | byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
    return true;
}

// Fractions are cut toward zero, so -2.7 gives -2. Non-numbers and doubles not strictly inside the
// 32-bit range give 0, since casting them would be undefined.
int32_t integerOf(const JsonValue& v) {
    if (v.IsInt()) return v.GetInt();
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        if (std::isfinite(d) && d > INT32_MIN && d < INT32_MAX) return static_cast<int32_t>(d);
    }
    return 0;
}

// A negative size becomes 0 here; cast directly it would wrap to a huge unsigned width.
uint32_t dimensionOf(const JsonValue& v) {
    return static_cast<uint32_t>(std::max(0, integerOf(v)));
}

}  // namespace

TextBuilder::TextBuilder(const TextBuilder& other) : TextBuilder() {
    *this = other;
    // The fit belongs to the records of one layout, so the copy starts without it. The reset comes
    // after the assignment to overwrite whatever that brought along.
    adaptScale = 1.0f;
    transform.setIdentity();
}

void TextBuilder::setFontFromFile(const std::string& file, const std::string& family,
                                  const std::string& style) {
    // The file is replaced even by an empty name, while an empty family or style keeps the former
    // one.
    fontFile = file;
    if (!family.empty()) fontFamily = family;
    if (!style.empty()) fontStyle = style;
}

FT_Face TextBuilder::loadFontFaceFromFile(const std::string& file, const std::string& name,
                                          const std::string& family, const std::string& style) {
    // Every layout and image starts here: the system fonts (the default face and the fallbacks)
    // join the registry with the first text drawn in the process.
    FontRegistry::LoadSystemFont();
    // The mutex is recursive because layout already holds it when it calls this method.
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    // A file that is absent, fails to load or has no matching face is no error: the search goes on
    // by family, style and name.
    if (!file.empty() && FileManager::isFile(file) && FontRegistry::LoadFontFile(file, -1)) {
        if (FT_Face face = FontRegistry::FindFontFaceByFile(file, family, style, name)) return face;
    }
    return FontRegistry::FindFontFaceByName(family, style, name);
}

// Members are applied in the order they stand in the object, so a later one can override an
// earlier one. A member of the wrong JSON type is passed over and its field keeps its value.
void TextBuilder::loadFromJson(const JsonValue& json, const TemplatePathResolver* resolver,
                               const std::string& fontFolder) {
    if (!json.IsObject()) return;
    auto resolveFont = [&](const JsonValue& v) {
        const std::string name(v.GetString(), v.GetStringLength());
        if (resolver == nullptr) {
            ZELogWarn("text: font file \"%s\" of a description without a template folder refused",
                      name.c_str());
            return std::string();
        }
        return resolver->resolveFont(name, fontFolder);
    };
    // Type and the presence of editSize are read ahead of the loop because they decide how the box
    // members are understood, wherever those stand in the object.
    int32_t type = 3;
    if (json.HasMember("type") && json["type"].IsInt()) type = json["type"].GetInt();
    const bool hasEditSize = json.HasMember("editSize");

    for (auto m = json.MemberBegin(); m != json.MemberEnd(); ++m) {
        const std::string key(m->name.GetString(), m->name.GetStringLength());
        const JsonValue& v = m->value;
        if (key == "default" && v.IsString()) {
            content.assign(v.GetString(), v.GetStringLength());
        } else if (key == "max" && v.IsInt()) {
            maxCount = static_cast<uint32_t>(v.GetInt());
        } else if (key == "size" && v.IsInt()) {
            fontSize = static_cast<float>(v.GetInt());
        } else if (key == "line_height" && v.IsInt()) {
            lineSpace = v.GetInt();
        } else if (key == "line_h_s" && v.IsBool()) {
            standardLineSpace = v.GetBool();
        } else if (key == "truncate" && v.IsBool()) {
            truncate = v.GetBool();
        } else if (key == "character_space" && v.IsInt()) {
            characterSpace = v.GetInt();
        } else if (key == "font" && v.IsString()) {
            fontName.assign(v.GetString(), v.GetStringLength());
        } else if (key == "font_family" && v.IsString()) {
            fontFamily.assign(v.GetString(), v.GetStringLength());
        } else if (key == "font_style" && v.IsString()) {
            fontStyle.assign(v.GetString(), v.GetStringLength());
        } else if (key == "font_file" && v.IsString()) {
            fontFile = resolveFont(v);
        } else if (key == "apply_fill" && v.IsBool()) {
            applyFill = v.GetBool();
        } else if (key == "fill" && v.IsString()) {
            readColor(v, fontColor);
        } else if (key == "stroke" && v.IsString()) {
            readColor(v, strokeColor);
        } else if (key == "width" && v.IsNumber()) {
            const double width = v.GetDouble();
            // Widths up to 0.1 count as no stroke.
            strokeWidth = width > 0.1 ? static_cast<float>(width) : 0.0f;
        } else if (key == "strokeOverFill" && v.IsBool()) {
            strokeStyle = v.GetBool() ? kTextStrokeOverFill : kTextFillOverStroke;
        } else if (key == "strokeStyleAll" && v.IsBool()) {
            strokeStyleAll = v.GetBool();
        } else if (key == "align" && v.IsInt()) {
            alignment = static_cast<TextAlignmentType>(v.GetInt());
        } else if (key == "direction" && v.IsInt()) {
            textDirection = static_cast<TextDirectionType>(v.GetInt());
        } else if (type == 2 && key == "editSize" && v.IsArray() && v.Size() >= 2) {
            // For type 2, editSize holds only width and height; the box position stays as it was.
            boxWidth = dimensionOf(v[0]);
            boxHeight = dimensionOf(v[1]);
            areaGiven = false;
        } else if (type == 2 && key == "area" && v.IsArray() && v.Size() >= 4) {
            if (hasEditSize) continue;
            areaGiven = true;
            // A box that already has both dimensions is kept, and area is then only noted as
            // given. With 300 by 100 already set, an area of 50 by 50 changes neither size nor
            // position.
            if (boxWidth != 0 && boxHeight != 0) continue;
            boxX = integerOf(v[0]);
            boxY = integerOf(v[1]);
            boxWidth = dimensionOf(v[2]);
            boxHeight = dimensionOf(v[3]);
        } else if (type == 3 && (key == "editSize" || key == "bound") && v.IsArray() &&
                   v.Size() >= 4) {
            // For type 3 the array is x, y, width, height. When both editSize and bound are there,
            // the later one wins.
            boxX = integerOf(v[0]);
            boxY = integerOf(v[1]);
            boxWidth = dimensionOf(v[2]);
            boxHeight = dimensionOf(v[3]);
            areaGiven = false;
        } else if (key == "box_text" && (v.IsInt() || v.IsBool())) {
            textType = static_cast<TextType>(v.IsBool() ? (v.GetBool() ? 1 : 0) : v.GetInt());
        } else if (key == "adapt" && v.IsBool()) {
            adaptive = v.GetBool();
            // This happens in member order too, so a line_h_s that follows adapt still has the
            // last word.
            if (type == 2 && adaptive) standardLineSpace = true;
        } else if (key == "faux_bold" && v.IsBool()) {
            fauxBold = v.GetBool();
        } else if (key == "faux_italic" && v.IsBool()) {
            fauxItalic = v.GetBool();
        }
    }
    // Read after the loop so that it replaces font_file regardless of their order.
    if (json.HasMember("full_font_path") && json["full_font_path"].IsString())
        fontFile = resolveFont(json["full_font_path"]);
}

// Copies the description only: adaptScale and transform, which layout computes, and areaGiven are
// not carried over.
TextDocument TextBuilder::toDocument() const {
    TextDocument d;
    d.content = content;
    d.boxText = static_cast<int32_t>(textType);
    d.boxX = boxX;
    d.boxY = boxY;
    d.boxWidth = boxWidth;
    d.boxHeight = boxHeight;
    d.characterSpace = characterSpace;
    d.lineSpace = lineSpace;
    d.fontSize = fontSize;
    d.maxCount = maxCount;
    d.fillColor = fontColor;
    d.applyFill = applyFill;
    d.direction = textDirection;
    d.alignment = alignment;
    d.strokeWidth = strokeWidth;
    d.strokeColor = strokeColor;
    d.strokeStyle = strokeStyle;
    d.strokeStyleAll = strokeStyleAll;
    d.fontName = fontName;
    d.fontStyle = fontStyle;
    d.fontFamily = fontFamily;
    d.fontFile = fontFile;
    d.bs = 0;
    d.fauxBold = fauxBold;
    d.fauxItalic = fauxItalic;
    d.adaptive = adaptive;
    d.upToMaxSize = upToMaxSize;
    d.standardLineSpace = standardLineSpace;
    return d;
}

uint32_t TextBuilder::CharacterSize(const std::string& text) {
    uint32_t count = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the two bytes
    // of é count once. Line breaks do count here, unlike in the limit of Text::parseContent.
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return count;
}

// A refused text returns false before records or outFontSize is touched. On success the new
// records are appended to those already in the vector.
bool TextBuilder::layout(std::vector<LayoutData3>& records, float& outFontSize) {
    // NaN passes the comparison with 1e-6, so the finiteness test is needed to stop it before the
    // cast to a pixel size.
    if (content.empty() || fontSize <= 1e-6f || !std::isfinite(fontSize)) {
        ZELogWarn("text:%s font_size:%f", content.c_str(), static_cast<double>(fontSize));
        return false;
    }
    if (fontSize > kMaxFontSize) {
        ZELogWarn("text: font size %f refused, at most %d", static_cast<double>(fontSize),
                  kMaxFontSize);
        return false;
    }
    if (CharacterSize(content) > WorkLimits::kMaxTextCharacters) {
        ZELogWarn("text of %u characters refused, at most %lld", CharacterSize(content),
                  static_cast<long long>(WorkLimits::kMaxTextCharacters));
        return false;
    }
    // Faces are shared: one layout at a time, from shaping to the last glyph.
    std::lock_guard<std::recursive_mutex> lock(FontRegistry::Mutex());
    FT_Face face = loadFontFaceFromFile(fontFile, fontName, fontFamily, fontStyle);
    outFontSize = fontSize;
    const uint32_t pixelSize = static_cast<uint32_t>(fontSize);
    FaceCollection collection(FontRegistry::GetFTLibrary(), face, pixelSize);
    // The standard height is 1.2 times the font size, cut to whole pixels: size 33 gives 39.
    const int32_t lineHeight =
        standardLineSpace ? static_cast<int32_t>(static_cast<double>(fontSize) * 1.2) : lineSpace;
    const bool vertical = textDirection == kTextDirectionVertical;
    Text text(content, face, pixelSize, truncate, maxCount, fauxBold, fauxItalic, lineHeight,
              upToMaxSize, 0.0f, false);
    // characterSpace is in thousandths of the font size: 50 at size 40 adds about 2 pixels.
    text.setKerning(fontSize * (static_cast<float>(characterSpace) / 1000.0f));
    text.setVertical(vertical);
    // Shaping has to come before any Renderer call, since the renderer builds its characters from
    // the text's shape cache.
    collection.assignCodepointsFaces(text);

    // A layout never keeps the fit of an earlier one.
    adaptScale = 1.0f;
    transform.setIdentity();
    Renderer renderer;
    if (textType == kTextTypeBox) {
        // Vertical text is laid out as horizontal text in a box turned a quarter, with page point
        // (x, y) becoming (y, -x). A box at 10, 20 of 100 by 300 becomes one at 20, -110 of 300 by
        // 100, so its top edge is the page box's right edge. The sum is taken in 64 bits because x
        // plus width can exceed 32.
        const int64_t turnedY = -(static_cast<int64_t>(boxX) + boxWidth);
        TextBox box =
            vertical ? TextBox(boxY, static_cast<int32_t>(turnedY), boxHeight, boxWidth, adaptive)
                     : TextBox(boxX, boxY, boxWidth, boxHeight, adaptive);
        float scale = 1.0f;
        if (adaptive) {
            renderer.getTextboxPositionAdapt(scale, text, box);
        } else {
            renderer.getTextboxPosition(text, box);
        }
        adaptScale = scale;
        // The fitted text fills a box enlarged by scale, and the transform brings it back by
        // 1/scale around an anchor that stays in place: the left edge, or the right edge for
        // vertical text. With boxX 100, width 200 and scale 2, k is 0.5 and the offset 50, so 100
        // stays 100 and the far edge 500 returns to 300. A scale of 0 or less is kept out of the
        // division.
        if (adaptive && std::fabs(scale - 1.0f) > 1e-6f && scale > 0) {
            const float k = 1.0f / scale;
            const float ox =
                static_cast<float>(vertical ? static_cast<int64_t>(boxX) + boxWidth : boxX);
            const float oy = static_cast<float>(boxY);
            transform = AffineT<float>(k, 0, ox - k * ox, 0, k, oy - k * oy);
        }
    } else {
        renderer.getTextLinePosition(text);
    }

    for (size_t i = 0; i < renderer.lines.size(); ++i) {
        std::vector<Character>& line = renderer.lines[i];
        for (size_t j = 0; j < line.size(); ++j) {
            // The index is set before the record is made from the character, because
            // layoutWithAnim finds the lines by it.
            line[j].setLineIndex(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
            records.emplace_back(line[j]);
        }
    }
    return true;
}

// Positions and sizes are computed afresh from each record's character, so repeated calls with
// other animation values do not add up. Records must still be in layout order, with those of one
// line side by side.
bool TextBuilder::layoutWithAnim(std::vector<LayoutData3>& records,
                                 const std::vector<AnimationData>& animations) const {
    if (records.empty()) {
        ZELogWarn("layout_datas empty");
        return false;
    }
    const bool vertical = textDirection == kTextDirectionVertical;
    // The box's extent along the line, in the enlarged space of the layout: width 200 at scale 1.5
    // gives 300. For vertical text lines run along the box height.
    const double E = static_cast<double>(vertical ? boxHeight : boxWidth) * adaptScale;
    double X = 0;
    double Y = 0;
    static const AnimationData kNone;
    auto animationOf = [&](size_t u) -> const AnimationData& {
        // Animations are matched by record index, and records beyond the end of the list take the
        // default values.
        return u < animations.size() ? animations[u] : kNone;
    };
    size_t lineNumber = 0;
    // An empty line has no records, so lineNumber counts only lines that hold characters.
    for (size_t i = 0; i < records.size(); ++lineNumber) {
        size_t j = i;
        while (j < records.size() &&
               records[j].character.lineIndex == records[i].character.lineIndex)
            ++j;
        const double count = static_cast<double>(j - i);
        // Each line after the first moves by the average line spacing of its own characters. The
        // sum carries on to the following lines: a y spacing of 10 throughout puts three
        // horizontal lines at 0, 10 and 20.
        if (lineNumber > 0) {
            double first = 0, second = 0;
            for (size_t u = i; u < j; ++u) {
                first += animationOf(u).lineSpacing.x / count;
                second += animationOf(u).lineSpacing.y / count;
            }
            X += vertical ? second : first;
            Y += vertical ? first : second;
        }
        double t = 0;
        double minLeft = std::numeric_limits<double>::max();
        double maxRight = std::numeric_limits<double>::lowest();
        for (size_t u = i; u < j; ++u) {
            LayoutData3& r = records[u];
            const Character& c = r.character;
            r.position =
                Vec2T<float>(c.glyphBox.x + c.penPosition.x, c.glyphBox.y + c.penPosition.y);
            r.size = Vec2T<float>(c.glyphBox.width, c.glyphBox.height);
            // Tracking x goes before a character and y after it, but nothing goes before the first
            // of a line, so the line's start stays put. With (2, 3) on three characters the
            // offsets are 0, 5 and 10.
            double before = u == i ? 0.0 : animationOf(u).tracking.x;
            double after = animationOf(u).tracking.y;
            // Letters joined in one run get tracking only at the run's two ends, as a gap inside
            // would break the connecting strokes.
            if (c.isJoiningScript && c.joinStart != c.joinEnd) {
                if (u != c.joinStart) before = 0;
                if (u != c.joinEnd) after = 0;
            }
            const double left = X + c.penPosition.x + t + before;
            r.position.x = static_cast<float>(X + r.position.x + t + before);
            r.position.y = static_cast<float>(Y + r.position.y);
            t += before + after;
            // The extent is measured from pen positions and advances, not ink. Minimum and maximum
            // are taken over all characters because right-to-left runs need not go from left to
            // right in record order. Tracking after the outermost character is left out.
            minLeft = std::min(minLeft, left);
            maxRight = std::max(maxRight, left + c.advance.x);
        }
        double span = maxRight - minLeft;
        double shift = 0;
        if (textType != kTextTypePoint) {
            size_t lastVisible = j;
            // Finds the last character that is not a space; lastVisible stays at j when the line
            // holds only spaces, which then keeps its full span.
            for (size_t u = j; u > i; --u) {
                if (!records[u - 1].character.isSpace()) {
                    lastVisible = u - 1;
                    break;
                }
            }
            // Trailing spaces must not push aligned text aside, so the line is measured again
            // without them. In a box of 300, text of 200 followed by 20 of spaces is centred with
            // a shift of 50, not 40.
            if (lastVisible != j && lastVisible + 1 < j) {
                double lo = std::numeric_limits<double>::max();
                double hi = std::numeric_limits<double>::lowest();
                for (size_t u = i; u <= lastVisible; ++u) {
                    LayoutData3& r = records[u];
                    r.position.x -= static_cast<float>(r.character.bearing.x);
                    r.size.x = static_cast<float>(r.character.advance.x);
                    lo = std::min<double>(lo, r.position.x);
                    hi = std::max<double>(hi, r.position.x + r.size.x);
                }
                span = hi - lo;
            }
            // Slack is negative when the line is wider than the box: centred text then sticks out
            // equally on both sides, right-aligned text on the left.
            const double slack = E - span;
            if (alignment == kTextAlignmentCenter) shift = slack * 0.5;
            if (alignment == kTextAlignmentRight) shift = slack;
        } else {
            // Point text has no box and is aligned around its origin: a span of 120 shifts by -60
            // when centred and by -120 when right-aligned.
            if (alignment == kTextAlignmentCenter) shift = -span * 0.5;
            if (alignment == kTextAlignmentRight) shift = -span;
        }
        // The shift applies to x for vertical text as well, because its lines were laid out
        // horizontally in the turned box.
        if (shift != 0)
            for (size_t u = i; u < j; ++u) records[u].position.x += static_cast<float>(shift);
        i = j;
    }
    return true;
}

}  // namespace Tolvane::Core
