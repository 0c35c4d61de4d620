#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonMemory.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/JsonTextCheck.h"
#include "Render/Common/WorkLimits.h"

namespace {

using Tolvane::Core::JsonMemory;
using Tolvane::Core::JsonReader;
using Tolvane::Core::JsonTextCheck;
using Tolvane::Core::WorkLimits;

TEST(JsonReader, ParsesIterativelyAndRefusesWhatIsNotOneValue) {
    Tolvane::Core::JsonDocument doc;
    EXPECT_TRUE(JsonReader::ParseObject(R"({"a": 1})", doc));
    EXPECT_FALSE(JsonReader::ParseObject(R"([1])", doc));
    EXPECT_TRUE(JsonReader::ParseArray(R"([1])", doc));
    for (const char* bad :
         {"", "{", R"({"a": 1)", R"({"a": 1} {"b": 2})", "nan", R"({"a": 1e999})"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(JsonReader::Parse(bad, doc));
        EXPECT_TRUE(doc.IsNull());
    }
}

TEST(JsonReader, RefusesNestingDeeperThanTheLimitButTakesItUpToIt) {
    const unsigned limit = JsonReader::kMaxJsonDepth;
    Tolvane::Core::JsonDocument doc;
    JsonReader::Refusal refusal = JsonReader::Refusal::kTooLarge;
    EXPECT_TRUE(
        JsonReader::Parse(std::string(limit, '[') + std::string(limit, ']'), doc, &refusal));
    EXPECT_EQ(refusal, JsonReader::Refusal::kNone);
    const std::string deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
    EXPECT_FALSE(JsonReader::Parse(deep, doc, &refusal));
    EXPECT_EQ(refusal, JsonReader::Refusal::kTooDeep);
    EXPECT_EQ(JsonReader::Explain(refusal), "is nested deeper than 512 levels");
    EXPECT_EQ(JsonReader::BoundProblem(deep), "is nested deeper than 512 levels");
    // Far deeper than any call stack could recurse: still a clean failure.
    EXPECT_FALSE(JsonReader::Parse(std::string(200000, '['), doc));
    // Text that is no JSON is no refusal.
    EXPECT_FALSE(JsonReader::Parse("[1,", doc, &refusal));
    EXPECT_EQ(refusal, JsonReader::Refusal::kNone);
    EXPECT_EQ(JsonReader::BoundProblem("[1,"), "");
}

// A text whose document would hold more than the bound is refused after a pass that builds
// nothing: one list of numbers takes 32 bytes a number at its peak, so this one, of 34 MB, would
// take just over 512 MiB. Under a limit of a few kilobytes of memory it is still refused for its
// size, never for the memory, since no document is begun.
TEST(JsonReader, RefusesADocumentLargerThanTheBoundBeforeBuildingIt) {
    const int64_t numbers = WorkLimits::kMaxJsonDocumentBytes / 32 + 1000;
    std::string text(static_cast<size_t>(2 * numbers + 1), ',');
    text.front() = '[';
    for (size_t i = 1; i < text.size(); i += 2) text[i] = '0';
    text.back() = ']';
    Tolvane::Core::JsonDocument doc;
    JsonReader::Refusal refusal = JsonReader::Refusal::kNone;
    {
        const JsonMemory::Limit limit(4096);
        EXPECT_FALSE(JsonReader::ParseArray(text, doc, &refusal));
    }
    EXPECT_EQ(refusal, JsonReader::Refusal::kTooLarge);
    EXPECT_TRUE(doc.IsNull());
    EXPECT_EQ(JsonReader::Explain(refusal), "would take more than 512 MiB of memory once parsed");
    EXPECT_EQ(JsonReader::BoundProblem(text), JsonReader::Explain(refusal));
}

// Memory that runs out anywhere while the document is built (forced here by a limit on what
// RapidJSON may take, at every few hundred bytes) refuses the text with that reason and leaves a
// null document; with enough the text is read whole. The document takes what JsonTextCheck
// counts for it, and the two parsers (the check's and the document's) a few hundred bytes of
// stack each.
TEST(JsonReader, MemoryThatRunsOutWhileTheDocumentIsBuiltRefusesTheText) {
    std::string text = R"({"layers": [)";
    for (int i = 0; i < 400; ++i) {
        text += std::string(i ? ", " : "") + R"({"name": "layer number )" + std::to_string(i) +
                R"(", "p": [)" + std::to_string(i) + ", 2.5, -3e2]}";
    }
    text += "]}";
    Tolvane::Core::JsonDocument whole;
    ASSERT_TRUE(JsonReader::ParseObject(text, whole));
    const int64_t need =
        JsonTextCheck(text, JsonReader::kMaxJsonDepth, WorkLimits::kMaxJsonDocumentBytes)
            .documentBytes();
    ASSERT_GT(need, 65536);
    int refused = 0;
    for (int64_t budget = 0; budget <= need + 2048; budget += 250) {
        SCOPED_TRACE(budget);
        Tolvane::Core::JsonDocument doc;
        JsonReader::Refusal refusal = JsonReader::Refusal::kTooDeep;
        bool parsed = false;
        {
            const JsonMemory::Limit limit(static_cast<size_t>(budget));
            parsed = JsonReader::Parse(text, doc, &refusal);
        }
        if (parsed) {
            EXPECT_EQ(refusal, JsonReader::Refusal::kNone);
            EXPECT_TRUE(doc == whole);
            EXPECT_GE(budget, need);
        } else {
            EXPECT_EQ(refusal, JsonReader::Refusal::kOutOfMemory);
            EXPECT_TRUE(doc.IsNull());
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    Tolvane::Core::JsonDocument doc;
    {
        const JsonMemory::Limit limit(static_cast<size_t>(need + 2048));
        EXPECT_TRUE(JsonReader::Parse(text, doc));
    }
    EXPECT_EQ(JsonReader::Explain(JsonReader::Refusal::kOutOfMemory),
              "could not be parsed: out of memory");
}

TEST(JsonReader, TypedGettersLeaveTheDefaultOnWrongTypesAndOutOfRangeNumbers) {
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(
        R"({"i": 7, "big": 4294967296, "f": 2.5, "s": "text", "b": true, "huge": 1e300, "n": null})",
        doc));
    int32_t i = -1;
    EXPECT_TRUE(JsonReader::GetInt32(doc, "i", i));
    EXPECT_EQ(i, 7);
    i = -1;
    EXPECT_FALSE(JsonReader::GetInt32(doc, "big", i));  // does not fit 32 bits
    EXPECT_FALSE(JsonReader::GetInt32(doc, "f", i));    // not an integer
    EXPECT_FALSE(JsonReader::GetInt32(doc, "s", i));
    EXPECT_FALSE(JsonReader::GetInt32(doc, "missing", i));
    EXPECT_EQ(i, -1);

    int64_t big = 0;
    EXPECT_TRUE(JsonReader::GetInt64(doc, "big", big));
    EXPECT_EQ(big, 4294967296LL);

    double d = 0;
    EXPECT_TRUE(JsonReader::GetDouble(doc, "i", d));  // numbers take integers too
    EXPECT_EQ(d, 7.0);
    float f = -1;
    EXPECT_FALSE(JsonReader::GetFloat(doc, "huge", f));  // beyond the float range
    EXPECT_EQ(f, -1);

    std::string s = "default";
    EXPECT_FALSE(JsonReader::GetString(doc, "i", s));
    EXPECT_EQ(s, "default");
    bool b = false;
    EXPECT_FALSE(JsonReader::GetBool(doc, "n", b));
    EXPECT_TRUE(JsonReader::GetBool(doc, "b", b));
    EXPECT_TRUE(b);
    // A value that is not an object has no members.
    EXPECT_FALSE(JsonReader::GetInt32(doc["i"], "x", i));
}

TEST(JsonReader, KeepsNulCharactersOfStringsAndWritesCompactText) {
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(R"({"name": "a\u0000b", "list": [1, 2.5, "x"]})", doc));
    std::string name;
    ASSERT_TRUE(JsonReader::GetString(doc, "name", name));
    EXPECT_EQ(name, std::string("a\0b", 3));
    EXPECT_EQ(JsonReader::Write(doc["list"]), R"([1,2.5,"x"])");
}

TEST(JsonReader, NarrowingSaturatesAndRoundsHalvesAwayFromZero) {
    EXPECT_EQ(JsonReader::RoundToInt32(10.5), 11);
    EXPECT_EQ(JsonReader::RoundToInt32(-10.5), -11);
    EXPECT_EQ(JsonReader::RoundToInt32(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(JsonReader::ClampToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(JsonReader::ClampToInt64(-1e300), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(JsonReader::ClampToFloat(1e300), std::numeric_limits<float>::max());
}

TEST(JsonReader, PointerReachesNestedMembers) {
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(R"({"comps": [{"layers": [{"source": "a"}]}]})", doc));
    const Tolvane::Core::JsonValue* source = JsonReader::AtPointer(doc, "/comps/0/layers/0/source");
    ASSERT_NE(source, nullptr);
    EXPECT_STREQ(source->GetString(), "a");
    EXPECT_EQ(JsonReader::AtPointer(doc, "/comps/1/layers"), nullptr);
    EXPECT_EQ(JsonReader::AtPointer(doc, "no leading slash"), nullptr);
}

}  // namespace

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TOLVANE_FIXTURES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Numbers with many digits and a magnitude near or below the smallest double made the library's
// full-precision conversion read out of bounds; they now parse to (nearly) zero.
TEST(JsonReader, ParsesNumbersBelowTheSmallestDoubleWithManyDigits) {
    const std::string fixture = readFixture("json/tiny-number-crash.json");
    ASSERT_EQ(fixture.size(), 40u);
    Tolvane::Core::JsonDocument doc;
    ASSERT_TRUE(JsonReader::ParseObject(fixture, doc));
    double fps = -1.0;
    ASSERT_TRUE(JsonReader::GetDouble(doc, "fps", fps));
    EXPECT_EQ(fps, 0.0);
    for (const char* text :
         {"[1.00000000000000000000001E-340]", "[-1.00000000000001E-338]",
          "[1.0000000000000000001E-330]", "[123456789012345678901234e-360]",
          "[0.00000000000000000000000000000000000000000000000000012345678901234567e-290]",
          R"(["1e-400 in a string", 1.5E-340, 2.5])"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(JsonReader::ParseArray(text, doc));
        EXPECT_LT(std::fabs(doc[0].IsNumber() ? doc[0].GetDouble() : 0.0), 1e-300);
    }
    // A zero written with hundreds of zeros after the point took the same path (a fuzzer's
    // find, a broken document that must simply be refused).
    const std::string zeros = readFixture("json/zero-many-digits-crash.json");
    ASSERT_EQ(zeros.size(), 412u);
    EXPECT_FALSE(JsonReader::ParseObject(zeros, doc));
    ASSERT_TRUE(JsonReader::ParseArray(
        "[0." + std::string(400, '0') + ", -0." + std::string(300, '0') + "1e5]", doc));
    EXPECT_EQ(doc[0].GetDouble(), 0.0);
    EXPECT_LT(std::fabs(doc[1].GetDouble()), 1e-290);
    // Ordinary numbers keep full precision.
    ASSERT_TRUE(JsonReader::ParseArray("[0.1, 2.2250738585072014e-308, 1e-300]", doc));
    EXPECT_EQ(doc[0].GetDouble(), 0.1);
    EXPECT_EQ(doc[1].GetDouble(), 2.2250738585072014e-308);
}
