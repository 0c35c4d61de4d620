#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace TolvaneTest {

std::string CapturedStdout(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace TolvaneTest
