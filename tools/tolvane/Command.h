// A subcommand of the `tolvane` host. Each command lives in its own file and registers itself
// with a static `CommandRegistrar`, so adding a command is one new file.
//
// Exit codes follow the host's convention: kExitOk on success, kExitInputFailure when the input
// (a template, a pack, a media file) is bad, kExitUsage for a bad command line.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace TolvaneHost {

constexpr int kExitOk = 0;
constexpr int kExitInputFailure = 1;
constexpr int kExitUsage = 2;

struct Command {
    std::string name;
    std::string summary;  // one line shown by `tolvane --help`
    std::string usage;    // full text shown by `tolvane NAME --help`
    std::function<int(const std::vector<std::string>& args)> run;
};

// All registered commands, sorted by name.
std::vector<Command>& commands();
const Command* findCommand(const std::string& name);

struct CommandRegistrar {
    explicit CommandRegistrar(Command command);
};

// Where a command writes its results. The host points file descriptor 1 at stderr before any
// command runs, so the engine's log records (which its logger writes to standard output) land
// with the progress messages and never mix into results that a program reads.
FILE* resultOut();
void separateResultsFromLogs();

// Small helpers shared by the commands' argument parsing.
bool isHelpFlag(const std::string& arg);
// The argument that ends the options: everything after it is a file name.
constexpr const char* kEndOfOptions = "--";
// Prints the one line "tolvane: message; see 'tolvane NAME --help'" to stderr (without a
// command, "see 'tolvane --help'"); returns kExitUsage.
int usageError(const Command& command, const std::string& message);
int usageError(const std::string& message);
// Prints "tolvane NAME: message" to stderr; returns kExitInputFailure.
int inputFailure(const Command& command, const std::string& message);

// kExitOk when path is a folder (a template's place); otherwise the inputFailure result, whose
// line tells a description file given in place of its folder what to do: "a template is a
// folder: put FILE in a folder as data.json" for a Bodymovin file, "give the folder that holds
// FILE" for a ze.json or config.json.
int checkTemplateFolder(const Command& command, const std::string& path);

// The input failure of a template folder the command cannot use. For a folder whose description
// is refused for a bound of the engine (its size, its nesting) or for want of memory, the
// message says why; for a folder whose template is only ever laid over another one (a sticker,
// filter or camera template), and so is not played, rendered or drawn on its own, it says what
// it is and which preview options lay it over a template; for any other folder it is
// `otherwise`, followed by `problem` (why the command found it unusable, as
// TLTemplate::problem gives it) when that is known.
int unusableTemplate(const Command& command, const std::string& folder,
                     const std::string& otherwise, const std::string& problem = std::string());

// Why the description of a template folder was refused for a bound of the engine
// ("/t/ze.json is larger than 256 MiB"); empty when it was not.
std::string templateRefusal(const std::string& folder);

// A switch a command accepts (such as "--v2"), set to true when given.
struct CommandSwitch {
    const char* name;
    bool* value;
};
// Reads the command line "FILE -o OUT" (or "--output OUT") with the command's switches in any
// order; after "--" every argument is a file name. kExitOk, or the usageError result for a
// missing, repeated or unknown argument.
int parseFileAndOutput(const Command& command, const std::vector<std::string>& args,
                       std::string& input, std::string& output,
                       const std::vector<CommandSwitch>& switches = {});

}  // namespace TolvaneHost
