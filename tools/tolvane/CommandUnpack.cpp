// `tolvane unpack FILE -o OUT`: restores the original file from a template pack.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Render/Foundation/FileCodec.h"
#include "Render/Foundation/PackFormat.h"
#include "StagedOutput.h"

namespace TolvaneHost {
namespace {

int runUnpack(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "unpack",
    "restore the original file from a pack",
    "usage: tolvane unpack FILE -o OUT\n"
    "\n"
    "Reads the template pack FILE (either pack form, recognised from its header) and writes\n"
    "the file it holds to OUT.\n"
    "\n"
    "  -o OUT   the file to write (replaced if it exists; left untouched on failure)\n"
    "\n"
    "A file that is not a pack, or a damaged pack, is an error (exit code 1).\n",
    runUnpack});

std::string damaged(const std::string& input) {
    return input + " is a damaged pack and cannot be unpacked";
}

bool startsWithMagic(const std::string& path) {
    unsigned char start[Tolvane::Core::PackFormat::kMagicSize] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(start, 1, sizeof start, file) == sizeof start;
    std::fclose(file);
    return read && Tolvane::Core::PackFormat::hasMagic(start);
}

bool writeFile(const std::string& path, const std::string& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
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
    const FileCodecVersion version = FileCodec::getFileCodecVersion(input);
    FileCodec codec(version);
    // A pack cut short or overwritten may no longer be recognised as either form, but it still
    // starts with the magic: call it damaged rather than "not a pack".
    if (version == FileCodecVersion::Plain) {
        return fail(startsWithMagic(input) ? damaged(input) : input + " is not a pack");
    }
    if (!codec.decodePack(input)) return fail(damaged(input));
    const int number = static_cast<int>(version);

    StagedOutput staged(output);
    std::string error;
    if (!staged.open(error)) return fail(error);
    if (!writeFile(staged.path(), codec.data())) return fail("cannot write " + output);
    if (!staged.commit(error)) return fail(error);
    std::fprintf(resultOut(), "%s -> %s (version-%d pack, %llu bytes)\n", input.c_str(), output.c_str(), number,
                static_cast<unsigned long long>(codec.size()));
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
