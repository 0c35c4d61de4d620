// Builds the same dynamic template as ZE1 and as ZE2 text from one compact description, so that
// one table of cases can run through both readers.
#pragma once

#include <string>
#include <vector>

namespace TolvaneImportTest {

struct DynamicPart {
    std::string name;
    int duration = 0;                  // frames at the template's 30 fps
    std::vector<std::string> sources;  // names of the "sources" compositions it shows
    int offset = 0;                    // "offsets" time, frames
    // The layer showing source S has the ui key "S_ui"; layers whose ui key is "S_ui.<n>" name
    // the related assets of S's user file, each showing a media asset "<its ui key>_asset".
    std::vector<std::string> relatedUIKeys;
};

struct DynamicTemplate {
    std::vector<DynamicPart> entrance;  // zero or one
    std::vector<DynamicPart> segments;
    std::vector<DynamicPart> exit;  // zero or one
    // Every "sources" composition lasts 90 frames (3 s) and shows its user file through a layer
    // of this length in frames, with ui key "_source_img_".
    int showingFrames = 60;
};

std::string dynamicZE1(const DynamicTemplate& t);
std::string dynamicZE2(const DynamicTemplate& t);

}  // namespace TolvaneImportTest
