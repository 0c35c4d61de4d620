// The keyframeable value of a text layer's Source Text: the text and every paragraph and
// character setting a keyframe can change. A plain value; its JSON form uses short keys ("c" the
// text, "s" the size, "fi" the fill colour as "#AARRGGBB", ...). Colours are packed as
// 0xAARRGGBB with channels 0..255. It is the registered value kind of code 12 of PropertyValue.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyJson.h"
#include "Render/Foundation/Properties/PropertyValue.h"

namespace Tolvane::Core {

class TextDocument {
public:
    static constexpr uint32_t kOpaqueBlack = 0xFF000000u;

    std::string content;                  // "c"
    int32_t boxText = 0;                  // "bt": 0 point text, 1 box (paragraph) text
    int32_t boxX = 0;                     // "bx"[0]
    int32_t boxY = 0;                     // "bx"[1]
    uint32_t boxWidth = 0;                // "bx"[2]
    uint32_t boxHeight = 0;               // "bx"[3]
    int32_t characterSpace = 0;           // "cs": tracking in thousandths of the font size
    int32_t lineSpace = 0;                // "lh": line advance when standardLineSpace is false
    float fontSize = 40.0f;               // "s"
    uint32_t maxCount = 1000;             // "m": most characters shown when truncating
    uint32_t fillColor = kOpaqueBlack;    // "fi"
    bool applyFill = true;                // "af"
    uint32_t direction = 0;               // "d": 0 horizontal, 1 vertical
    uint32_t alignment = 0;               // "al": 0 left, 1 right, 2 centre
    float strokeWidth = 0.0f;             // "w"
    uint32_t strokeColor = kOpaqueBlack;  // "st"
    // "sf", inverted: 0 stroke over fill (JSON true), 1 fill over stroke (JSON false).
    uint32_t strokeStyle = 1;
    bool strokeStyleAll = false;     // "sfa"
    std::string fontName;            // "f"
    std::string fontStyle;           // "fs"
    std::string fontFamily;          // "fm"
    std::string fontFile;            // "ff"
    float bs = 0.0f;                 // "bs": carried through JSON, read by nothing
    bool fauxBold = false;           // "fb"
    bool fauxItalic = false;         // "it"
    bool adaptive = false;           // "a": box text shrinks to fit its box
    bool upToMaxSize = false;        // "u": box text may grow up to the box
    bool standardLineSpace = false;  // "sls": line advance 1.2 x font size

    bool operator==(const TextDocument& other) const;
    bool operator!=(const TextDocument& other) const { return !(*this == other); }

    // Updates the fields whose keys a non-empty JSON object holds with a value of the right kind;
    // anything else leaves the document unchanged.
    void fromJson(const JsonValue& value);
    // All 25 keys, in the order fromJson compares them.
    void toJson(JsonWriter& writer) const;

    // "#AARRGGBB" in upper-case hexadecimal.
    static std::string colorToHex(uint32_t packed);
    // Parses colour text ("#RGB", "#ARGB", "#RRGGBB", "#AARRGGBB"; anything else is opaque
    // white) and packs it.
    static uint32_t colorFromHex(const std::string& text);
};

// Code 12 of PropertyValue. Documents do not blend: a step to the end document at t = 1.
template <>
struct PropertyValueKind<TextDocument> {
    static constexpr int32_t kType = PropertyValue::kTextDocument;
    static TextDocument lerp(const TextDocument& a, const TextDocument& b, float t) {
        return t < 1.0f ? a : b;
    }
};

}  // namespace Tolvane::Core
