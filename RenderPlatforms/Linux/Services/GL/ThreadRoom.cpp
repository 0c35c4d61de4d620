#include "RenderPlatforms/Linux/Services/GL/ThreadRoom.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>

namespace Tolvane::Core {

namespace {

// Holds the measuring threads until every one has started, so that they count together.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

void* waitAtGate(void* argument) {
    Gate* gate = static_cast<Gate*>(argument);
    std::unique_lock<std::mutex> lock(gate->lock);
    gate->opened.wait(lock, [gate] { return gate->open; });
    return nullptr;
}

}  // namespace

int ThreadRoom::measure(int most) {
    most = std::clamp(most, 0, kMaxMeasured);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return 0;
    pthread_attr_setstacksize(&attributes, kStackBytes);
    Gate gate;
    std::array<pthread_t, kMaxMeasured> started{};
    int count = 0;
    while (count < most && pthread_create(&started[count], &attributes, waitAtGate, &gate) == 0)
        ++count;
    pthread_attr_destroy(&attributes);
    {
        std::lock_guard<std::mutex> lock(gate.lock);
        gate.open = true;
    }
    gate.opened.notify_all();
    for (int i = 0; i < count; ++i) pthread_join(started[i], nullptr);
    return count;
}

int64_t ThreadRoom::userLimit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace Tolvane::Core
