#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Render/Common/NumericSetting.h"

using Tolvane::Core::NumericSetting;

namespace {

// How often `text` occurs in `log`.
int occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

const double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

// Every value read through both kinds: a usable one is taken as it is; anything else (set but
// not a number of the kind, out of range, empty) leaves the fallback and is named in one warning
// line with its variable, however often it is read; unset is the fallback without a word.
TEST(NumericSetting, AnUnusableValueIsNamedOnceAndTheFallbackStands) {
    using Kind = NumericSetting::Kind;
    const struct {
        Kind kind;
        double most;
        const char* text;
        double value;  // NAN: the fallback, 7, with a warning
    } cases[] = {
        {Kind::kPositive, kInfinity, "2e11", 2e11},
        {Kind::kPositive, kInfinity, " 10", 10.0},
        {Kind::kPositive, kInfinity, "0.5", 0.5},
        {Kind::kPositive, 100.0, "100", 100.0},
        {Kind::kPositive, 100.0, "100.5", NAN},
        {Kind::kPositive, kInfinity, "abc", NAN},
        {Kind::kPositive, kInfinity, "-5", NAN},
        {Kind::kPositive, kInfinity, "0", NAN},
        {Kind::kPositive, kInfinity, "nan", NAN},
        {Kind::kPositive, kInfinity, "inf", NAN},
        {Kind::kPositive, kInfinity, "1e400", NAN},
        {Kind::kPositive, kInfinity, "12x", NAN},
        {Kind::kPositive, kInfinity, "", NAN},
        {Kind::kWholeNumber, 1024.0, "0", 0.0},
        {Kind::kWholeNumber, 1024.0, "0007", 7.0},
        {Kind::kWholeNumber, 1024.0, "1024", 1024.0},
        {Kind::kWholeNumber, 1024.0, "1025", NAN},
        {Kind::kWholeNumber, 1024.0, "99999999999999999999999999999", NAN},
        {Kind::kWholeNumber, 1024.0, "-5", NAN},
        {Kind::kWholeNumber, 1024.0, "+5", NAN},
        {Kind::kWholeNumber, 1024.0, "1.5", NAN},
        {Kind::kWholeNumber, 1024.0, "1e3", NAN},
        {Kind::kWholeNumber, 1024.0, " 5", NAN},
        {Kind::kWholeNumber, 1024.0, "nan", NAN},
        {Kind::kWholeNumber, 1024.0, "", NAN},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // A variable of its own for each case: what was warned of is remembered by variable and
        // value for the whole process.
        const std::string variable = "TOLVANE_TEST_SETTING_" + std::to_string(index++);
        const NumericSetting setting(variable.c_str(), c.kind, c.most, "units");
        const bool usable = !std::isnan(c.value);
        testing::internal::CaptureStdout();
        const double first = setting.valueOf(c.text, 7.0);
        const double again = setting.valueOf(c.text, 7.0);
        const double unset = setting.valueOf(nullptr, 7.0);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(first, usable ? c.value : 7.0);
        EXPECT_EQ(again, first);
        EXPECT_EQ(unset, 7.0);
        EXPECT_EQ(setting.parse(c.text).has_value(), usable);
        const std::string named = variable + "=\"" + c.text + "\" is not a";
        EXPECT_EQ(occurrences(log, named), usable ? 0 : 1) << log;
        if (!usable) {
            EXPECT_NE(log.find("the default of 7 units stands"), std::string::npos) << log;
        }
    }
}

// The environment is read at each call: a value set later is taken, and another unusable value
// of the same variable is named in a line of its own.
TEST(NumericSetting, TheEnvironmentIsReadAtEachCall) {
    const char* variable = "TOLVANE_TEST_SETTING_READ";
    const NumericSetting setting(variable, NumericSetting::Kind::kPositive, kInfinity, "units");
    unsetenv(variable);
    testing::internal::CaptureStdout();
    EXPECT_EQ(setting.read(3.0), 3.0);
    setenv(variable, "40", 1);
    EXPECT_EQ(setting.read(3.0), 40.0);
    setenv(variable, "abc", 1);
    EXPECT_EQ(setting.read(3.0), 3.0);
    EXPECT_EQ(setting.read(3.0), 3.0);
    setenv(variable, "-1", 1);
    EXPECT_EQ(setting.read(3.0), 3.0);
    unsetenv(variable);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(log, std::string(variable) + "=\"abc\" is not"), 1) << log;
    EXPECT_EQ(occurrences(log, std::string(variable) + "=\"-1\" is not"), 1) << log;
    EXPECT_EQ(occurrences(log, variable), 2) << log;
}
