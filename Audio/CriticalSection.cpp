#include "Audio/CriticalSection.h"

namespace Tolvane {
namespace Audio {

CriticalSection::CriticalSection() noexcept {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

CriticalSection::~CriticalSection() noexcept { pthread_mutex_destroy(&mutex_); }

void CriticalSection::enter() const noexcept { pthread_mutex_lock(&mutex_); }

bool CriticalSection::tryEnter() const noexcept { return pthread_mutex_trylock(&mutex_) == 0; }

void CriticalSection::exit() const noexcept { pthread_mutex_unlock(&mutex_); }

}  // namespace Audio
}  // namespace Tolvane
