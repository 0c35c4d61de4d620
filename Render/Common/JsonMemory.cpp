#include "Render/Common/JsonMemory.h"

#include <cstdlib>
#include <new>

namespace Tolvane::Core {

namespace {

// The limit of this thread, when a JsonMemory::Limit is alive.
struct Budget {
    bool active = false;
    size_t left = 0;
};
thread_local Budget tBudget;

bool withinBudget(size_t bytes) {
    if (!tBudget.active) return true;
    if (bytes > tBudget.left) return false;
    tBudget.left -= bytes;
    return true;
}

}  // namespace

void* JsonMemory::Allocate(size_t bytes) {
    // malloc(0) may give null: ask for one byte so that null always means failure.
    void* block = withinBudget(bytes) ? std::malloc(bytes == 0 ? 1 : bytes) : nullptr;
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* JsonMemory::Resize(void* block, size_t oldBytes, size_t bytes) {
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    const size_t added = bytes > oldBytes ? bytes - oldBytes : 0;
    void* resized = withinBudget(added) ? std::realloc(block, bytes) : nullptr;
    if (resized == nullptr) throw std::bad_alloc();
    return resized;
}

JsonMemory::Limit::Limit(size_t bytes) : mOuterActive(tBudget.active), mOuterLeft(tBudget.left) {
    tBudget.active = true;
    tBudget.left = bytes;
}

JsonMemory::Limit::~Limit() {
    tBudget.active = mOuterActive;
    tBudget.left = mOuterLeft;
}

}  // namespace Tolvane::Core
