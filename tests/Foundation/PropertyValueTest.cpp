/*
 * Pins down how PropertyValue behaves across its type codes: which code a constructor picks, who
 * owns the payload, how values interpolate and add, and how they pass through JSON. Reading goes
 * into an existing value, whose code decides which JSON fits; JSON that does not fit leaves the
 * value as it was. The tests therefore read with readJson, write back with toJsonText and compare
 * the text. Interpolation works on shared pointers, which share produces from plain values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Text/TextDocument.h"

using namespace Tolvane::Core;

namespace {

// A value that writes nothing gives an empty string, which the tests for kNoData rely on.
std::string toJsonText(const PropertyValue& value) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    value.toJson(writer);
    return buffer.GetString();
}

// Parses text (iteratively, as the readers do; full precision so that doubles come back to the
// last bit) and reads it into value.
void readJson(PropertyValue& value, const char* text) {
    JsonDocument document;
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(text);
    // A fatal assertion leaves only this helper: the calling test goes on with the value unread.
    ASSERT_FALSE(document.HasParseError()) << text;
    value.fromJson(document);
}

// Holds three points, as closing adds none. The tests below count on that number and on points[2]
// being the end of the line at (0.5, 20.25).
PLPathData samplePath() {
    PLPathData path;
    path.moveTo({0.0, 0.0});
    path.cubicTo({10.0, 0.0}, {20.0, 5.0}, {20.0, 20.0});
    path.lineTo({0.5, 20.25});
    path.closePath();
    return path;
}

TextDocument sampleDocument() {
    TextDocument document;
    // The quotes have to be escaped on writing and restored on reading, which the round trip
    // exercises.
    document.content = "Hello \"world\"";
    document.fontSize = 72.5f;
    document.fillColor = 0x80FF1020u;
    document.strokeStyle = 0;
    document.boxX = -12;
    document.boxWidth = 640;
    return document;
}

std::shared_ptr<PropertyValue> share(const PropertyValue& v) { return v.copy(); }

}  // namespace

TEST(PropertyValue, ConstructorsChooseTheCode) {
    EXPECT_EQ(PropertyValue().type(), PropertyValue::kNoData);
    // A bool has no code of its own; it is stored as the number 1 or 0.
    EXPECT_EQ(PropertyValue(true).number(), 1.0);
    EXPECT_EQ(PropertyValue(false).type(), PropertyValue::kNumber);

    // Layer and mask ids are integers, so a double is truncated toward zero: 2.9 gives 2 and -2.9
    // gives -2.
    PropertyValue layer(2.9, PropertyValue::kLayerId);
    EXPECT_EQ(layer.type(), PropertyValue::kLayerId);
    EXPECT_EQ(layer.integer(), 2);
    EXPECT_EQ(PropertyValue(-2.9, PropertyValue::kMaskId).integer(), -2);
    // A colour cannot be made from one double, so the code falls back to kNumber and the fraction
    // is kept.
    PropertyValue notKept(2.9, PropertyValue::kColor);
    EXPECT_EQ(notKept.type(), PropertyValue::kNumber);
    EXPECT_EQ(notKept.number(), 2.9);
    EXPECT_EQ(PropertyValue(int64_t{7}, PropertyValue::kMaskId).integer(), 7);
    EXPECT_EQ(PropertyValue(int64_t{7}, PropertyValue::kNumber).number(), 7.0);
    // A plain int converts equally well to int64_t and to double, so these calls would be
    // ambiguous without a constructor that accepts int itself.
    EXPECT_EQ(PropertyValue(3, PropertyValue::kLayerId).integer(), 3);
    EXPECT_EQ(PropertyValue(3, PropertyValue::kNumber).number(), 3.0);

    // The flag changes only the code, spatial or plain; the components are stored alike.
    EXPECT_EQ(PropertyValue(Vec2T<float>(1, 2), true).type(), PropertyValue::kSpatial2D);
    EXPECT_EQ(PropertyValue(Vec2T<float>(1, 2), false).type(), PropertyValue::kVector2D);
    EXPECT_EQ(PropertyValue(Vec3T<float>(1, 2, 3), true).type(), PropertyValue::kSpatial3D);
    EXPECT_EQ(PropertyValue(Vec3T<float>(1, 2, 3), false).vec3(), Vec3T<float>(1, 2, 3));
    EXPECT_EQ(PropertyValue(ColorT<float>(0.1f, 0.2f, 0.3f, 0.4f)).color().b, 0.3f);
    // Overload resolution prefers bool to std::string for a character pointer, so this also guards
    // against text turning into the number 1.
    EXPECT_EQ(*PropertyValue("abc").string(), "abc");
    EXPECT_EQ(*PropertyValue(samplePath()).payload<PLPathData>(), samplePath());
    EXPECT_EQ(*PropertyValue(sampleDocument()).payload<TextDocument>(), sampleDocument());

    // Accessors of another kind give nothing rather than reinterpreting the payload.
    PropertyValue vector(Vec2T<float>(3, 4), false);
    EXPECT_EQ(vector.number(), 0.0);
    EXPECT_EQ(vector.vec3(), Vec3T<float>());
    EXPECT_EQ(vector.payload<PLPathData>(), nullptr);
    EXPECT_EQ(vector.string(), nullptr);
}

TEST(PropertyValue, CopiesOwnTheirPayload) {
    PropertyValue path(samplePath());
    PropertyValue copy(path);
    copy.payload<PLPathData>()->lineTo({99.0, 99.0});
    // With a shared payload the lineTo on the copy would make this 4.
    EXPECT_EQ(path.payload<PLPathData>()->points.size(), 3u);

    // Assigning a string over a path releases the path and leaves an independent string.
    PropertyValue target(samplePath());
    PropertyValue text("first");
    target = text;
    EXPECT_EQ(target.type(), PropertyValue::kString);
    EXPECT_EQ(target.payload<PLPathData>(), nullptr);
    *text.string() = "changed";
    EXPECT_EQ(*target.string(), "first");
    // Self-assignment: releasing the old payload before copying from the source would destroy the
    // very string being copied.
    target = target;
    EXPECT_EQ(*target.string(), "first");

    PropertyValue document(sampleDocument());
    auto shared = document.copy();
    shared->payload<TextDocument>()->content = "other";
    EXPECT_EQ(document.payload<TextDocument>()->content, sampleDocument().content);
}

TEST(PropertyValue, Interpolation) {
    auto a2 = share(PropertyValue(Vec2T<float>(1, 5), false));
    auto b2 = share(PropertyValue(Vec2T<float>(3, 5), false));
    // x is 1 + (3 - 1) * 0.5 = 2.
    EXPECT_EQ(a2->lerpValue(b2, 0.5f)->vec2(), Vec2T<float>(2, 5));
    // An axis equal at both ends stays exact for every ratio, also when extrapolating.
    for (float t : {0.1f, 0.7f, 1.7f, -0.3f}) EXPECT_EQ(a2->lerpValue(b2, t)->vec2().y, 5.0f) << t;
    // Vectors extrapolate: 1 + 2 * 1.5 = 4.
    EXPECT_FLOAT_EQ(a2->lerpValue(b2, 1.5f)->vec2().x, 4.0f);

    auto a3 = share(PropertyValue(Vec3T<float>(0, 0, 0), true));
    auto b3 = share(PropertyValue(Vec3T<float>(10, 20, 30), true));
    // A ratio of 0.25 and these components are exact in binary, so the result can be compared
    // without a tolerance.
    auto mid3 = a3->lerpValue(b3, 0.25f);
    EXPECT_EQ(mid3->type(), PropertyValue::kSpatial3D);
    EXPECT_EQ(mid3->vec3(), Vec3T<float>(2.5f, 5.0f, 7.5f));

    auto ten = share(PropertyValue(10.0, PropertyValue::kNumber));
    auto twenty = share(PropertyValue(20.0, PropertyValue::kNumber));
    // Numbers extrapolate on both sides: 10 + 10 * 1.5 = 25 and 10 - 10 * 0.5 = 5.
    EXPECT_EQ(ten->lerpValue(twenty, 1.5f)->number(), 25.0);
    EXPECT_EQ(ten->lerpValue(twenty, -0.5f)->number(), 5.0);

    auto red = share(PropertyValue(ColorT<float>(1, 0, 0, 1)));
    auto blue = share(PropertyValue(ColorT<float>(0, 0, 1, 0.5f)));
    // Unclamped, blue would reach 1.5 here and red 1.2 on the next line.
    EXPECT_EQ(red->lerpValue(blue, 1.5f)->color().b, 1.0f);  // colours never extrapolate
    EXPECT_EQ(red->lerpValue(blue, -0.2f)->color().r, 1.0f);
    EXPECT_FLOAT_EQ(red->lerpValue(blue, 0.5f)->color().a, 0.75f);

    auto first = share(PropertyValue(3.0, PropertyValue::kLayerId));
    auto second = share(PropertyValue(9.0, PropertyValue::kLayerId));
    // Ids hold the start until the ratio reaches 1; a blend at 0.999 would give 8.994, an id that
    // belongs to neither end.
    EXPECT_EQ(first->lerpValue(second, 0.999f)->integer(), 3);
    EXPECT_EQ(first->lerpValue(second, 1.0f)->integer(), 9);
    EXPECT_EQ(first->lerpValue(second, 1.0f)->type(), PropertyValue::kLayerId);

    auto s1 = share(PropertyValue("one"));
    auto s2 = share(PropertyValue("two"));
    // nextafter gives the largest float below 1, so the two checks pin the switch to exactly 1.
    // Text documents follow the same rule at 1.
    EXPECT_EQ(*s1->lerpValue(s2, std::nextafter(1.0f, 0.0f))->string(), "one");
    EXPECT_EQ(*s1->lerpValue(s2, 1.0f)->string(), "two");
    auto d1 = share(PropertyValue(TextDocument()));
    auto d2 = share(PropertyValue(sampleDocument()));
    EXPECT_EQ(*d1->lerpValue(d2, 1.0f)->payload<TextDocument>(), sampleDocument());

    PLPathData from = samplePath();
    PLPathData to = samplePath();
    // Only this vertex differs between the paths, so halfway its x is (0.5 + 10.5) / 2 = 5.5.
    to.points[2].vertex = {10.5, 40.25};
    auto mid = share(PropertyValue(from))->lerpValue(share(PropertyValue(to)), 0.5f);
    EXPECT_EQ(mid->type(), PropertyValue::kPath);
    EXPECT_DOUBLE_EQ(mid->payload<PLPathData>()->points[2].vertex.x, 5.5);
    EXPECT_TRUE(mid->payload<PLPathData>()->closed);

    // Different codes, and codes that do not interpolate, give nothing.
    EXPECT_EQ(a2->lerpValue(share(PropertyValue(Vec2T<float>(), true)), 0.5f), nullptr);
    // A missing end value is accepted and gives null, as does a pair of kNoData values although
    // their codes match.
    EXPECT_EQ(a2->lerpValue(nullptr, 0.5f), nullptr);
    EXPECT_EQ(share(PropertyValue())->lerpValue(share(PropertyValue()), 0.5f), nullptr);
}

TEST(PropertyValue, Addition) {
    EXPECT_EQ(
        (PropertyValue(Vec2T<float>(1, 2), true) + PropertyValue(Vec2T<float>(3, 4), true)).vec2(),
        Vec2T<float>(4, 6));
    EXPECT_EQ((PropertyValue(1.5, 5) + PropertyValue(2.0, 5)).number(), 3.5);
    // Ids add as integers and may go negative: 4 + -6 = -2.
    EXPECT_EQ((PropertyValue(4.0, 10) + PropertyValue(-6.0, 10)).integer(), -2);
    // The sums stay within 0 to 1, so this case says nothing about clamping.
    auto colour =
        PropertyValue(ColorT<float>(0.25f, 0, 0, 1)) + PropertyValue(ColorT<float>(0.5f, 0, 0, 0));
    EXPECT_EQ(colour.color().r, 0.75f);
    // Strings concatenate with the left operand first.
    EXPECT_EQ(*(PropertyValue("ab") + PropertyValue("cd")).string(), "abcd");
    PLPathData other;
    other.moveTo({1, 1});
    // Paths do not add up: the left operand comes back and the other is dropped.
    EXPECT_EQ(*(PropertyValue(samplePath()) + PropertyValue(other)).payload<PLPathData>(),
              samplePath());
    EXPECT_EQ((PropertyValue() + PropertyValue()).type(), PropertyValue::kNoData);
}

TEST(PropertyValue, ReadingRules) {
    struct Case {
        PropertyValue value;
        const char* json;
        std::string expected;  // the value written back after reading
    } cases[] = {
        {PropertyValue(Vec3T<float>(9, 9, 9), false), "[1, 2]", "[9.0,9.0,9.0]"},
        {PropertyValue(Vec3T<float>(9, 9, 9), false), "[1, 2, 3, 4]", "[1.0,2.0,3.0]"},
        {PropertyValue(Vec3T<float>(9, 9, 9), false), "[1, \"2\", 3]", "[9.0,9.0,9.0]"},
        {PropertyValue(Vec2T<float>(9, 9), true), "{\"x\": 1}", "[9.0,9.0]"},
        {PropertyValue(ColorT<float>(1, 1, 1, 1)), "[0, 0.5, 1]", "[1.0,1.0,1.0,1.0]"},
        {PropertyValue(ColorT<float>(1, 1, 1, 1)), "[0, 0.5, 1, 0.25]", "[0.0,0.5,1.0,0.25]"},
        {PropertyValue(4.0, 5), "true", "4.0"},
        {PropertyValue(4.0, 5), "-12", "-12.0"},
        {PropertyValue(4.0, 10), "7.9", "7"},
        {PropertyValue(4.0, 10), "-7.9", "-7"},
        {PropertyValue(4.0, 9), "\"Layer 1\"", "4"},
        {PropertyValue(4.0, 9), "1e300", "9223372036854775807"},
        {PropertyValue("old"), "12", "\"old\""},
        {PropertyValue("old"), "\"a\\u0000b\"", "\"a\""},
    };
    // Taken by non-const reference because reading modifies the value in the table.
    for (auto& c : cases) {
        readJson(c.value, c.json);
        EXPECT_EQ(toJsonText(c.value), c.expected) << c.json;
    }
}

TEST(PropertyValue, WritingRules) {
    // The float 0.1f is widened to double before writing, so its nearest double appears in full
    // rather than 0.1.
    EXPECT_EQ(toJsonText(PropertyValue(Vec2T<float>(0.1f, 2.0f), false)),
              "[0.10000000149011612,2.0]");
    EXPECT_EQ(toJsonText(PropertyValue()), "");
    // Reading does not give an empty value a code: after an array it still writes nothing.
    PropertyValue marker;
    readJson(marker, "[1, 2]");
    EXPECT_EQ(toJsonText(marker), "");
    EXPECT_EQ(toJsonText(PropertyValue(int64_t{-5}, PropertyValue::kLayerId)), "-5");
    // JSON has no NaN: it is written as null, which reads back as "unchanged".
    EXPECT_EQ(toJsonText(PropertyValue(std::nan(""), 5)), "null");
    // An infinite component becomes null by itself, so the array keeps its length.
    EXPECT_EQ(toJsonText(PropertyValue(Vec2T<float>(INFINITY, 1), false)), "[null,1.0]");
}

TEST(PropertyValue, JsonRoundTripOfEveryCode) {
    // Several values are picked because they lose digits easily: 0.1 + 0.2 needs 17 significant
    // digits, and -9007199254740993 is -(2^53 + 1), which a double cannot hold, so ids must pass
    // through JSON as integers.
    const PropertyValue values[] = {
        PropertyValue(Vec3T<float>(1.5f, -2.25f, 1e-7f), true),
        PropertyValue(Vec3T<float>(0.1f, 0.2f, 0.3f), false),
        PropertyValue(Vec2T<float>(-3.0f, 1e20f), true),
        PropertyValue(Vec2T<float>(0.333333f, 7.0f), false),
        PropertyValue(0.1 + 0.2, PropertyValue::kNumber),
        PropertyValue(ColorT<float>(0.2f, 0.4f, 0.6f, 0.8f)),
        PropertyValue(int64_t{-9007199254740993}, PropertyValue::kLayerId),
        PropertyValue(int64_t{42}, PropertyValue::kMaskId),
        PropertyValue(samplePath()),
        PropertyValue(sampleDocument()),
        PropertyValue("tab\t \"quoted\" \xE4\xB8\xAD"),
    };
    for (const PropertyValue& original : values) {
        const std::string text = toJsonText(original);
        // The copy gives reread the code of the original, which decides how the text is read.
        PropertyValue reread = original;
        // Start from a value of the same code holding something else.
        if (original.type() == PropertyValue::kPath) {
            reread = PropertyValue(PLPathData());
        } else if (original.type() == PropertyValue::kTextDocument) {
            reread = PropertyValue(TextDocument());
        } else if (original.type() == PropertyValue::kString) {
            reread = PropertyValue("");
        }
        readJson(reread, text.c_str());
        // Comparing the text written again works for each code without an equality on
        // PropertyValue; the code in the message tells which entry failed.
        EXPECT_EQ(toJsonText(reread), text) << "code " << original.type();
    }
}
