/*
 * Creates the process-wide holder on first use by double-checked locking: later calls need just
 * the atomic load, without the spin lock.
 */
#include "Audio/CurrentThreadHolder.h"

#include <atomic>

#include "Audio/SpinLock.h"

namespace Tolvane::Audio {

CurrentThreadHolder& CurrentThreadHolder::get() {
    static SpinLock creationLock;
    static std::atomic<CurrentThreadHolder*> holder{nullptr};
    CurrentThreadHolder* existing = holder.load(std::memory_order_acquire);
    if (existing != nullptr) return *existing;
    SpinLock::ScopedLockType lock(creationLock);
    // Looked up again under the lock, because another thread may have created it meanwhile.
    existing = holder.load(std::memory_order_relaxed);
    if (existing == nullptr) {
        existing = new CurrentThreadHolder();  // intentionally never freed, see the header
        holder.store(existing, std::memory_order_release);
    }
    return *existing;
}

}  // namespace Tolvane::Audio
