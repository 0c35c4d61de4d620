/*
 * Turns the JSON of a text style into a list of layer records. LoadStyleJson reads and parses the
 * file, then walks the style array; for each object readElement checks the brush and paint types,
 * appends a record, creates its brush and lets the attribute readers fill both. The brush's own
 * types choose the attribute reader, so the brush must exist before "attr" is read. Members with
 * unknown names are skipped.
 */
#include "Render/Text/TextStyleFile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLGradientStrokeBrush.h"
#include "Render/Shape/PLImageFillBrush.h"
#include "Render/Shape/PLImageStrokeBrush.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"

namespace Tolvane::Core {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Lengths are compared before bytes, so a name that merely starts the same does not match: "cs" is
// not taken for "c".
bool nameIs(const JsonValue::Member& member, const char* name) {
    return member.name.IsString() && member.name.GetStringLength() == std::strlen(name) &&
           std::memcmp(member.name.GetString(), name, member.name.GetStringLength()) == 0;
}

// The low 8 bits of an integer value; false when the value is not an integer.
bool lowByte(const JsonValue& value, uint8_t& out) {
    int64_t number = 0;
    if (!JsonReader::IsInteger(value) || !JsonReader::ToInt64(value, number)) return false;
    // Going through uint64_t makes the cut well defined for negative numbers too: 300 gives 44 and
    // -1 gives 255.
    out = static_cast<uint8_t>(static_cast<uint64_t>(number) & 0xFFu);
    return true;
}

// The colour strings of an array appended to colors; other elements are skipped.
void appendColors(const JsonValue& array, std::vector<ColorT<float>>& colors) {
    if (!array.IsArray()) return;
    for (const JsonValue& item : array.GetArray()) {
        std::string text;
        if (JsonReader::ToString(item, text)) colors.emplace_back(text);
    }
}

// Solid brushes start out white and image brushes without an image, because those paints are kept
// in the record (colors, imagePath) and not in the brush. Every pattern type other than solid and
// image yields a gradient, so the caller must check the range first.
std::shared_ptr<PLBrush> createBrush(int32_t brushType, int32_t patternType) {
    const bool fill = brushType == kPLBrushFill;
    switch (patternType) {
        case kPLPatternSolid:
            if (fill) return std::make_shared<PLSolidFillBrush>(1.0f, 1.0f, 1.0f);
            return std::make_shared<PLSolidStrokeBrush>(1.0f, 1.0f, 1.0f);
        case kPLPatternImage:
            if (fill) return std::make_shared<PLImageFillBrush>(nullptr);
            return std::make_shared<PLImageStrokeBrush>(nullptr);
        default:
            if (fill) return std::make_shared<PLGradientFillBrush>();
            return std::make_shared<PLGradientStrokeBrush>();
    }
}

void readGradient(const JsonValue& gradient, CustomTextStyleData& style) {
    // The cast gives null for a brush that has no gradient pattern, and the record is then left as
    // it is.
    auto* pattern = dynamic_cast<PLGradientPattern*>(style.brush.get());
    if (pattern == nullptr || !gradient.IsObject()) return;
    // Colours and positions are gathered first and paired by index after the loop, since "c" and
    // "cs" may come in either order in the file.
    std::vector<ColorT<float>> colors;
    std::vector<double> stops;
    for (const auto& member : gradient.GetObject()) {
        int32_t type = 0;
        if (nameIs(member, "t")) {
            if (JsonReader::IsInteger(member.value) && JsonReader::ToInt32(member.value, type) &&
                type >= 0 && type <= 2) {
                // The file counts gradient types from 0 and the enum values used here from 1, so
                // 0..2 become 1..3; any other number leaves the brush's type alone.
                pattern->setGradientType(static_cast<PLGradientType>(type + 1));
            }
        } else if (nameIs(member, "d")) {
            lowByte(member.value, style.gradientDirection);
        } else if (nameIs(member, "c")) {
            appendColors(member.value, colors);
        } else if (nameIs(member, "cs") && member.value.IsArray()) {
            for (const JsonValue& item : member.value.GetArray()) {
                double position = 0.0;
                // A rejected item leaves no gap: the positions after it move down one index and
                // pair with earlier colours.
                if (JsonReader::ToDouble(item, position)) stops.push_back(position);
            }
        }
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        // A colour without a position of its own goes to the very end, at 10000.
        uint32_t key = 10000;
        if (i < stops.size()) {
            // Positions 0..1 become whole ten-thousandths. The clamp comes before the cast because
            // converting an out-of-range double to an unsigned integer is undefined. 0.25 gives
            // 2500, -0.5 gives 0 and 1.7 gives 10000.
            const double scaled = std::trunc(stops[i] * 10000.0);
            key = scaled <= 0.0 ? 0u : scaled >= 10000.0 ? 10000u : static_cast<uint32_t>(scaled);
        }
        pattern->addColorStop(key, colors[i].r, colors[i].g, colors[i].b);
    }
}

void readFillAttributes(const JsonValue& attr, const std::string& folder,
                        CustomTextStyleData& style) {
    switch (style.brush->patternType()) {
        case kPLPatternSolid:
            if (const JsonValue* colors = JsonReader::Find(attr, "c")) {
                appendColors(*colors, style.colors);
            }
            // True when "c" is absent or held no colour string; with the white added below, a
            // solid fill whose "attr" was read has at least one colour.
            if (style.colors.empty()) {
                ZELogError(
                    "TextSourceRenderStyle loadStyleJson : There is no color, use white "
                    "instead");
                style.colors.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
            }
            break;
        case kPLPatternImage: {
            const JsonValue* image = JsonReader::Find(attr, "im");
            std::string name;
            if (image != nullptr && JsonReader::GetString(*image, "f", name)) {
                // The name comes from a downloaded style: it must stay inside the style folder.
                style.imagePath = TemplatePathResolver::Resolve(folder, name);
                if (style.imagePath.empty()) {
                    ZELogWarn("Text style image '%s' refused; the layer has no image",
                              name.c_str());
                }
            }
            break;
        }
        default:
            if (const JsonValue* gradient = JsonReader::Find(attr, "gr")) {
                readGradient(*gradient, style);
            }
            break;
    }
}

// The pattern type plays no part here: image and gradient strokes get the same three settings as
// solid ones, and "im" and "gr" are not read for them.
void readStrokeAttributes(const JsonValue& attr, CustomTextStyleData& style) {
    for (const auto& member : attr.GetObject()) {
        if (nameIs(member, "c")) {
            appendColors(member.value, style.colors);
        } else if (nameIs(member, "w")) {
            JsonReader::ToFloat(member.value, style.strokeWidth);
        } else if (nameIs(member, "j")) {
            lowByte(member.value, style.lineJoin);
        }
    }
}

void readAttributes(const JsonValue& attr, const std::string& folder, CustomTextStyleData& style) {
    double opacity = 0.0;
    if (JsonReader::GetDouble(attr, "a", opacity)) {
        // The file's 0..1 scale becomes 0..100 for the brush, so 0.5 is passed as 50; without "a"
        // the brush keeps the opacity it was created with.
        style.brush->setOpacity(static_cast<float>(opacity * 100.0));
    }
    if (style.brush->brushType() == kPLBrushFill) {
        readFillAttributes(attr, folder, style);
    } else {
        readStrokeAttributes(attr, style);
    }
}

void readElement(const JsonValue& element, const std::string& folder,
                 std::vector<CustomTextStyleData>& styles) {
    int32_t brushType = -1;
    int32_t patternType = -1;
    const JsonValue* bt = JsonReader::Find(element, "bt");
    const JsonValue* pt = JsonReader::Find(element, "pt");
    if (bt == nullptr || pt == nullptr || !JsonReader::IsInteger(*bt) ||
        !JsonReader::IsInteger(*pt) || !JsonReader::ToInt32(*bt, brushType) ||
        !JsonReader::ToInt32(*pt, patternType)) {
        return;
    }
    if ((brushType != kPLBrushFill && brushType != kPLBrushStroke) || patternType < 0 ||
        patternType > kPLPatternGradient) {
        return;
    }
    // The record is appended only after both types have passed, so a refused element leaves the
    // list as it was. The reference taken next stays valid because nothing below adds to the list.
    styles.emplace_back();
    CustomTextStyleData& style = styles.back();
    style.brush = createBrush(brushType, patternType);
    for (const auto& member : element.GetObject()) {
        if (nameIs(member, "bl")) {
            lowByte(member.value, style.blur);
        } else if (nameIs(member, "of")) {
            JsonReader::ToFloat(member.value, style.offset);
        } else if (nameIs(member, "ag")) {
            float degrees = 0.0f;
            if (JsonReader::ToFloat(member.value, degrees)) {
                style.angle = degrees * kDegreesToRadians;
            }
        } else if (nameIs(member, "si")) {
            int64_t cycle = 0;
            if (JsonReader::IsInteger(member.value) && JsonReader::ToInt64(member.value, cycle)) {
                // The full number decides whether there is a cycle at all, and its low byte gives
                // the length: 5 stays 5, 260 becomes 4, while 256 and -3 both become 1.
                const auto low = static_cast<uint8_t>(static_cast<uint64_t>(cycle) & 0xFFu);
                // A cycle of 0 characters (a multiple of 256 cut to 8 bits) would divide by
                // zero when the renderer picks a character's slot.
                style.cycleLength = cycle < 2 || low == 0 ? 1 : low;
            }
        } else if (nameIs(member, "attr") && member.value.IsObject()) {
            readAttributes(member.value, folder, style);
        }
    }
}

}  // namespace

std::string TextStyleFile::LoadStyleJson(const std::string& path,
                                         std::vector<CustomTextStyleData>& styles) {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    bool tooLarge = false;
    if (!FileManager::readFile(path, &bytes, &size, &tooLarge)) {
        return tooLarge ? path + " " + WorkLimits::templateFileProblem() : std::string();
    }
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    // The string holds its own copy, made with the explicit size, so the buffer from readFile can
    // be released before parsing starts.
    std::free(bytes);
    JsonDocument doc;
    JsonReader::Refusal refusal = JsonReader::Refusal::kNone;
    if (!JsonReader::ParseObject(text, doc, &refusal)) {
        ZELogError("Text style json error.");
        // kNone here means the parse failed without meeting a limit, so the log line is the only
        // report of it.
        return refusal == JsonReader::Refusal::kNone ? std::string()
                                                     : path + " " + JsonReader::Explain(refusal);
    }
    const JsonValue* list = JsonReader::AtPointer(doc, "/style_s");
    if (list == nullptr || !list->IsArray()) {
        ZELogError("Text style json dose not has key:style_s");
        return std::string();
    }
    // The image names inside the elements are resolved against the folder that holds the style
    // file.
    const std::string folder = FileManager::getDirectory(path);
    // The index is unsigned, so the loop counts from the size down to 1 and subtracts one at the
    // access; counting down to 0 directly would wrap. Three elements are read as 2, 1, 0, and an
    // empty list gives no pass.
    for (rapidjson::SizeType i = list->Size(); i > 0; --i) {
        const JsonValue& element = (*list)[i - 1];
        if (element.IsObject()) readElement(element, folder, styles);
    }
    return std::string();
}

}  // namespace Tolvane::Core
