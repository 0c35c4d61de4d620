#include "RenderPlatforms/Linux/Services/GL/RasterizerThreadFit.h"

#include <algorithm>
#include <cstdlib>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

namespace Tolvane::Core {

namespace {

static_assert(ThreadRoom::kMaxMeasured >=
                  DriverAddressSpace::kMaxThreads * RasterizerThreadFit::kThreadsPerRasterizer +
                      RasterizerThreadFit::kThreadsKept,
              "the room for the most threads the driver may be given can be measured");

std::string threadsText(int threads) {
    return std::to_string(threads) + " rasterizer thread" + (threads == 1 ? "" : "s");
}

}  // namespace

RasterizerThreadFit::Choice RasterizerThreadFit::choose(const Figures& f) {
    Choice choice;
    const int inAddressSpace =
        DriverAddressSpace::threadsThatFit(f.limitMiB, f.usedMiB, false, f.stackMiB);
    if (inAddressSpace < 0) {
        choice.refusal =
            DriverAddressSpace::problemFor(f.limitMiB, f.usedMiB, false, 0, f.stackMiB);
        return choice;
    }
    const int wanted = std::max(0, f.wanted);
    const int besideKept = std::max(0, (f.threadRoom - kThreadsKept) / kThreadsPerRasterizer);
    choice.threads = std::min({wanted, inAddressSpace, besideKept});
    if (inAddressSpace < wanted) {
        choice.lowered = std::to_string(wanted) + " need about " +
                         std::to_string(DriverAddressSpace::needMiB(false, wanted, f.stackMiB)) +
                         " MiB of address space and this process may use " +
                         std::to_string(f.limitMiB) + " MiB (ulimit -v), " +
                         std::to_string(f.usedMiB) + " MiB of it in use";
    }
    if (besideKept < wanted) {
        if (!choice.lowered.empty()) choice.lowered += "; ";
        choice.lowered += "this process may start " + std::to_string(f.threadRoom) +
                          " more thread" + (f.threadRoom == 1 ? "" : "s");
        if (f.userLimit >= 0) choice.lowered += " (ulimit -u " + std::to_string(f.userLimit) + ")";
        choice.lowered += ", two for each rasterizer thread and " + std::to_string(kThreadsKept) +
                          " kept for its other work";
    }
    return choice;
}

RasterizerThreadFit::Choice RasterizerThreadFit::applyToThisProcess() {
    Figures f;
    f.wanted = DriverAddressSpace::rasterizerThreads();
    f.stackMiB = DriverAddressSpace::threadStackMiB();
    const int needed = f.wanted * kThreadsPerRasterizer + kThreadsKept;
    f.threadRoom = ThreadRoom::measure(needed);
    f.userLimit = ThreadRoom::userLimit();
    // Read after the measuring threads have ended, so that the stacks the C library keeps of
    // them for later threads count as used.
    f.limitMiB = DriverAddressSpace::limitMiB();
    f.usedMiB = DriverAddressSpace::usedMiB();
    const Choice choice = choose(f);
    if (!choice.refusal.empty()) return choice;
    setenv("LP_NUM_THREADS", std::to_string(choice.threads).c_str(), 1);
    if (f.threadRoom < needed) {
        // Both names: Mesa has read each in turn.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("MESA_GLSL_CACHE_DISABLE", "true", 0);
    }
    if (choice.lowered.empty()) {
        ZELogInfo("The GL driver (llvmpipe) starts with %s", threadsText(choice.threads).c_str());
    } else {
        ZELogWarn("The GL driver (llvmpipe) starts with %s, not %d: %s",
                  threadsText(choice.threads).c_str(), f.wanted, choice.lowered.c_str());
    }
    return choice;
}

}  // namespace Tolvane::Core
