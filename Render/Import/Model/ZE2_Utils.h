// Small text helpers of the ZE2 readers.
#pragma once

#include <string>
#include <vector>

namespace Tolvane::Core {

class ZE2_Utils {
public:
    // Appends to out the maximal runs of characters of text that are not in delimiters, in
    // order. Every character of delimiters separates; runs of delimiters count as one separator
    // and leading or trailing delimiters give no empty piece. An empty delimiter set gives the
    // whole (non-empty) text as one piece.
    static void split(const std::string& text, std::vector<std::string>& out,
                      const std::string& delimiters);
};

}  // namespace Tolvane::Core
