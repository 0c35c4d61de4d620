// Whether a template keeps to the table of limits (WorkLimits) before a tree is built from it:
// its main composition's size as a picture, its frame rate and its length. Every template read
// from outside is checked so: the template shown, and the camera, sticker and filter templates
// laid over it.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

class Config;

class TemplateLimits {
public:
    TemplateLimits() = delete;

    // Empty when the size, the frame rate and the frame count keep to the table; else the
    // reason. Without needFrames only the upper bound of the count is checked.
    static std::string problem(int64_t width, int64_t height, double frameRate, int64_t frames,
                               bool needFrames);
    // The same for the main composition the Config describes, its length bounded above only
    // (a dynamic template's comes from the user's files; an overlay may have none).
    static std::string problemOf(const Config& config);
};

}  // namespace Tolvane::Core
