// Scope guards for the audio engine's locks (CriticalSection, SpinLock): one enters on
// construction and exits on destruction, the other the reverse.
#pragma once

#include "Audio/CriticalSection.h"

namespace Tolvane::Audio {

template <typename LockType>
class GenericScopedLock {
public:
    explicit GenericScopedLock(const LockType& lock) noexcept : mLock(lock) { mLock.enter(); }
    ~GenericScopedLock() noexcept { mLock.exit(); }
    GenericScopedLock(const GenericScopedLock&) = delete;
    GenericScopedLock& operator=(const GenericScopedLock&) = delete;

private:
    const LockType& mLock;
};

template <typename LockType>
class GenericScopedUnlock {
public:
    explicit GenericScopedUnlock(const LockType& lock) noexcept : mLock(lock) { mLock.exit(); }
    ~GenericScopedUnlock() noexcept { mLock.enter(); }
    GenericScopedUnlock(const GenericScopedUnlock&) = delete;
    GenericScopedUnlock& operator=(const GenericScopedUnlock&) = delete;

private:
    const LockType& mLock;
};

using ScopedLock = GenericScopedLock<CriticalSection>;
using ScopedUnlock = GenericScopedUnlock<CriticalSection>;

}  // namespace Tolvane::Audio
