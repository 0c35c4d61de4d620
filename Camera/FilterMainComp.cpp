/*
 * Wraps the host time round the composition's own length: 7.5 s on a 3 s filter becomes 1.5 s, and
 * a length of zero holds it at 0.
 */
#include "Camera/FilterMainComp.h"

#include "Render/Foundation/ZeSeconds.h"

namespace Tolvane::Core {

FilterMainComp::FilterMainComp(RenderComp* parent, const std::string& name)
    : RenderComp(parent, name) {}

FilterMainComp::~FilterMainComp() = default;

bool FilterMainComp::setCurrentCompTime(const TimeUnit& time) {
    const double length = duration();
    const double seconds = length > 0 ? ZeSecondsMod(time.seconds(), length) : 0.0;
    RenderComp::setCurrentCompTime(TimeUnit(seconds, frameRate()));
    return true;
}

}  // namespace Tolvane::Core
