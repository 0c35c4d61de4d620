/*
 * Registers a test-owned struct as an extra payload kind and checks that a PropertyValue holding
 * it copies, interpolates, adds, goes through JSON and feeds a keyframe stream by way of that
 * struct's own functions. Level supplies equality and JSON, the PropertyValueKind specialisation
 * supplies the code and the interpolation, and the suite setup registers the two before the
 * fixture's tests run. The last test does without the fixture and covers the registrations that
 * are refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/Properties/PropertyValueKinds.h"

namespace {

// A kind owned by this test alone, under a code no floor uses: a named level that interpolates
// its level and takes the end's name from t = 0.5 on. JSON: {"n": name, "l": level}.
struct Level {
    std::string name;
    double level = 0.0;

    bool operator==(const Level& other) const { return name == other.name && level == other.level; }
    // Each member is read on its own, so a missing or wrongly typed one keeps its old value: {"l":
    // 3} read into {"x", 1.5} gives {"x", 3}.
    void fromJson(const Tolvane::Core::JsonValue& value) {
        if (!value.IsObject()) return;
        auto n = value.FindMember("n");
        if (n != value.MemberEnd() && n->value.IsString()) name = n->value.GetString();
        auto l = value.FindMember("l");
        if (l != value.MemberEnd() && l->value.IsNumber()) level = l->value.GetDouble();
    }
    void toJson(Tolvane::Core::JsonWriter& writer) const {
        writer.StartObject();
        writer.Key("n");
        writer.String(name.c_str());
        writer.Key("l");
        writer.Double(level);
        writer.EndObject();
    }
};

// Has to differ from the codes that Register turns down in the last test, or the suite setup
// fails.
constexpr int32_t kLevelCode = 90;

}  // namespace

namespace Tolvane::Core {
// The specialisation has to be declared before Register<Level>() below first uses it, and in the
// namespace of the template it specialises.
template <>
struct PropertyValueKind<Level> {
    static constexpr int32_t kType = kLevelCode;
    // t is not clamped: from level 0 to 10, t = 1.5 gives 15.
    static Level lerp(const Level& a, const Level& b, float t) {
        return Level{t < 0.5f ? a.name : b.name, a.level + (b.level - a.level) * t};
    }
};
}  // namespace Tolvane::Core

using namespace Tolvane::Core;

namespace {

class PropertyValueKindTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the tests below rely on the code being
    // registered by then.
    static void SetUpTestSuite() { ASSERT_TRUE(PropertyValueKinds::Register<Level>()); }
};

// The writer only refers to the buffer, so the buffer is declared first; the returned string is a
// copy that outlives both.
std::string toJsonText(const PropertyValue& value) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    value.toJson(writer);
    return buffer.GetString();
}

}  // namespace

TEST_F(PropertyValueKindTest, ValueOwnsACopyOfTheData) {
    Level data{"low", 2.0};
    PropertyValue value(data);
    data.name = "changed";
    EXPECT_EQ(value.type(), kLevelCode);
    ASSERT_NE(value.payload<Level>(), nullptr);
    EXPECT_EQ(value.payload<Level>()->name, "low");

    PropertyValue copy(value);
    // Writes through both kinds of copy, the copy constructor's and copy()'s; if either shared its
    // payload, the original would no longer equal {"low", 2.0}.
    copy.payload<Level>()->level = 7.0;
    auto shared = value.copy();
    shared->payload<Level>()->name = "other";
    EXPECT_EQ(*value.payload<Level>(), (Level{"low", 2.0}));

    // Assigning a plain value over the kind releases it; accessors of other kinds give nothing.
    copy = PropertyValue(3.0, PropertyValue::kNumber);
    EXPECT_EQ(copy.payload<Level>(), nullptr);
    EXPECT_EQ(value.number(), 0.0);
    EXPECT_EQ(value.string(), nullptr);
}

TEST_F(PropertyValueKindTest, InterpolationGoesThroughTheKind) {
    auto a = PropertyValue(Level{"a", 0.0}).copy();
    auto b = PropertyValue(Level{"b", 10.0}).copy();
    // 0.25 is below the switch at 0.5, so the name stays "a", and the level is 0 + 10 * 0.25 =
    // 2.5.
    auto mid = a->lerpValue(b, 0.25f);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->type(), kLevelCode);
    EXPECT_EQ(*mid->payload<Level>(), (Level{"a", 2.5}));
    EXPECT_EQ(*a->lerpValue(b, 0.5f)->payload<Level>(), (Level{"b", 5.0}));
    // Another code gives nothing.
    EXPECT_EQ(a->lerpValue(PropertyValue(1.0, PropertyValue::kNumber).copy(), 0.5f), nullptr);
}

TEST_F(PropertyValueKindTest, JsonAndOffsets) {
    PropertyValue value(Level{"x", 1.5});
    const std::string text = toJsonText(value);
    // The exact text depends on toJson writing n before l.
    EXPECT_EQ(text, "{\"n\":\"x\",\"l\":1.5}");
    auto reread = PropertyValue::DefaultOfKind(kLevelCode);
    ASSERT_NE(reread, nullptr);
    // The default is an empty name and level 0, so the read below has to fill both fields to pass.
    EXPECT_EQ(*reread->payload<Level>(), Level());
    JsonDocument document;
    document.Parse(text.c_str());
    reread->fromJson(document);
    EXPECT_EQ(*reread->payload<Level>(), (Level{"x", 1.5}));

    // Nothing is added: this value's data, or the kind's default when this value is of another
    // code.
    PropertyValue offset(Level{"y", 100.0});
    // The level stays 1.5 rather than becoming 101.5.
    EXPECT_EQ(*(value + offset).payload<Level>(), (Level{"x", 1.5}));
    PropertyValue fromNumber = PropertyValue(4.0, PropertyValue::kNumber) + offset;
    EXPECT_EQ(fromNumber.type(), kLevelCode);
    EXPECT_EQ(*fromNumber.payload<Level>(), Level());
}

TEST_F(PropertyValueKindTest, StreamsEvaluateTheKind) {
    auto stream = std::make_shared<KeyframeStream>("level", "Level", kLevelCode);
    ASSERT_TRUE(stream->addKeyframe(0, PropertyValue(Level{"start", 0.0}), kInterpolatorLinear));
    ASSERT_TRUE(stream->addKeyframe(1000, PropertyValue(Level{"end", 100.0}), kInterpolatorLinear));
    Level field;
    // 250 lies a quarter of the way from 0 to 1000, so the level is 100 * 0.25 = 25 and the name
    // is still the start's.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(stream, 250, field));
    EXPECT_EQ(field, (Level{"start", 25.0}));
    // The same request returns false once field holds the result, so false here does not mean that
    // no value was found.
    EXPECT_FALSE(KeyframeStream::LoadValueForTime(stream, 250, field));
    // Past the last keyframe its value holds; nothing is extrapolated.
    EXPECT_TRUE(KeyframeStream::LoadValueForTime(stream, 2000, field));
    EXPECT_EQ(field, (Level{"end", 100.0}));
}

TEST(PropertyValueKinds, RefusesTheCodesPropertyValueHolds) {
    for (int32_t code : {0, 1, 5, 7, 8, 10, 60}) {
        EXPECT_FALSE(PropertyValueKinds::Register(code, [] {
            return std::unique_ptr<PropertyPayload>();
        })) << code;
        EXPECT_EQ(PropertyValue::DefaultOfKind(code), nullptr) << code;
    }
    // A null factory is refused too, and the attempt leaves 91 unsupported.
    EXPECT_FALSE(PropertyValueKinds::Register(91, nullptr));
    EXPECT_FALSE(PropertyValueKinds::Supports(91));
    EXPECT_EQ(PropertyValue::DefaultOfKind(91), nullptr);
    // Paths and text documents are plugged in by their own floors.
    EXPECT_TRUE(PropertyValueKinds::Supports(PropertyValue::kPath));
    EXPECT_TRUE(PropertyValueKinds::Supports(PropertyValue::kTextDocument));
}
