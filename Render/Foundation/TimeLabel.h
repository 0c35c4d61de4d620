// A wall-clock time stamp for log lines and file names.
#pragma once

#include <string>

namespace Tolvane::Core {

// Local date and time with milliseconds, e.g. "2024-05-01 09:03:07.045".
std::string GetTimeLabel();

}  // namespace Tolvane::Core
