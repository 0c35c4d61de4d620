// The engine's log functions. Every engine message goes through ZEPrintLog, which drops it when
// the process-wide level is 0 or above the message's level, configures the "TolvaneCore"
// easylogging++ logger on first use and writes one record to standard output.
//
// Levels: 0 off, 1 trace, 2 debug, 3 info, 4 warn (initial), 5 error, 6 fatal. A fatal record
// takes easylogging++'s fatal path, which ends the process; engine code never logs at 6.
#pragma once

#include <cstdarg>

void ZELogTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZELogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZELogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZELogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZELogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZELogFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Filters and writes one message. Messages longer than the 4096-byte buffer are truncated.
void ZEPrintLog(int level, const char* format, va_list args);

// Stores the level clamped to 0..6.
void setLoggerLevel(int level);
int getLoggerLevel();

// Configures the logger once; later calls return at once.
void initLogger();

// Writes at Info whatever the level (even 0), configuring the logger if needed.
void TLPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Kept for callers that expect it; deliberately does nothing.
void TLAbort();
