// `tolvane pack FILE -o OUT [--v2]`: stores a template file in one of the engine's pack forms.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Render/Foundation/Encoder.h"
#include "Render/Foundation/FileCodec.h"
#include "StagedOutput.h"

namespace TolvaneHost {
namespace {

int runPack(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "pack",
    "store a template file as a pack",
    "usage: tolvane pack FILE -o OUT [--v2]\n"
    "\n"
    "Writes FILE as a template pack to OUT; the engine reads packs wherever it reads template\n"
    "files.\n"
    "\n"
    "  -o OUT   the pack to write (replaced if it exists; left untouched on failure)\n"
    "  --v2     write a version-2 pack (AES-128 under a key derived from the pack's own\n"
    "           header) instead of a version-1 pack (bytes shifted by a per-file amount)\n"
    "\n"
    "Neither form protects the content: anyone with the pack can unpack it.\n"
    "A version-1 pack stores the file name, which must be at most 51 bytes.\n",
    runPack});

int fail(const std::string& message) {
    std::fprintf(stderr, "tolvane pack: %s\n", message.c_str());
    return kExitInputFailure;
}

int runPack(const std::vector<std::string>& args) {
    const Command& command = *findCommand("pack");
    std::string input, output;
    bool version2 = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return usageError(command, "-o needs a file name");
            output = args[++i];
        } else if (args[i] == "--v2") {
            version2 = true;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return usageError(command, "unknown option " + args[i]);
        } else if (input.empty()) {
            input = args[i];
        } else {
            return usageError(command, "only one FILE may be given");
        }
    }
    if (input.empty()) return usageError(command, "no FILE given");
    if (output.empty()) return usageError(command, "no output given (-o OUT)");

    struct stat info {};
    if (stat(input.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail("cannot read " + input + ": not an existing regular file");
    }
    const size_t slash = input.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : input.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    if (!version2 && name.size() > Encoder::kMaxNameLength) {
        return fail("the name " + name + " is longer than " +
                    std::to_string(Encoder::kMaxNameLength) +
                    " bytes, which a version-1 pack cannot store (rename it or use --v2)");
    }
    if (!version2 && info.st_size > 0x7FFFFFFF) {
        return fail(input + " is 2 GiB or larger, which a version-1 pack cannot store (use --v2)");
    }

    StagedOutput staged(output);
    std::string error;
    if (!staged.open(error)) return fail(error);
    const FileCodec codec(version2 ? FileCodecVersion::AES : FileCodecVersion::Scrambled);
    if (!codec.createPack(folder, name, staged.path())) {
        return fail("cannot pack " + input + " into " + output);
    }
    if (!staged.commit(error)) return fail(error);
    std::printf("%s -> %s (version-%d pack)\n", input.c_str(), output.c_str(), version2 ? 2 : 1);
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
