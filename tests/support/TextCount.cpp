/*
 * Captures what a callback prints and counts substrings or matching lines in text, so that tests
 * can check log output.
 */
#include "support/TextCount.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace TolvaneTest {

std::string CapturedStdout(const std::function<void()>& body) {
    testing::internal::CaptureStdout();
    body();
    // Text still in the stdio buffer would otherwise be missing from the capture.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    // Stepping by one character finds overlaps: "aa" occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

int LinesWith(const std::string& text, const std::vector<std::string>& words) {
    int count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        bool all = true;
        for (const std::string& word : words) {
            const size_t at = text.find(word, start);
            // The first match from the line's start decides: if it runs past the line's end, the
            // word isn't in this line.
            all = all && at != std::string::npos && at + word.size() <= end;
        }
        if (all) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace TolvaneTest
