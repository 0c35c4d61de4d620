// What the engine's first-generation replace manager found and did at a template's binding (see
// TLTemplate::setFirstGenerationReplace and setFirstGenerationRecords).
#pragma once

#include <string>
#include <vector>

// One entry of the replaced-layer list: a replace entry of the stored description and the
// layers it targets.
struct TLFirstGenerationEntry {
    bool found = false;
    std::vector<std::string> layerKeys;     // the UI key of each target layer
    std::vector<std::string> compositions;  // the composition each target was found in
    std::string entry;                      // the replace entry as compact JSON text
    std::string mainFile;                   // the element's "main_file" (segment elements)
};

struct TLFirstGenerationResult {
    std::vector<TLFirstGenerationEntry> list;
    // Records of the list carried out, and passed over.
    int listApplied = 0;
    int listPassedOver = 0;
    // "source_type" records applied, and passed over.
    int recordsApplied = 0;
    int recordsPassedOver = 0;
};
