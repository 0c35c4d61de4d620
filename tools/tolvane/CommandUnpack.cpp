// `tolvane unpack FILE -o OUT`: restores the original file from a template pack.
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

int runUnpack(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "unpack", "restore the original file from a pack",
    "usage: tolvane unpack FILE -o OUT [--]\n"
    "\n"
    "Reads the template pack FILE (either pack form, recognised from its header) and writes\n"
    "the file it holds to OUT.\n"
    "\n"
    "  -o, --output OUT  the file to write (replaced if it exists; left untouched on failure)\n"
    "  --                end of options: a FILE that starts with '-' follows\n"
    "\n"
    "A file that is not a pack, or a pack found damaged, is an error (exit code 1). Packs carry\n"
    "no checksum, so only damage to their structure is detected: a header without the pack\n"
    "marker or with an unknown version, a pack shorter than its header or than the content\n"
    "length it records, and for version-2 packs content that is not a whole number of blocks or\n"
    "whose last block has wrong padding. Changed bytes inside the content are not detected:\n"
    "such a pack unpacks to altered content with exit code 0.\n",
    runUnpack});

std::string damaged(const std::string& input) {
    return input + " is a damaged pack and cannot be unpacked";
}

bool writeFile(const std::string& path, const std::string& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written =
        data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return (std::fclose(file) == 0) && written;
}

int runUnpack(const std::vector<std::string>& args) {
    const Command& command = *findCommand("unpack");
    auto fail = [&command](const std::string& message) { return inputFailure(command, message); };
    std::string input, output;
    const int parsed = parseFileAndOutput(command, args, input, output);
    if (parsed != kExitOk) return parsed;

    struct stat info {};
    if (stat(input.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return fail("cannot read " + input + ": not an existing regular file");
    }
    // The engine refuses a larger pack before reading it (and checks again on the file it opens).
    if (info.st_size > TLLimits::maxTemplateFileBytes()) {
        return fail(input + " " + TLLimits::templateFileProblem() +
                    ", more than a template file may be");
    }
    // Staged before the pack is read: an output that is the pack itself is refused at once.
    CommandInputs inputs;
    inputs.addFile(input, "the pack");
    StagedOutput staged(output);
    std::string error;
    if (!staged.open(inputs, error)) return fail(error);
    const int number = TLPackFile::packVersion(input);
    // A pack cut short or overwritten may no longer be recognised as either form, but it still
    // starts with the marker: call it damaged rather than "not a pack".
    if (number == 0) {
        return fail(TLPackFile::hasPackMarker(input) ? damaged(input) : input + " is not a pack");
    }
    std::string contents;
    if (!TLPackFile::unpack(input, contents)) return fail(damaged(input));

    if (!writeFile(staged.path(), contents)) return fail("cannot write " + output);
    if (!staged.commit(error)) return fail(error);
    std::fprintf(resultOut(), "%s -> %s (version-%d pack, %llu bytes)\n", input.c_str(),
                 output.c_str(), number, static_cast<unsigned long long>(contents.size()));
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
