// Finds and reads the description file of a template folder: "ze.json" (ZE2), "config.json"
// (ZE1) and "data.json" (Bodymovin) are probed in this order and the first that exists is taken,
// so a folder that holds several is read as the first of them. The file is read through the pack
// codec, which returns plain files unchanged and unpacks packed ones.
#pragma once

#include <string>

#include "Render/Import/ConfigType.h"

namespace Tolvane::Core {

class TemplateDescriptionFile {
public:
    // The format of the first description file in folder (which ends in "/"), with its path;
    // ConfigTypeNone (and an empty path) when there is none.
    static ConfigType Probe(const std::string& folder, std::string& path);
    // The file's text, unpacked when it is a pack; false when it cannot be read or unpacked.
    static bool Read(const std::string& path, std::string& text);
};

}  // namespace Tolvane::Core
