/*
 * Derives a thread count from frame size and cores and passes it on through the environment.
 */
#include "RasterizerThreads.h"

#include <cstdlib>
#include <string>
#include <thread>

namespace TolvaneHost {

int RasterizerThreads::forFrames(int width, int height, unsigned cores) {
    const unsigned half = cores / 2;
    // Also covers hardware_concurrency() returning 0 for an unknown count.
    if (half < 2) return 0;
    // Widened first, so the product is not computed in int.
    const long long pixels = static_cast<long long>(width) * height;
    return pixels <= kSmallFramePixels ? 0 : static_cast<int>(half);
}

int RasterizerThreads::choose(int width, int height) {
    const std::string count =
        std::to_string(forFrames(width, height, std::thread::hardware_concurrency()));
    // The final 0 keeps an existing value, hence the read back below.
    setenv("LP_NUM_THREADS", count.c_str(), 0);
    const char* inForce = std::getenv("LP_NUM_THREADS");
    return inForce != nullptr ? std::atoi(inForce) : 0;
}

}  // namespace TolvaneHost
