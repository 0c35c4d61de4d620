// Sticker and filter templates of the overlay tests, written into a template folder and opened
// as the interface opens them: one full-size solid layer of a colour, at 10 frames per second.
#pragma once

#include <memory>
#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "support/TemplateFolder.h"

namespace CameraTest {

struct StickerPlacement {
    bool absolute = true;
    int anchor = 0;
    double x = 0;
    double y = 0;
};

// A sticker template (type 128) whose main composition "name" is w x h of the colour
// ("#AARRGGBB"), 20 frames long.
std::string StickerJson(const std::string& name, int w, int h, const std::string& colour,
                        const StickerPlacement& placement);
// A filter template (type 4) whose main composition "name" is w x h of the colour.
std::string FilterJson(const std::string& name, int w, int h, const std::string& colour);
// Any template type with one solid layer.
std::string SolidTemplateJson(int type, const std::string& name, int w, int h,
                              const std::string& colour, const std::string& extra);

// Opens the folder as the interface does (names prefixed for a shared tree).
std::shared_ptr<Tolvane::Core::Config> OpenOverlay(const TolvaneTest::TemplateFolder& folder);

// A blank host template of w x h at 10 frames per second and its render context without GL:
// nothing is drawn, the housekeeping runs by hand.
struct OverlayHost {
    OverlayHost(int w, int h)
        : config(w, h, 10.0, 1000ul, "host", Tolvane::Core::TemplateTypeBlank),
          context(&config, false, 0u, -1) {}
    Tolvane::Core::Config config;
    Tolvane::Core::RenderContext context;
};

// A template folder holding the json as its ze.json, and the overlay opened from it.
struct Overlay {
    explicit Overlay(const std::string& json) {
        folder.write("ze.json", json);
        config = OpenOverlay(folder);
    }
    TolvaneTest::TemplateFolder folder;
    std::shared_ptr<Tolvane::Core::Config> config;
};

}  // namespace CameraTest
