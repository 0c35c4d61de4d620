// Maps each running Thread's system thread to its Thread object. One holder exists per process,
// made on first use and kept for the process's lifetime, so that detached threads ending during
// exit never touch a destroyed registry.
#pragma once

#include "Audio/ThreadLocalValue.h"

namespace Tolvane::Audio {

class Thread;

class CurrentThreadHolder {
public:
    static CurrentThreadHolder& get();
    virtual ~CurrentThreadHolder() = default;

    ThreadLocalValue<Thread*> value;

private:
    CurrentThreadHolder() = default;
};

}  // namespace Tolvane::Audio
