// `tolvane pack FILE -o OUT [--v2]`: stores a template file in one of the engine's pack forms.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "StagedOutput.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLPackFile.h"

namespace TolvaneHost {
namespace {

// Declared ahead because the registrar below needs its address before the body appears.
int runPack(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "pack", "store a template file as a pack",
    "usage: tolvane pack FILE -o OUT [--v2] [--]\n"
    "\n"
    "Writes FILE as a template pack to OUT; the engine reads packs wherever it reads template\n"
    "files.\n"
    "\n"
    "  -o, --output OUT  the pack to write (replaced if it exists; left untouched on failure)\n"
    "  --v2              write a version-2 pack (AES-128 under a key derived from the pack's own\n"
    "                    header) instead of a version-1 pack (bytes shifted by a per-file\n"
    "                    amount)\n"
    "  --                end of options: a FILE that starts with '-' follows\n"
    "\n"
    "Neither form protects the content: anyone with the pack can unpack it.\n"
    "A version-1 pack stores the file name, which must be at most 51 bytes.\n",
    runPack});

int runPack(const std::vector<std::string>& args) {
    // The name must match the one registered above, since the result is dereferenced without a
    // null test.
    const Command& command = *findCommand("pack");
    auto fail = [&command](const std::string& message) { return inputFailure(command, message); };
    std::string input, output;
    bool version2 = false;
    // Any result but kExitOk ends the command here, before a file is looked at.
    const int parsed = parseFileAndOutput(command, args, input, output, {{"--v2", &version2}});
    if (parsed != kExitOk) return parsed;

    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted, while a folder, a
    // device or a pipe is refused before its size is used.
    if (stat(input.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail("cannot read " + input + ": not an existing regular file");
    }
    const size_t slash = input.rfind('/');
    // The slash stays with the folder, so "/a.tpl" splits into "/" and "a.tpl" instead of leaving
    // the folder empty. A bare "a.tpl" gets ".".
    const std::string folder = slash == std::string::npos ? "." : input.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    // size() counts bytes, not characters: with the limit of 51, 25 two-byte letters fit and 26 do
    // not. Version 2 skips this test.
    if (!version2 && name.size() > TLPackFile::kMaxVersion1NameLength) {
        return fail("the name " + name + " is longer than " +
                    std::to_string(TLPackFile::kMaxVersion1NameLength) +
                    " bytes, which a version-1 pack cannot store (rename it or use --v2)");
    }
    // What the engine could not read back is not packed (the engine checks again on the file
    // it opens).
    if (info.st_size > TLLimits::maxTemplateFileBytes()) {
        return fail(input + " " + TLLimits::templateFileProblem() +
                    ", more than a template file may be");
    }
    // Nor is a pack the engine could not read: the pack's header (and padding) is added.
    const int64_t packBytes = TLPackFile::packSize(info.st_size, version2 ? 2 : 1);
    // Needed besides the check on the input: a file just within the limit can pass that one and
    // exceed the limit here once the header is added. A pack of exactly the limit is accepted.
    if (packBytes > TLLimits::maxTemplateFileBytes()) {
        return fail("cannot pack " + input + " into " + output + ": the pack would hold " +
                    std::to_string(packBytes) + " bytes, more than a template file may (" +
                    std::to_string(TLLimits::maxTemplateFileBytes()) + ")");
    }

    CommandInputs inputs;
    inputs.addFile(input, "the file to pack");
    // The pack is written to staged.path(), not to output itself. The order is fixed: open
    // receives the inputs and can refuse, pack fills the staged file, and commit comes last, so
    // each earlier failure returns without it.
    StagedOutput staged(output);
    std::string error;
    if (!staged.open(inputs, error)) return fail(error);
    if (!TLPackFile::pack(folder, name, staged.path(), version2 ? 2 : 1)) {
        return fail("cannot pack " + input + " into " + output);
    }
    if (!staged.commit(error)) return fail(error);
    // Printed only after commit has succeeded, so the line never reports a pack that failed.
    std::fprintf(resultOut(), "%s -> %s (version-%d pack)\n", input.c_str(), output.c_str(),
                 version2 ? 2 : 1);
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
