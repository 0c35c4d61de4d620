/*
 * Keeps the registry of subcommands, the stream that results are written to, and the helpers that
 * turn a bad command line or input into one stderr line and an exit code. Registrars fill the
 * registry during static initialisation, and the host then looks commands up by name. Once
 * separateResultsFromLogs has run, resultOut gives the original standard output while descriptor 1
 * leads to stderr. The template helpers choose the most useful explanation for a folder that
 * cannot be used.
 */
#include "Command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "tolvane/TLConfigUtils.h"

namespace TolvaneHost {

std::vector<Command>& commands() {
    // A static inside the function is built on the first call, so a registrar in another source
    // file finds the list ready whatever order the files are initialised in.
    static std::vector<Command> list;
    return list;
}

const Command* findCommand(const std::string& name) {
    for (const Command& command : commands()) {
        // The pointer leads into the vector, so registering another command afterwards could leave
        // it dangling or, through the sort, on a different command.
        if (command.name == name) return &command;
    }
    return nullptr;
}

CommandRegistrar::CommandRegistrar(Command command) {
    auto& list = commands();
    list.push_back(std::move(command));
    std::sort(list.begin(), list.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
}

// Stays stdout when the separation below fails at some step, so results are still written
// somewhere.
static FILE* gResultOut = stdout;

FILE* resultOut() { return gResultOut; }

void separateResultsFromLogs() {
    // Text already buffered must leave before descriptor 1 is redirected, or it would come out on
    // stderr.
    std::fflush(stdout);
    int resultFd = dup(STDOUT_FILENO);
    if (resultFd < 0) return;
    FILE* results = fdopen(resultFd, "w");
    // A failed fdopen does not take over the descriptor, so it is closed here; further down fclose
    // closes both the stream and its descriptor.
    if (!results) {
        close(resultFd);
        return;
    }
    // The copy of the original output was taken above, because after this call descriptor 1 no
    // longer leads there.
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fclose(results);
        return;
    }
    gResultOut = results;
}

bool isHelpFlag(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int usageError(const Command& command, const std::string& message) {
    std::fprintf(stderr, "tolvane: %s; see 'tolvane %s --help'\n", message.c_str(),
                 command.name.c_str());
    return kExitUsage;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "tolvane: %s; see 'tolvane --help'\n", message.c_str());
    return kExitUsage;
}

int inputFailure(const Command& command, const std::string& message) {
    std::fprintf(stderr, "tolvane %s: %s\n", command.name.c_str(), message.c_str());
    return kExitInputFailure;
}

int checkTemplateFolder(const Command& command, const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return kExitOk;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (name == "ze.json" || name == "config.json")
            return inputFailure(command,
                                "a template is a folder: give the folder that holds " + path);
        // The length test keeps the subtraction from wrapping and leaves out a bare ".json". For
        // "anim.json", 9 characters long, the comparison starts at 4. Other regular files get the
        // "no template folder" line.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
            return inputFailure(
                command, "a template is a folder: put " + path + " in a folder as data.json");
    }
    return inputFailure(command, "no template folder " + path);
}

namespace {

// What an overlay template folder is and the preview options that lay it over a template, or why
// its description was refused for a bound of the engine; empty for any other folder.
std::string overlayTemplateUse(const std::string& folder) {
    const std::unique_ptr<TLConfigUtils> utils = TLConfigUtils::createWithFolder(folder, 0);
    if (!utils) return std::string();
    // Asked before isValid, so that a refused description yields its reason instead of the empty
    // string.
    if (!utils->getProblem().empty()) return utils->getProblem();
    if (!utils->isValid()) return std::string();
    // The type bits of the description.
    constexpr unsigned kFilter = 0x4, kSticker = 0x80, kCamera = 0x100;
    const unsigned type = utils->getTemplateType();
    // The bits are tested in this order and the first match decides: a type of 0x84 has both the
    // sticker and the filter bit and is described as a sticker template.
    if (type & kSticker)
        return folder + " is a sticker template: lay it over a template with 'tolvane preview " +
               "TEMPLATE --sticker " + folder + "'";
    if (type & kFilter)
        return folder + " is a filter template: lay it over a template with 'tolvane preview " +
               "TEMPLATE --filter " + folder + "'";
    if (type & kCamera)
        return folder + " is a camera template: show a camera in it with 'tolvane preview " +
               "TEMPLATE --camera DEVICE --camera-template " + folder + "'";
    return std::string();
}

}  // namespace

int unusableTemplate(const Command& command, const std::string& folder,
                     const std::string& otherwise, const std::string& problem) {
    // The overlay text, which may also be a refusal reason, takes the place of both `otherwise`
    // and `problem`; those are used only when it is empty.
    const std::string overlay = overlayTemplateUse(folder);
    if (!overlay.empty()) return inputFailure(command, overlay);
    return inputFailure(command, otherwise + (problem.empty() ? "" : ": " + problem));
}

std::string templateRefusal(const std::string& folder) {
    const std::unique_ptr<TLConfigUtils> utils = TLConfigUtils::createWithFolder(folder, 0);
    return utils ? utils->getProblem() : std::string();
}

int parseFileAndOutput(const Command& command, const std::vector<std::string>& args,
                       std::string& input, std::string& output,
                       const std::vector<CommandSwitch>& switches) {
    // Cleared by the first "--". From then on "-o", switches and even a second "--" are taken as
    // FILE, so the output has to be named before it.
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == kEndOfOptions) {
            options = false;
            continue;
        }
        if (options && (arg == "-o" || arg == "--output")) {
            if (i + 1 >= args.size()) return usageError(command, arg + " needs a file name");
            if (!output.empty()) return usageError(command, "only one output may be given");
            output = args[++i];
            continue;
        }
        // The search runs for every argument that gets here, but a match counts only while options
        // are still being read.
        auto known = std::find_if(switches.begin(), switches.end(),
                                  [&](const CommandSwitch& s) { return arg == s.name; });
        if (options && known != switches.end()) {
            *known->value = true;
        } else if (options && !arg.empty() && arg[0] == '-') {
            // A lone "-" ends up here too, so it cannot stand for standard input.
            return usageError(command, "unknown option '" + arg + "'");
        } else if (input.empty()) {
            input = arg;
        } else {
            return usageError(command, "only one FILE may be given");
        }
    }
    if (input.empty()) return usageError(command, "no FILE given");
    if (output.empty()) return usageError(command, "no output given (-o OUT)");
    return kExitOk;
}

}  // namespace TolvaneHost
