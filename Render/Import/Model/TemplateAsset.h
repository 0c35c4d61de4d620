// One asset row of a template description, as the readers hand it out. A plain value: an empty
// row (type 0) stands for "no asset".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tolvane::Core {

struct TemplateAsset {
    std::string key;         // the asset id that layers name as their source
    std::string uiKey;       // the id the application's user interface uses
    std::string name;        // for a composition asset (type 3) the composition's name
    int32_t sourceType = 0;  // "type"; 0 means no asset
    int32_t width = 0;
    int32_t height = 0;
    std::string assetJson;     // the asset object written back as compact JSON
    bool replaceable = false;  // the asset has a "ui" object
    int32_t replaceType = 0;   // "ui"."type"
    double fps = 0.0;
    int32_t num = 0;
    std::vector<std::string> preset;
    std::string textAnim;  // ZE1 only: "text_anim"
};

}  // namespace Tolvane::Core
