// Values shared by the replacement pass and the render manager that keeps what the pass built:
// the record of one fit composition, the text-painting callback and the outcome of one record.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Tolvane::Core {

// What one fit composition brought into a render manager: the compositions made (one, the fit
// composition) and the sources they show (one, the replacement's file source).
struct ReplaceAdaptCompData {
    std::vector<std::string> comps;
    std::vector<std::string> sources;
};

// Receives an asset description (JSON text) whose "ui" object carries the text and its style;
// answers a file path and whether the image was already drawn into it.
using ReplaceTextPainter = std::function<std::pair<std::string, bool>(const std::string& json)>;

// The outcome of one record or precise entry of a replacement description.
struct ReplaceOutcome {
    int record = -1;   // index in the root array
    int precise = -1;  // index in the record's "replaces" list; -1 for the record itself
    std::string target;
    int type = 0;
    bool applied = false;
    std::string reason;      // why it was skipped
    std::string attributes;  // the parsed attributes as JSON text (descriptions only)
};

}  // namespace Tolvane::Core
