// Fitting the GL driver's threads writes the environment only where it does not already say what
// the fit would write: a variable an application set to that value beforehand is the same string
// afterwards, so that its other threads may read the environment meanwhile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RenderPlatforms/Linux/Services/GL/RasterizerThreadFit.h"

using Tolvane::Core::RasterizerThreadFit;

TEST(DriverEnvironment, AVariableThatAlreadyHoldsTheChoiceIsNotWritten) {
    const char* before = std::getenv("LP_NUM_THREADS");
    const std::string kept = before != nullptr ? before : "";
    const bool wasSet = before != nullptr;
    // Two threads take four tasks beside the eight kept: room any test machine has. The
    // variable is the test's own string, which any setenv would replace with one of its own.
    static char variable[] = "LP_NUM_THREADS=2";
    ASSERT_EQ(putenv(variable), 0);
    const char* given = std::getenv("LP_NUM_THREADS");
    ASSERT_EQ(given, variable + 15);
    const RasterizerThreadFit::Choice choice = RasterizerThreadFit::applyToThisProcess();
    EXPECT_EQ(choice.threads, 2);
    EXPECT_EQ(choice.refusal, "");
    // The same string, not one written in its place.
    EXPECT_EQ(std::getenv("LP_NUM_THREADS"), given);
    // One that reads as the same count written otherwise is written as the choice.
    setenv("LP_NUM_THREADS", "02", 1);
    RasterizerThreadFit::applyToThisProcess();
    EXPECT_STREQ(std::getenv("LP_NUM_THREADS"), "2");
    if (wasSet) {
        setenv("LP_NUM_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("LP_NUM_THREADS");
    }
}
