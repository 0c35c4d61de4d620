/*
 * Cuts text into pieces by alternating two searches, one for the start of a piece and one for its
 * end.
 */
#include "Render/Import/Model/ZE2_Utils.h"

namespace Tolvane::Core {

void ZE2_Utils::split(const std::string& text, std::vector<std::string>& out,
                      const std::string& delimiters) {
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        size_t end = text.find_first_of(delimiters, start);
        // No delimiter follows, so the rest is the last piece; with "a,,b" and "," this branch
        // adds "b".
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
}

}  // namespace Tolvane::Core
