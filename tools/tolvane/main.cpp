// tolvane: drives the engine from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"

using namespace TolvaneHost;

static void printHelp(FILE* out) {
    std::fprintf(out, "usage: tolvane COMMAND [ARGS...]\n\ncommands:\n");
    for (const Command& command : commands()) {
        std::fprintf(out, "  %-10s %s\n", command.name.c_str(), command.summary.c_str());
    }
    std::fprintf(out, "\nRun 'tolvane COMMAND --help' for a command's options.\n");
}

int main(int argc, char** argv) {
    separateResultsFromLogs();
    if (argc < 2) {
        printHelp(stderr);
        return kExitUsage;
    }
    std::string name = argv[1];
    if (isHelpFlag(name)) {
        printHelp(resultOut());
        return kExitOk;
    }
    const Command* command = findCommand(name);
    if (!command) {
        std::fprintf(stderr, "tolvane: unknown command '%s'\n", name.c_str());
        printHelp(stderr);
        return kExitUsage;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string& arg : args) {
        if (isHelpFlag(arg)) {
            std::fputs(command->usage.c_str(), resultOut());
            return kExitOk;
        }
    }
    int code = command->run(args);
    std::fflush(resultOut());
    return code;
}
