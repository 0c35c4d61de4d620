// The overlays of `tolvane preview`: sticker templates and a colour-filter template laid over the
// picture, and camera-template values (--camera-set PROPERTY=VALUE) set on the camera template
// shown.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tolvane/TLTemplate.h"

namespace TolvaneHost {

struct PreviewOverlayOptions {
    std::vector<std::string> stickerFolders;
    std::string filterFolder;
    // (property, value) in the order given.
    std::vector<std::pair<std::string, double>> cameraSettings;
};

// Reads one --camera-set value: a property of the camera template (see the help text) and a
// number; false for an unknown property or a value that is no number.
bool parseCameraSetting(const std::string& text, std::pair<std::string, double>& setting);

// The property names --camera-set takes, comma separated, for the help text and errors.
std::string cameraSettingNames();

// After the player committed (the handle is bound) and the camera template is shown: sets the
// camera values, lays the filter over the picture and adds the stickers in order. Empty on
// success, else why not.
std::string applyPreviewOverlays(const PreviewOverlayOptions& options, TLTemplate& handle);

}  // namespace TolvaneHost
