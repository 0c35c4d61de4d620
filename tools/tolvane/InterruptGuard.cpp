#include "InterruptGuard.h"

namespace TolvaneHost {

namespace {

volatile sig_atomic_t gInterrupted = 0;
volatile sig_atomic_t gSignal = 0;

void onInterrupt(int signal) {
    if (gSignal == 0) gSignal = signal;
    gInterrupted = 1;
}

}  // namespace

InterruptGuard::InterruptGuard(std::initializer_list<int> signals) {
    gInterrupted = 0;
    gSignal = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : signals) {
        Previous previous{signal, {}};
        sigaction(signal, &action, &previous.action);
        mPrevious.push_back(previous);
    }
}

InterruptGuard::~InterruptGuard() { restore(); }

void InterruptGuard::restore() {
    for (const Previous& previous : mPrevious)
        sigaction(previous.signal, &previous.action, nullptr);
    mPrevious.clear();
}

bool InterruptGuard::interrupted() const { return gInterrupted != 0; }

int InterruptGuard::exitCode() const { return gSignal != 0 ? 128 + gSignal : kExitInterrupted; }

}  // namespace TolvaneHost
