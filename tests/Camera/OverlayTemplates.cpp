/*
 * Builds the json of templates with one solid layer and opens a written template folder as a
 * shared Config. SolidTemplateJson is the common base: FilterJson gives it type 4 and no extra
 * text, StickerJson type 128 and a "sticker" block. OpenOverlay reads from the folder, so the json
 * has to be written there before the call.
 */
#include "OverlayTemplates.h"

#include <cstdio>

#include "Render/Import/TemplateOpener.h"

using namespace Tolvane::Core;

namespace CameraTest {

std::string SolidTemplateJson(int type, const std::string& name, int w, int h,
                              const std::string& colour, const std::string& extra) {
    const std::string size = "[" + std::to_string(w) + ", " + std::to_string(h) + "]";
    // The extra text goes in raw behind the root's size, so it must be empty or start with a
    // comma; name and colour are not escaped.
    return R"({"config_v": 3, "type": )" + std::to_string(type) +
           R"(, "version": "1.0.0", "description": "overlay", "main": ")" + name +
           R"(", "fps": 10, "duration": 20, "size": )" + size + extra +
           R"(, "assets": [{"key": "paint", "type": 4, "name": ")" + colour + R"(", "size": )" +
           size + R"(}], "comps": [{"name": ")" + name +
           R"(", "id": 1, "fps": 10, "duration": 20, "size": )" + size +
           R"(, "layers": [{"l": 0, "f": 1, "a": 1, "s": "paint", "r": [0, 0, 2]}]}]})";
}

std::string StickerJson(const std::string& name, int w, int h, const std::string& colour,
                        const StickerPlacement& placement) {
    char sticker[160];
    std::snprintf(
        sticker, sizeof(sticker),
        R"(, "sticker": {"absolute": %s, "anchor": %d, "position": [%.2f, %.2f], "loop": true})",
        placement.absolute ? "true" : "false", placement.anchor, placement.x, placement.y);
    return SolidTemplateJson(128, name, w, h, colour, sticker);
}

std::string FilterJson(const std::string& name, int w, int h, const std::string& colour) {
    return SolidTemplateJson(4, name, w, h, colour, "");
}

std::shared_ptr<Config> OpenOverlay(const TolvaneTest::TemplateFolder& folder) {
    ReaderOptions options;
    options.prefixNames = true;
    OpenedTemplate opened = TemplateOpener::Open(folder.folder(), options);
    // Only the reader is moved out, so opened.type stays readable in whatever order the arguments
    // are evaluated.
    return std::make_shared<Config>(folder.folder(), opened.type, std::move(opened.reader));
}

}  // namespace CameraTest
