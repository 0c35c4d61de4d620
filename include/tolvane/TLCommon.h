// Process-wide settings of the interface classes: the interface log level and its printing, and
// the engine's temporary folder. Class methods only; never instantiated. Every method may be
// called from any thread.
//
// The environment: the first call that needs a GL context (the first commit() or start() of a
// TLTemplateFrame, TLTemplateRender or TLTemplatePlayer, and the like) opens the GL display, and
// before it loads the driver sets LP_NUM_THREADS to the rasterizer threads that fit the process's
// limits, and, where the process may start few more threads or its stack limit is above 8 MiB,
// MESA_SHADER_CACHE_DISABLE and MESA_GLSL_CACHE_DISABLE to "true", with setenv. setenv is not
// safe while another thread reads or changes the environment (getenv, setenv, putenv, and the
// many library calls that read it): an application with threads of its own makes that first call
// before it starts them, or sets these itself beforehand, since a variable that already holds
// the value the engine would give it, or a cache switch that is set at all, is left untouched.
#pragma once

#include <cstddef>
#include <string>

class TLCommon {
public:
    TLCommon() = delete;

    // The version of the loaded library, "MAJOR.MINOR.PATCH" (tolvane/TLVersion.h has the
    // version of the headers).
    static std::string version();

    // Sets the engine logger's level (clamped to 0..6 there) and keeps n unchanged as the
    // interface log level. Levels: 1 trace, 2 debug, 3 info, 4 warn, 5 error, 6 fatal; 0 stands
    // for "not set", which the interface treats as 3.
    static void setLogLevel(int n);
    // The interface log level as last set (4, warnings and errors, until setLogLevel is called;
    // the engine logger starts at the same level).
    static int logLevel();

    // Writes "[LEVEL] [TLZESdk] message" to standard error when level reaches the interface
    // threshold (the interface log level, or 3 when it is 0); levels outside 1..6 that pass get
    // the plain "[TLZESdk] " tag. Never fails.
    static void printLog(const std::string& message, int level);
    // The line printLog writes for a message that passes, without the line break.
    static std::string formatLogLine(const std::string& message, int level);

    // The folder "tlze_tmp" inside the process's private temporary folder, created when it is
    // missing (checked on every call; a folder that cannot be made is still returned). Empty
    // when the process has no usable private folder.
    static std::string getTempPath();

    // The whole of a regular file of at most maxBytes bytes (links followed). False, with a log
    // line, when it is missing, unreadable, larger, or not a regular file: a named pipe or a
    // device is refused without waiting on it or reading it.
    static bool readRegularFile(const std::string& path, size_t maxBytes, std::string& contents);

    // Remove what processes of this user that were killed left behind, recognised by name,
    // owner and process id (running processes' files are kept): the private temporary folders
    // under $TMPDIR (or /tmp), and the staging files (".tolvane-stage-<pid>-...") in folder
    // ("" for the current folder). Each returns how many entries it removed.
    static int removeStaleTemporaryFolders();
    static int removeStaleStagingFiles(const std::string& folder);
};
