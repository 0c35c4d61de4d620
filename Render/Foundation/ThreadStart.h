// Starting a thread can fail: std::thread throws std::system_error when the system refuses one
// (no address space left for its stack, a limit on threads reached), and uncaught that ends the
// process with SIGABRT. Every thread the engine starts goes through StartThread, so that the
// refusal is a result its starter reports.
#pragma once

#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// Starts body on a new thread held by `thread` (which holds none). False, with a log line, when
// the system refuses the thread; `why`, when given, then takes "cannot start the NAME thread:
// REASON" (NAME says what the thread is for: "display link", "encoder").
template <typename Body>
bool StartThread(std::thread& thread, const char* name, Body&& body, std::string* why = nullptr) {
    try {
        thread = std::thread(std::forward<Body>(body));
        return true;
    } catch (const std::system_error& e) {
        ZELogError("Cannot start the %s thread: %s", name, e.what());
        if (why != nullptr) *why = std::string("cannot start the ") + name + " thread: " + e.what();
        return false;
    }
}

}  // namespace Tolvane::Core
