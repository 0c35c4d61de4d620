// `tolvane waveform AUDIO -o OUT.png [--size WxH]`: draws a sound file's waveform thumbnail.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ArgumentParsing.h"
#include "Command.h"
#include "StagedOutput.h"
#include "tolvane/TLAudioWaveform.h"
#include "tolvane/TLLimits.h"

namespace TolvaneHost {
namespace {

// Draws the waveform of a sound file into a PNG picture. The arguments are parsed and checked
// first, then the output is staged against the input, the picture is drawn in memory, written to
// the staged path and committed. The output's name is printed last, so it appears only after a
// successful commit.
constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 200;

int runWaveform(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "waveform", "draw the waveform of a sound file as a PNG picture",
    "usage: tolvane waveform AUDIO -o OUT.png [--size WxH]\n"
    "\n"
    "Reads the sound in AUDIO (any file with a sound track FFmpeg reads) and draws its waveform:\n"
    "each column shows the lowest and highest level of its stretch of the sound over all "
    "channels,\n"
    "light blue on dark grey, full scale from the top row to the bottom row.\n"
    "\n"
    "  -o OUT.png   the picture to write (replaced only by a complete file)\n"
    "  --size WxH   the picture's size in pixels (default 800x200)\n"
    "\n"
    "Exit codes: 0 written, 1 unreadable sound or unwritable output, 2 bad command line.\n",
    runWaveform});

int runWaveform(const std::vector<std::string>& args) {
    const Command& command = *findCommand("waveform");
    std::string input, output;
    int width = kDefaultWidth, height = kDefaultHeight;
    bool filesOnly = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!filesOnly) {
            const bool takesValue = arg == "-o" || arg == "--output" || arg == "--size";
            // Checked for both options at once, before either branch below steps to the next
            // argument, so args[++i] stays within the list.
            if (takesValue && i + 1 >= args.size())
                return usageError(command, arg + " needs a value");
            if (arg == kEndOfOptions) {
                filesOnly = true;
                continue;
            }
            if (arg == "-o" || arg == "--output") {
                if (!output.empty()) return usageError(command, "only one output may be given");
                output = args[++i];
                continue;
            }
            if (arg == "--size") {
                // The step to the value happens inside the condition, so args[i] in the message is
                // already the rejected size. A repeated --size is accepted and the last one
                // counts.
                if (!parseSize(args[++i], width, height))
                    return usageError(command, "bad --size " + args[i] + " (WxH, 1 to 16384)");
                continue;
            }
            if (!arg.empty() && arg[0] == '-') return usageError(command, "unknown option " + arg);
        }
        if (!input.empty()) return usageError(command, "only one sound file may be given");
        input = arg;
    }
    // Runs after the loop, once the final width and height are known; an empty answer means the
    // size is allowed.
    const std::string tooLarge = TLLimits::sizeProblem(TLLimits::kPicture, width, height);
    if (!tooLarge.empty()) return usageError(command, "bad --size: " + tooLarge);
    if (input.empty()) return usageError(command, "no sound file given");
    if (output.empty()) return usageError(command, "no output given (-o OUT.png)");
    if (access(input.c_str(), R_OK) != 0) return inputFailure(command, "cannot read " + input);

    CommandInputs inputs;
    inputs.addFile(input, "the sound");
    // Staging comes before the sound is read, so a refused output costs no decoding.
    StagedOutput staged(output);
    std::string error;
    if (!staged.open(inputs, error)) return inputFailure(command, error);
    // No picture comes back when the sound cannot be drawn, and returning here skips the commit.
    const auto image = TLAudioWaveform::draw(input, width, height);
    if (!image) return inputFailure(command, "no readable sound in " + input);
    if (!TLAudioWaveform::writePng(*image, staged.path()))
        return inputFailure(command, "cannot write " + output);
    if (!staged.commit(error)) return inputFailure(command, error);
    std::fprintf(resultOut(), "%s\n", output.c_str());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
