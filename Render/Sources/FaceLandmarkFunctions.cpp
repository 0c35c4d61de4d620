/*
 * Holds one process-wide table behind a mutex. Readers get a copy, so its entries come from a
 * single install and a later install does not change them.
 */
#include "Render/Sources/FaceLandmarkFunctions.h"

#include <mutex>

namespace Tolvane::Core {

namespace {

std::mutex& tableMutex() {
    static std::mutex mutex;
    return mutex;
}

FaceLandmarkFunctions& table() {
    static FaceLandmarkFunctions functions;
    return functions;
}

}  // namespace

FaceLandmarkFunctions faceLandmarkFunctions() {
    std::lock_guard<std::mutex> lock(tableMutex());
    return table();
}

void setFaceLandmarkFunctions(const FaceLandmarkFunctions& functions) {
    std::lock_guard<std::mutex> lock(tableMutex());
    table() = functions;
}

}  // namespace Tolvane::Core
