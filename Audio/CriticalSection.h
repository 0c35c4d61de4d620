// A recursive lock with priority inheritance, so that the audio thread waiting on a lock held by a
// lower-priority thread lends it its priority.
#pragma once

#include <pthread.h>

namespace Tolvane::Audio {

class CriticalSection {
public:
    CriticalSection() noexcept;
    virtual ~CriticalSection() noexcept;

    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter() const noexcept;
    bool tryEnter() const noexcept;
    void exit() const noexcept;

private:
    mutable pthread_mutex_t mMutex;
};

}  // namespace Tolvane::Audio
