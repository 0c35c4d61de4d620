// The process-wide slot in which the platform installs a service that an engine floor declares
// (a factory function or a service object, always a pointer). Services install themselves from
// static registrars, so a slot is a namespace-scope object with a constexpr constructor: it is
// constant-initialised and valid before any static initialiser runs. Any thread may install or
// read; the slot never owns what it holds.
#pragma once

#include <atomic>
#include <type_traits>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

// How often require() logs while the slot is empty.
enum class ServiceMissingLog { EveryCall, Once };

template <typename T>
class ServiceSlot {
    static_assert(std::is_pointer<T>::value, "a service slot holds a function or object pointer");

public:
    // `name` names the service in the log line of require(), e.g. "GIF decoder".
    constexpr explicit ServiceSlot(const char* name = "service",
                                   ServiceMissingLog missingLog = ServiceMissingLog::EveryCall)
        : mName(name), mMissingLog(missingLog) {}
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    // Installs `service` (null uninstalls) and returns the one installed before. A later empty
    // require() logs again, also for a slot that logs once.
    T install(T service) {
        mMissingReported.store(false);
        return mService.exchange(service);
    }

    // The installed service, or null.
    T installed() const { return mService.load(); }

    // The installed service; when there is none, logs "no <name> is installed: <what><subject>"
    // (every call, or once until the next install) and returns null.
    T require(const char* what, const char* subject = "") const {
        T service = mService.load();
        if (service == nullptr &&
            (mMissingLog == ServiceMissingLog::EveryCall || !mMissingReported.exchange(true))) {
            ZELogError("no %s is installed: %s%s", mName, what, subject);
        }
        return service;
    }

private:
    std::atomic<T> mService{nullptr};
    mutable std::atomic<bool> mMissingReported{false};
    const char* mName;
    ServiceMissingLog mMissingLog;
};

}  // namespace Tolvane::Core
