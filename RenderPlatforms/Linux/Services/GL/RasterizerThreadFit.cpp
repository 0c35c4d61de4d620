#include "RenderPlatforms/Linux/Services/GL/RasterizerThreadFit.h"

#include <algorithm>
#include <cstdlib>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/GL/ThreadReserve.h"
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
    ThreadReserve measuring;
    return applyToThisProcess(measuring);
}

RasterizerThreadFit::Choice RasterizerThreadFit::applyToThisProcess(ThreadReserve& driverThreads) {
    Figures f;
    f.wanted = DriverAddressSpace::rasterizerThreads();
    f.stackMiB = DriverAddressSpace::threadStackMiB();
    const int needed = f.wanted * kThreadsPerRasterizer + kThreadsKept;
    f.threadRoom = driverThreads.take(needed);
    f.userLimit = ThreadRoom::userLimit();
    // Read while the measuring threads are held, so that their stacks, which the C library keeps
    // for later threads once they end, count as used.
    f.limitMiB = DriverAddressSpace::limitMiB();
    f.usedMiB = DriverAddressSpace::usedMiB();
    const Choice choice = choose(f);
    // The ones kept for the command's other work, and any beyond the driver's, go back at once.
    driverThreads.releaseBeyond(choice.threads * kThreadsPerRasterizer);
    if (!choice.refusal.empty()) return choice;
    // The environment is changed only where it does not already say so, so that a process that
    // sets these itself, before other threads read its environment, is never changed under them.
    const std::string count = std::to_string(choice.threads);
    const char* given = std::getenv("LP_NUM_THREADS");
    if (given == nullptr || count != given) setenv("LP_NUM_THREADS", count.c_str(), 1);
    // The cache's writer is a thread: where threads are short it would take one of them, and
    // under a stack limit above the default its stack would take as much address space as one.
    if (f.threadRoom < needed || f.stackMiB > DriverAddressSpace::kDefaultStackMiB) {
        // Both names: Mesa has read each in turn.
        for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
            if (std::getenv(name) == nullptr) setenv(name, "true", 0);
        }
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
