// Capturing a test's log output and counting what it holds.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace TolvaneTest {

// What body writes to standard output (the engine log goes there), flushed before it is read.
std::string CapturedStdout(const std::function<void()>& body);

// How often `what` occurs in `text`, overlapping occurrences included.
size_t CountOccurrences(const std::string& text, const std::string& what);
// How many lines of `text` hold every one of the words.
int LinesWith(const std::string& text, const std::vector<std::string>& words);

}  // namespace TolvaneTest
