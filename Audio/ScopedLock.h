// Scope guards for the audio engine's locks (CriticalSection, SpinLock): one enters on
// construction and exits on destruction, the other the reverse.
#pragma once

#include "Audio/CriticalSection.h"

namespace Tolvane {
namespace Audio {

template <typename LockType>
class GenericScopedLock {
public:
    explicit GenericScopedLock(const LockType& lock) noexcept : lock_(lock) { lock_.enter(); }
    ~GenericScopedLock() noexcept { lock_.exit(); }
    GenericScopedLock(const GenericScopedLock&) = delete;
    GenericScopedLock& operator=(const GenericScopedLock&) = delete;

private:
    const LockType& lock_;
};

template <typename LockType>
class GenericScopedUnlock {
public:
    explicit GenericScopedUnlock(const LockType& lock) noexcept : lock_(lock) { lock_.exit(); }
    ~GenericScopedUnlock() noexcept { lock_.enter(); }
    GenericScopedUnlock(const GenericScopedUnlock&) = delete;
    GenericScopedUnlock& operator=(const GenericScopedUnlock&) = delete;

private:
    const LockType& lock_;
};

using ScopedLock = GenericScopedLock<CriticalSection>;
using ScopedUnlock = GenericScopedUnlock<CriticalSection>;

}  // namespace Audio
}  // namespace Tolvane
