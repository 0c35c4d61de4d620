/*
 * Checks the picture size first and the rate and length only if the size passes, so a caller sees
 * one reason at a time.
 */
#include "Render/Import/Model/TemplateLimits.h"

#include <algorithm>

#include "Render/Common/WorkLimits.h"
#include "Render/Import/Model/Config.h"

namespace Tolvane::Core {

std::string TemplateLimits::problem(int64_t width, int64_t height, double frameRate, int64_t frames,
                                    bool needFrames) {
    std::string reason = WorkLimits::sizeProblem(PictureKind::kPicture, width, height);
    // Without needFrames, a count of zero or less is raised to 1 before the check.
    if (reason.empty())
        reason = WorkLimits::lengthProblem(frameRate,
                                           needFrames ? frames : std::max<int64_t>(frames, 1));
    return reason;
}

std::string TemplateLimits::problemOf(const Config& config) {
    // Counts past the table are all "too many"; this one exceeds it and fits int64_t.
    constexpr unsigned long kMaxCountedFrames = 1ul << 40;
    // The cap comes before the cast: a huge unsigned count could otherwise turn negative and be
    // raised to 1, slipping past the upper bound.
    return problem(config.mainCompWidth(), config.mainCompHeight(), config.frameRate(),
                   static_cast<int64_t>(std::min(config.duration(), kMaxCountedFrames)), false);
}

}  // namespace Tolvane::Core
