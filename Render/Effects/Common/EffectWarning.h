// One log line per effect instance for a value the effect had to limit (a gamma of 0, an equal
// black and white point, a menu code that names nothing): the first frame that carries the value
// logs, the frames after it stay quiet.
#pragma once

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

class EffectWarning {
public:
    template <typename... Args>
    void warn(const char* format, Args... args) {
        if (mWarned) return;
        mWarned = true;
        if constexpr (sizeof...(Args) == 0) {
            ZELogWarn("%s", format);
        } else {
            ZELogWarn(format, args...);
        }
    }
    bool warned() const { return mWarned; }

private:
    bool mWarned = false;
};

}  // namespace Tolvane::Core
