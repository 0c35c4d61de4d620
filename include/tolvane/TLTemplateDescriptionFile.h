// The description file of a template folder, found without reading it: "ze.json" (ZE2),
// "config.json" (ZE1) and "data.json" (Bodymovin) are looked for in this order and the first
// that exists is taken.
#pragma once

#include <string>

struct TLTemplateDescriptionFile {
    std::string path;     // empty when the folder holds no description
    std::string format;   // "ZE2", "ZE1" or "Bodymovin"; empty when there is none
    bool packed = false;  // the file is stored as a pack

    bool exists() const { return !path.empty(); }

    // The description of the template folder (with or without a final "/").
    static TLTemplateDescriptionFile find(const std::string& folder);
};
