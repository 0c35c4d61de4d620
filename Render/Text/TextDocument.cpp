/*
 * Reads a TextDocument from JSON with short keys, writes it back, compares two of them and
 * converts packed colours to and from hex text. fromJson looks each member up in the kReaders
 * table, whose entry checks the type and stores the value; a member that is absent or of the wrong
 * type leaves its field as it was. toJson writes the same keys in the same order. A new field
 * therefore needs a table entry, a line in toJson and a term in operator==.
 */
#include "Render/Text/TextDocument.h"

#include <cstring>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Properties/PropertyValueKinds.h"

namespace Tolvane::Core {

namespace {

// Text documents plug into PropertyValue as code 12.
struct TextDocumentKindRegistrar {
    // Runs while the global below is being initialised, so the kind is registered without an
    // explicit call.
    TextDocumentKindRegistrar() { PropertyValueKinds::Register<TextDocument>(); }
} gTextDocumentKindRegistrar;

using Reader = void (*)(TextDocument&, const JsonValue&);

// Returns false and leaves out untouched for anything but a string; readColor relies on this to
// keep the old colour.
bool readString(const JsonValue& v, std::string& out) {
    if (!v.IsString()) return false;
    out.assign(v.GetString());  // up to the first zero byte
    return true;
}
void readBool(const JsonValue& v, bool& out) {
    // Numbers are not accepted in place of true and false, so 1 leaves the flag unchanged.
    if (v.IsBool()) out = v.GetBool();
}
void readFloat(const JsonValue& v, float& out) {
    double d = 0.0;
    // d is used only if the read succeeds; its starting 0 never reaches the field.
    if (PropertyJson::readNumber(v, d)) out = static_cast<float>(d);
}
void readInt32(const JsonValue& v, int32_t& out) {
    double d = 0.0;
    if (PropertyJson::readNumber(v, d)) out = PropertyJson::truncateToInt32(d);
}
void readUInt32(const JsonValue& v, uint32_t& out) {
    double d = 0.0;
    if (PropertyJson::readNumber(v, d)) out = PropertyJson::truncateToUInt32(d);
}
void readColor(const JsonValue& v, uint32_t& out) {
    std::string text;
    if (readString(v, text)) out = TextDocument::colorFromHex(text);
}

// The keys in the order a member name is compared with them.
struct KeyReader {
    const char* key;
    Reader read;
};
// The lambdas capture nothing, which is what lets them convert to the plain function pointer in
// KeyReader.
const KeyReader kReaders[] = {
    {"c", [](TextDocument& d, const JsonValue& v) { readString(v, d.content); }},
    {"bt",
     [](TextDocument& d, const JsonValue& v) {
         // Only a whole number written without fraction or exponent that fits 32 bits.
         if (v.IsInt()) d.boxText = v.GetInt();
     }},
    {"bx",
     [](TextDocument& d, const JsonValue& v) {
         // Elements past the fourth are ignored, while a shorter array changes nothing.
         if (!v.IsArray() || v.Size() < 4) return;
         double box[4];
         for (rapidjson::SizeType i = 0; i < 4; ++i) {
             // All four numbers are read before the first is stored, so the box changes as a whole
             // or not at all. For example, [0, 0, "x", 5] keeps the old box.
             if (!PropertyJson::readNumber(v[i], box[i])) return;
         }
         d.boxX = PropertyJson::truncateToInt32(box[0]);
         d.boxY = PropertyJson::truncateToInt32(box[1]);
         d.boxWidth = PropertyJson::truncateToUInt32(box[2]);
         d.boxHeight = PropertyJson::truncateToUInt32(box[3]);
     }},
    {"cs", [](TextDocument& d, const JsonValue& v) { readInt32(v, d.characterSpace); }},
    {"lh", [](TextDocument& d, const JsonValue& v) { readInt32(v, d.lineSpace); }},
    {"s", [](TextDocument& d, const JsonValue& v) { readFloat(v, d.fontSize); }},
    {"m", [](TextDocument& d, const JsonValue& v) { readUInt32(v, d.maxCount); }},
    {"fi", [](TextDocument& d, const JsonValue& v) { readColor(v, d.fillColor); }},
    {"af", [](TextDocument& d, const JsonValue& v) { readBool(v, d.applyFill); }},
    {"d", [](TextDocument& d, const JsonValue& v) { readUInt32(v, d.direction); }},
    {"al", [](TextDocument& d, const JsonValue& v) { readUInt32(v, d.alignment); }},
    {"w", [](TextDocument& d, const JsonValue& v) { readFloat(v, d.strokeWidth); }},
    {"st", [](TextDocument& d, const JsonValue& v) { readColor(v, d.strokeColor); }},
    {"sf",
     [](TextDocument& d, const JsonValue& v) {
         // The flag is stored inverted: true becomes 0 and false becomes 1. toJson mirrors this by
         // writing strokeStyle == 0.
         if (v.IsBool()) d.strokeStyle = v.GetBool() ? 0u : 1u;
     }},
    {"sfa", [](TextDocument& d, const JsonValue& v) { readBool(v, d.strokeStyleAll); }},
    {"f", [](TextDocument& d, const JsonValue& v) { readString(v, d.fontName); }},
    {"fs", [](TextDocument& d, const JsonValue& v) { readString(v, d.fontStyle); }},
    {"fm", [](TextDocument& d, const JsonValue& v) { readString(v, d.fontFamily); }},
    {"ff", [](TextDocument& d, const JsonValue& v) { readString(v, d.fontFile); }},
    {"bs", [](TextDocument& d, const JsonValue& v) { readFloat(v, d.bs); }},
    {"fb", [](TextDocument& d, const JsonValue& v) { readBool(v, d.fauxBold); }},
    {"it", [](TextDocument& d, const JsonValue& v) { readBool(v, d.fauxItalic); }},
    {"a", [](TextDocument& d, const JsonValue& v) { readBool(v, d.adaptive); }},
    {"u", [](TextDocument& d, const JsonValue& v) { readBool(v, d.upToMaxSize); }},
    {"sls", [](TextDocument& d, const JsonValue& v) { readBool(v, d.standardLineSpace); }},
};

// Truncates instead of rounding, so 0.5 gives 127. The mask limits the result to 8 bits, so that a
// channel can't spill into its neighbours when colorFromHex joins them.
uint32_t packChannel(float channel) { return static_cast<uint32_t>(channel * 255.0f) & 0xFFu; }

}  // namespace

// Floats are compared exactly, so the smallest difference in fontSize, strokeWidth or bs makes two
// documents unequal.
bool TextDocument::operator==(const TextDocument& o) const {
    return content == o.content && boxText == o.boxText && boxX == o.boxX && boxY == o.boxY &&
           boxWidth == o.boxWidth && boxHeight == o.boxHeight &&
           characterSpace == o.characterSpace && lineSpace == o.lineSpace &&
           fontSize == o.fontSize && maxCount == o.maxCount && fillColor == o.fillColor &&
           applyFill == o.applyFill && direction == o.direction && alignment == o.alignment &&
           strokeWidth == o.strokeWidth && strokeColor == o.strokeColor &&
           strokeStyle == o.strokeStyle && strokeStyleAll == o.strokeStyleAll &&
           fontName == o.fontName && fontStyle == o.fontStyle && fontFamily == o.fontFamily &&
           fontFile == o.fontFile && bs == o.bs && fauxBold == o.fauxBold &&
           fauxItalic == o.fauxItalic && adaptive == o.adaptive && upToMaxSize == o.upToMaxSize &&
           standardLineSpace == o.standardLineSpace;
}

void TextDocument::fromJson(const JsonValue& value) {
    // Anything but a filled object leaves the document as it is. Values are laid over the current
    // ones without a reset, so reading into a used document keeps its earlier fields wherever the
    // JSON is silent.
    if (!value.IsObject() || value.MemberCount() == 0) return;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (!member->name.IsString()) continue;
        const char* name = member->name.GetString();
        // Unknown names match no entry and are passed over. If a name occurs twice, both are read
        // in order and the later valid value stays. Names must match in full, so "sf" and "sfa"
        // don't collide.
        for (const KeyReader& reader : kReaders) {
            if (std::strcmp(name, reader.key) == 0) {
                reader.read(*this, member->value);
                break;
            }
        }
    }
}

void TextDocument::toJson(JsonWriter& w) const {
    w.StartObject();
    w.Key("c");
    // The length is passed explicitly, so the writer doesn't have to find the end by looking for a
    // zero byte.
    w.String(content.c_str(), static_cast<rapidjson::SizeType>(content.size()));
    w.Key("bt");
    w.Int(boxText);
    w.Key("bx");
    w.StartArray();
    w.Int(boxX);
    w.Int(boxY);
    // Width and height are unsigned fields, so they go through Uint; Int would show values above
    // 2147483647 as negative.
    w.Uint(boxWidth);
    w.Uint(boxHeight);
    w.EndArray();
    w.Key("cs");
    w.Int(characterSpace);
    w.Key("lh");
    w.Int(lineSpace);
    w.Key("s");
    PropertyJson::writeDouble(w, fontSize);
    w.Key("m");
    w.Uint(maxCount);
    w.Key("fi");
    w.String(colorToHex(fillColor).c_str());
    w.Key("af");
    w.Bool(applyFill);
    w.Key("d");
    w.Uint(direction);
    w.Key("al");
    w.Uint(alignment);
    w.Key("w");
    PropertyJson::writeDouble(w, strokeWidth);
    w.Key("st");
    w.String(colorToHex(strokeColor).c_str());
    w.Key("sf");
    w.Bool(strokeStyle == 0);
    w.Key("sfa");
    w.Bool(strokeStyleAll);
    w.Key("f");
    w.String(fontName.c_str(), static_cast<rapidjson::SizeType>(fontName.size()));
    w.Key("fs");
    w.String(fontStyle.c_str(), static_cast<rapidjson::SizeType>(fontStyle.size()));
    w.Key("fm");
    w.String(fontFamily.c_str(), static_cast<rapidjson::SizeType>(fontFamily.size()));
    w.Key("ff");
    w.String(fontFile.c_str(), static_cast<rapidjson::SizeType>(fontFile.size()));
    w.Key("bs");
    PropertyJson::writeDouble(w, bs);
    w.Key("fb");
    w.Bool(fauxBold);
    w.Key("it");
    w.Bool(fauxItalic);
    w.Key("a");
    w.Bool(adaptive);
    w.Key("u");
    w.Bool(upToMaxSize);
    w.Key("sls");
    w.Bool(standardLineSpace);
    w.EndObject();
}

// The packed form holds alpha in the top byte, then red, green and blue: 0xFF336699 has alpha FF,
// red 33, green 66 and blue 99.
std::string TextDocument::colorToHex(uint32_t packed) {
    // Unpacked to channels first, as every colour is formatted; byte / 255 * 255 truncates back
    // to the same byte, so written colours read back unchanged.
    ColorT<float> color(static_cast<float>((packed >> 16) & 0xFFu) / 255.0f,
                        static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
                        static_cast<float>(packed & 0xFFu) / 255.0f,
                        static_cast<float>((packed >> 24) & 0xFFu) / 255.0f);
    return color.toHexString(true);
}

// Parsing is left to ColorT, and the channels are then packed in the byte order colorToHex
// unpacks. Alpha 1, red 1, green 0.5 and blue 0 give 0xFFFF7F00.
uint32_t TextDocument::colorFromHex(const std::string& text) {
    ColorT<float> color(text);
    return packChannel(color.a) << 24 | packChannel(color.r) << 16 | packChannel(color.g) << 8 |
           packChannel(color.b);
}

}  // namespace Tolvane::Core
