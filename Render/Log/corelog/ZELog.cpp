#include "Render/Log/corelog/ZELog.h"

#include <cstdio>
#include <new>

#include <easylogging++.h>

// Creates easylogging++'s global storage from this unit's static initialiser, before any engine
// call can log.
INITIALIZE_EASYLOGGINGPP

namespace Tolvane::Core {
namespace Log {

// Warnings and errors only until the application raises the level: a library does not fill its
// host's output with informational records unasked.
int LOGGER_LOG_LEVEL = 4;
bool LOGGER_INIT = false;

constexpr const char* kLoggerId = "TolvaneCore";
constexpr const char* kLogUnit = "Render/Log/corelog";
constexpr size_t kMessageBufferSize = 4096;

static el::Level elLevelFor(int level) {
    switch (level) {
        case 1:
            return el::Level::Trace;
        case 2:
            return el::Level::Debug;
        case 4:
            return el::Level::Warning;
        case 5:
            return el::Level::Error;
        case 6:
            return el::Level::Fatal;
        default:
            return el::Level::Info;
    }
}

// easylogging++ swallows an allocation that fails while a record is dispatched, before it lets
// the logger's lock go: the thread would keep the lock for good, and every other thread's next
// record would wait for it. After each record the lock is tried (it is recursive, so a thread
// that still holds it gets it again): taken, the holds it counts beyond this one were left by
// failed dispatches of this thread, and all are let go. Another thread holding it means this
// one holds none.
static void releaseHoldsLeftBehind() {
    el::Logger* logger = el::Loggers::getLogger(kLoggerId, false);
    if (logger == nullptr) return;
    el::base::threading::Mutex& lock = logger->lock();
    if (!lock.try_lock()) return;
#ifdef __GLIBC__
    // This thread holds the lock now, so the count of its holds is its own to read.
    while (lock.native_handle()->__data.__count > 1) lock.unlock();
#endif
    lock.unlock();
}

// Formats with a bound: template strings reach log messages, so an over-long message is cut at
// 4095 characters instead of overrunning the buffer.
static void writeRecord(int level, const char* format, va_list args) {
    char buffer[kMessageBufferSize];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    el::base::Writer(elLevelFor(level), kLogUnit, 0, "ZEPrintLog").construct(1, kLoggerId)
        << buffer;
    releaseHoldsLeftBehind();
}

// The logger allocates as it writes, and its first record configures it: where the memory the
// process may use has run out (an out-of-memory failure is then the record to write), a record
// that cannot be written is dropped rather than ending the process with the exception.
static void writeRecordOrDrop(int level, const char* format, va_list args) {
    try {
        initLogger();
        writeRecord(level, format, args);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace Log
}  // namespace Tolvane::Core

using namespace Tolvane::Core::Log;

void ZEPrintLog(int level, const char* format, va_list args) {
    const int threshold = LOGGER_LOG_LEVEL;
    if (threshold == 0 || level < threshold) return;
    writeRecordOrDrop(level, format, args);
}

#define TL_DEFINE_LOG_FUNCTION(name, level)                              \
    void name(const char* format, ...) {                                 \
        if (LOGGER_LOG_LEVEL == 0 || (level) < LOGGER_LOG_LEVEL) return; \
        va_list args;                                                    \
        va_start(args, format);                                          \
        ZEPrintLog(level, format, args);                                 \
        va_end(args);                                                    \
    }

TL_DEFINE_LOG_FUNCTION(ZELogTrace, 1)
TL_DEFINE_LOG_FUNCTION(ZELogDebug, 2)
TL_DEFINE_LOG_FUNCTION(ZELogInfo, 3)
TL_DEFINE_LOG_FUNCTION(ZELogWarn, 4)
TL_DEFINE_LOG_FUNCTION(ZELogError, 5)
TL_DEFINE_LOG_FUNCTION(ZELogFatal, 6)

void setLoggerLevel(int level) { LOGGER_LOG_LEVEL = level < 0 ? 0 : (level > 6 ? 6 : level); }

int getLoggerLevel() { return LOGGER_LOG_LEVEL; }

void initLogger() {
    if (LOGGER_INIT) return;
    // Set first so that the "Logger init" record below does not configure again.
    LOGGER_INIT = true;
    // A configuration that ran out of memory is tried again by the next record.
    struct RetryUnlessDone {
        bool done = false;
        ~RetryUnlessDone() {
            if (!done) LOGGER_INIT = false;
        }
    } retry;
    el::Configurations conf;
    conf.setToDefault();
    conf.setGlobally(el::ConfigurationType::Format, "%datetime [%level] [%logger] : %msg");
    // Records reach standard output only.
    conf.setGlobally(el::ConfigurationType::Filename, "/dev/null");
    conf.setGlobally(el::ConfigurationType::ToFile, "false");
    el::Loggers::addFlag(el::LoggingFlag::AutoSpacing);
    el::Loggers::reconfigureLogger(kLoggerId, conf);
    retry.done = true;
    ZELogInfo("Logger init");
}

void TLPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeRecordOrDrop(3, format, args);
    va_end(args);
}

void TLAbort() {}
