// Counting what a test's captured log or output holds.
#pragma once

#include <cstddef>
#include <string>

namespace TolvaneTest {

// How often `what` occurs in `text`, overlapping occurrences included.
size_t CountOccurrences(const std::string& text, const std::string& what);

}  // namespace TolvaneTest
