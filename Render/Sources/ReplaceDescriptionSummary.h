// Reads a replacement description against a template's replaceable assets without a render
// tree: for each record its target asset, effective type and parsed attributes or the reason it
// would be skipped, and each precise entry.
#pragma once

#include <string>
#include <vector>

#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Sources/ReplaceTypes.h"

namespace Tolvane::Core {

class ReplaceDescriptionSummary {
public:
    // False (with "replace json parse error!") when the text does not parse to an array.
    static bool Summarise(const std::vector<TemplateAsset>& assets, const std::string& json,
                          std::vector<ReplaceOutcome>& out);
};

}  // namespace Tolvane::Core
