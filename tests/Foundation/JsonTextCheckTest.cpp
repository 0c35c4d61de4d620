// The pass that checks a JSON text before its document is built: the memory the document would
// hold, worked out by hand from RapidJSON's blocks, both sides of the bound, the depth, and that
// it stops as soon as a bound is passed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Render/Common/JsonTextCheck.h"

namespace {

using Tolvane::Core::JsonTextCheck;
using Verdict = JsonTextCheck::Verdict;

constexpr int64_t kNoBound = int64_t{1} << 40;

// "[v,v,...]" of n copies of v.
std::string listOf(int n, const std::string& v) {
    std::string text = "[";
    for (int i = 0; i < n; ++i) text += (i ? "," : "") + v;
    return text + "]";
}

// Growth of the document's stack: 1024 bytes, then half as much again each time, to at least 16
// bytes a value it holds at once: 1536, 2304, 3456, 5184, 7776, 11664, 17496, 26244, 39366,
// 59049, 88574. A pool chunk is 65536 bytes (more for one larger block) plus 24 of header.
TEST(JsonTextCheck, CountsTheBlocksOfTheDocumentItWouldBuild) {
    const struct {
        const char* name;
        std::string text;
        int64_t bytes;
    } cases[] = {
        // One value on the stack, nothing in the pool.
        {"one number", "5", 1024},
        // Four values on the stack; the three elements, 48 bytes, start the first chunk.
        {"three numbers", "[0,0,0]", 1024 + 65560},
        // Object, name and value on the stack; the 32-byte member starts a chunk, and a string
        // of 14 bytes takes 16 more in it.
        {"a long string", R"({"a":"fourteen chars"})", 1024 + 65560},
        // 5001 values on the stack (80016 bytes: 88574 of stack); the 80000 bytes of elements
        // get a chunk of their own.
        {"5000 numbers", listOf(5000, "0"), 88574 + 80024},
        // Strings of 13 bytes live in their values: as numbers.
        {"5000 short strings", listOf(5000, "\"thirteen char\""), 88574 + 80024},
        // Strings of 14 bytes take 16 each from the pool: 4096 fill the first chunk, the other
        // 904 start a second, and the elements get a third of their own.
        {"5000 long strings", listOf(5000, "\"fourteen chars\""), 88574 + 2 * 65560 + 80024},
        // Two lists of 48000 bytes: the second does not fit what the first left of its chunk
        // and starts another (where the outer list's 32 bytes go). 3002 values at most on the
        // stack (48032 bytes: 59049).
        {"two lists of 3000", "[" + listOf(3000, "0") + "," + listOf(3000, "0") + "]",
         59049 + 2 * 65560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonTextCheck check(c.text, 512, kNoBound);
        EXPECT_EQ(check.verdict(), Verdict::kFits);
        EXPECT_EQ(check.documentBytes(), c.bytes);
        // The bound is inclusive.
        EXPECT_EQ(JsonTextCheck(c.text, 512, c.bytes).verdict(), Verdict::kFits);
        EXPECT_EQ(JsonTextCheck(c.text, 512, c.bytes - 1).verdict(), Verdict::kTooLarge);
    }
}

// Past a bound the pass stops: what follows is not read, so a text too large is refused as such
// even when it would turn out not to be JSON further on.
TEST(JsonTextCheck, StopsAtTheFirstBoundPassed) {
    std::string large = listOf(100000, "0");
    large.back() = 'x';
    const JsonTextCheck tooLarge(large, 512, 200000);
    EXPECT_EQ(tooLarge.verdict(), Verdict::kTooLarge);
    EXPECT_GT(tooLarge.documentBytes(), 200000);
    EXPECT_LT(tooLarge.documentBytes(), 400000);
    EXPECT_EQ(JsonTextCheck(large, 512, kNoBound).verdict(), Verdict::kNotJson);

    const struct {
        std::string text;
        Verdict verdict;
    } cases[] = {
        {std::string(512, '[') + std::string(512, ']'), Verdict::kFits},
        {std::string(513, '[') + std::string(513, ']'), Verdict::kTooDeep},
        // Deeper than any stack could hold, never closed: refused at level 513.
        {std::string(200000, '['), Verdict::kTooDeep},
        {std::string(512, '['), Verdict::kNotJson},
        {"", Verdict::kNotJson},
        {R"({"a": 1} {"b": 2})", Verdict::kNotJson},
        {"[01]", Verdict::kNotJson},
        {R"(["a)" + std::string(1, '\0') + R"("])", Verdict::kNotJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(JsonTextCheck(c.text, 512, kNoBound).verdict(), c.verdict);
    }
}

// The numbers whose full-precision conversion reads out of bounds are found among the values,
// never in strings.
TEST(JsonTextCheck, FindsNumbersTheFullPrecisionConversionMishandles) {
    const struct {
        std::string text;
        bool risky;
    } cases[] = {
        {"[1.5E-340]", true},
        {"[-1.00000000000001E-338]", true},
        {"[123456789012345678901234e-360]", true},
        {"[0." + std::string(400, '0') + "]", true},
        {"[1e-300]", true},
        {"[0.1, 2.5e-280, 123456.789, -7, 0.000001]", false},
        {R"(["1e-400 in a string", 2.5])", false},
        {R"({"1e-400": 0})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const JsonTextCheck check(c.text, 512, kNoBound);
        EXPECT_EQ(check.verdict(), Verdict::kFits);
        EXPECT_EQ(check.holdsRiskyNumber(), c.risky);
    }
}

}  // namespace
