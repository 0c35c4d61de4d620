// A loaded template's configuration. Owns the template's render settings, which the template
// interface writes before the render tree is built and the tree copies when it is built.
#pragma once

#include <memory>

#include "Render/Tree/RenderSettings.h"

namespace Tolvane {
namespace Core {

class Config {
public:
    Config() = default;
    virtual ~Config() = default;

    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The template's settings, created with their defaults on the first call; owned by the
    // configuration.
    RenderSettings* getSettings();

private:
    std::unique_ptr<RenderSettings> mSettings;
};

}  // namespace Core
}  // namespace Tolvane
