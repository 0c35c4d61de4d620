// tolvane: drives the engine from the command line.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Command.h"
#include "HeapRetention.h"
#include "tolvane/TLCommon.h"

using namespace TolvaneHost;

static void printHelp(FILE* out) {
    std::fprintf(out, "usage: tolvane COMMAND [ARGS...]\n       tolvane --version\n\ncommands:\n");
    for (const Command& command : commands()) {
        std::fprintf(out, "  %-10s %s\n", command.name.c_str(), command.summary.c_str());
    }
    std::fprintf(out, "\nRun 'tolvane COMMAND --help' for a command's options.\n");
}

static int outOfMemory(const Command& command) {
    return inputFailure(command,
                        "out of memory: the input asks for more than this process may allocate");
}

int main(int argc, char** argv) {
    separateResultsFromLogs();
    // Frames are drawn by a software rasterizer that frees its working memory after each batch:
    // the heap keeps it for the next one.
    HeapRetention::keep();
    // Only warnings and errors reach the terminal: informational engine records would bury the
    // progress and error lines a user reads.
    TLCommon::setLogLevel(4);
    if (argc < 2) return usageError("no command given");
    std::string name = argv[1];
    if (isHelpFlag(name)) {
        printHelp(resultOut());
        return kExitOk;
    }
    if (name == "--version") {
        std::fprintf(resultOut(), "tolvane %s\n", TLCommon::version().c_str());
        std::fflush(resultOut());
        return kExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        const char* kind = !name.empty() && name[0] == '-' ? "option" : "command";
        return usageError(std::string("unknown ") + kind + " '" + name + "'");
    }
    // Temporary folders that killed runs left behind go before this run makes its own.
    TLCommon::removeStaleTemporaryFolders();
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string& arg : args) {
        if (arg == kEndOfOptions) break;
        if (isHelpFlag(arg)) {
            std::fputs(command->usage.c_str(), resultOut());
            return kExitOk;
        }
    }
    int code = kExitInputFailure;
    try {
        code = command->run(args);
    } catch (const std::bad_alloc&) {
        // An input that asks for more memory than the process may have: the command fails
        // with a message instead of aborting (its staged output is removed as on any failure).
        code = outOfMemory(*command);
    } catch (const std::length_error&) {
        // The same asked of a container: more elements than it can hold at all.
        code = outOfMemory(*command);
    } catch (const std::system_error& e) {
        // A thread (or another resource of the system) that was refused, on a path that has no
        // answer of its own for it: a failure with the system's reason, never an abort.
        code = inputFailure(*command, std::string("the system refused a resource: ") + e.what());
    }
    std::fflush(resultOut());
    return code;
}
