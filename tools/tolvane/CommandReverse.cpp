// `tolvane reverse IN -o OUT`: writes a video that plays IN backwards.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "CommandInputs.h"
#include "InterruptGuard.h"
#include "ProgressBar.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLReverseVideo.h"

namespace TolvaneHost {
namespace {

// Turns a clip into one that plays backwards by running an asynchronous TLReverseVideo export and
// waiting for it. The export's callbacks set a flag and move the progress bar, while the run
// function drains the main queue until the flag is set. An interrupt becomes a cancel request on
// the way, and the final status then decides the message and the exit code.
constexpr int kProgressBarWidth = 40;

int runReverse(const std::vector<std::string>& args);

const CommandRegistrar registrar(Command{
    "reverse", "write a video that plays a clip backwards",
    "usage: tolvane reverse IN -o OUT\n"
    "\n"
    "Writes OUT (H.264 with AAC sound, MPEG-4) at 60 frames per second, frame k (at k/60 s)\n"
    "showing IN's picture at the mirrored time, with the sound of IN reversed block by block.\n"
    "A rotated clip is written upright.\n"
    "\n"
    "  -o OUT   the video to write; it appears only when complete, so a failed or interrupted\n"
    "           run leaves any older file there untouched (OUT may not be IN itself, nor a\n"
    "           device or a pipe)\n"
    "\n"
    "Progress goes to stderr on a terminal, with the time taken and an estimate of the time\n"
    "left; the result line goes to stdout. Exit codes: 0 done, 1 the input could not be\n"
    "reversed (also frames larger than a video may have: 8192 pixels a side, 4096x2304 in\n"
    "all), 2 bad command line, 130 interrupted (Ctrl-C; 143 SIGTERM, 129 SIGHUP), which\n"
    "writes nothing at OUT.\n",
    runReverse});

int runReverse(const std::vector<std::string>& args) {
    // The name must match the one registered above, because the result is dereferenced directly.
    const Command& command = *findCommand("reverse");
    std::string input, output;
    const int parsed = parseFileAndOutput(command, args, input, output);
    if (parsed != kExitOk) return parsed;
    if (access(input.c_str(), R_OK) != 0) return inputFailure(command, "cannot read " + input);
    CommandInputs inputs;
    inputs.addFile(input, "the input");
    const std::string overwrite = inputs.refusal(output);
    if (!overwrite.empty()) return inputFailure(command, overwrite);

    // Progress and completion arrive on the main queue, which this loop serves.
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    mainQueue.setDrainedByHost(true);
    auto tool = TLReverseVideo::create(input, output);
    if (!tool) return inputFailure(command, "cannot reverse " + input);

    const std::string interrupted = "tolvane reverse: interrupted; " + output + " was not written";
    InterruptGuard interrupt;
    // Takes the same sentence that the cancelled branch below prints, so both endings read alike.
    interrupt.setForcedEnd(interrupted, InterruptGuard::folderOf(output));
    std::fprintf(stderr, "reversing %s -> %s\n", input.c_str(), output.c_str());

    ProgressBar bar("", kProgressBarWidth);
    bool done = false;
    bool cancelRequested = false;
    // Both callbacks hold references to locals of this function, so it must not return before the
    // export reports completion.
    tool->exportAsynchronously([&done] { done = true; }, [&bar](float p) { bar.show(p); });
    while (!done) {
        mainQueue.drain(std::chrono::milliseconds(100));
        // Cancelling does not leave the loop: the request is made once, and the loop still waits
        // for done, so the status read below is the final one.
        if (interrupt.interrupted() && !cancelRequested) {
            cancelRequested = true;
            tool->cancelExport();
        }
    }
    bar.end();
    // Status and error are fetched before the reset, which leaves the tool pointer empty.
    const int status = tool->status();
    const auto error = tool->error();
    tool.reset();
    interrupt.restore();

    // The status decides, not the interrupt flag: if Ctrl-C comes too late and the export still
    // completes, the run is reported as done with exit code 0.
    if (status == TLReverseVideo::kStatusCancelled) {
        std::fprintf(stderr, "%s\n", interrupted.c_str());
        return interrupt.exitCode();
    }
    if (status != TLReverseVideo::kStatusCompleted) {
        const std::string reason = error ? error->message() : std::string("unknown failure");
        // The tool's word for an input FFmpeg found no length in, whatever it was: a text file,
        // an image, a damaged or empty file under a video's name.
        if (reason == TLReverseVideo::kOutputNotSetMessage)
            return inputFailure(command, "cannot reverse " + input + ": it is not a video");
        return inputFailure(command, "cannot reverse " + input + ": " + reason);
    }
    std::fprintf(resultOut(), "%s -> %s (reversed)\n", input.c_str(), output.c_str());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
