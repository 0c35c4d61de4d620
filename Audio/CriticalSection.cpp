/*
 * Wraps one pthread mutex, set up in the constructor; each enter or successful tryEnter by a
 * thread needs its own exit.
 */
#include "Audio/CriticalSection.h"

namespace Tolvane::Audio {

CriticalSection::CriticalSection() noexcept {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mMutex, &attributes);
    // The mutex keeps the settings given at initialisation, so the attribute object can go at
    // once.
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() noexcept { pthread_mutex_destroy(&mMutex); }

void CriticalSection::enter() const noexcept { pthread_mutex_lock(&mMutex); }

bool CriticalSection::tryEnter() const noexcept { return pthread_mutex_trylock(&mMutex) == 0; }

void CriticalSection::exit() const noexcept { pthread_mutex_unlock(&mMutex); }

}  // namespace Tolvane::Audio
