// `tolvane compose IN -o OUT.mp4 ...`: trims, resizes, watermarks and adds music to a video or
// an animated GIF with the video compositor.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ArgumentParsing.h"
#include "Command.h"
#include "CommandInputs.h"
#include "InterruptGuard.h"
#include "ProgressBar.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLVideoCompositor.h"

namespace TolvaneHost {
namespace {

constexpr int kProgressBarWidth = 30;

// Declared ahead of its body because the registrar below stores it in the command's `run`.
int runCompose(const std::vector<std::string>& args);

// Constructing this object during static initialisation is what adds the command to the registry;
// nothing else refers to it.
const CommandRegistrar registrar(Command{
    "compose", "trim, watermark and add music to a video or GIF",
    "usage: tolvane compose IN -o OUT.mp4 [--range A:B] [--size WxH] [--watermark "
    "PNG[@START:END]]...\n"
    "                       [--music FILE[@AT[:VOLUME]]]... [--source-volume V] [--preset NAME]\n"
    "                       [--description TEXT]\n"
    "\n"
    "Writes the part A..B (seconds) of the video or animated GIF IN to OUT.mp4 as H.264 + AAC.\n"
    "\n"
    "  -o OUT              the file to write; it appears only when complete, so a failed or\n"
    "                      interrupted export leaves any older file there untouched (OUT may\n"
    "                      not be IN itself)\n"
    "  --range A:B         use the input from A to B seconds (default: all of it)\n"
    "  --size WxH          output size in pixels; the picture is stretched to it (default: the\n"
    "                      input's size as displayed, so rotated phone videos come out upright)\n"
    "  --watermark PNG@S:E lay the image over the whole frame from S to E seconds of the output\n"
    "                      (whole length without @); it fades in and out over one frame\n"
    "  --music FILE@AT:V   play FILE once from AT seconds of the output (default 0) at volume V\n"
    "                      (0 to 100, default 1), until the music or the output ends\n"
    "  --source-volume V   volume of the input's own sound, 0 to 100 (0 removes it; default 1)\n"
    "  --preset NAME       low, medium (default), highest or passthrough (copies the streams\n"
    "                      when nothing changes)\n"
    "  --description TEXT  the file's description metadata\n"
    "  --                  ends the options: an IN that starts with '-' follows it\n"
    "\n"
    "Progress is shown on stderr when it is a terminal, with the time taken and an estimate of\n"
    "the time left. Exit codes: 0 written, 1 bad input (also a watermark or music that cannot\n"
    "be decoded, a folder for OUT that does not exist, or frames larger than a video may have:\n"
    "8192 pixels a side, 4096x2304 in all) or failed export, 2 bad command line, 130 interrupted\n"
    "(Ctrl-C; 143 SIGTERM, 129 SIGHUP).\n",
    runCompose});

// The result goes to the compositor's finish as the preset. Names are matched exactly, and -1
// marks an unknown one, which the caller turns into a usage error.
int presetNumber(const std::string& name) {
    if (name == "low") return 0;
    if (name == "medium") return 1;
    if (name == "highest") return 2;
    if (name == "passthrough") return 3;
    return -1;
}

// One --watermark option. `start` and `end` are seconds of the output and mean something only when
// `ranged` is set; otherwise the image is added without a time range.
struct Watermark {
    std::string path;
    bool ranged = false;
    double start = 0, end = 0;
};

// A volume of the command line: 0 to the compositor's largest.
constexpr const char* kVolumeRange = "a volume is 0 to 100";
static_assert(TLVideoCompositor::kMaxVolume == 100.0f, "the help and kVolumeRange say 100");
// Both ends are allowed: 0 and 100 pass, 100.5 does not.
bool volumeInRange(double volume) { return volume >= 0 && volume <= TLVideoCompositor::kMaxVolume; }

// Empty when the folder OUT goes into exists; else why OUT cannot be written there. The export
// would otherwise find out only when it comes to write, after any GIF conversion.
std::string outputFolderProblem(const std::string& output) {
    // A bare "out.mp4" goes to the current folder and needs no check. For "/out.mp4" the slash is
    // at 0 and the text before it is empty, so the root is named explicitly.
    const size_t slash = output.rfind('/');
    if (slash == std::string::npos) return std::string();
    const std::string folder = slash == 0 ? std::string("/") : output.substr(0, slash);
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0)
        return "cannot write " + output + ": the folder " + folder + " does not exist";
    if (!S_ISDIR(status.st_mode))
        return "cannot write " + output + ": " + folder + " is not a folder";
    return std::string();
}

// One --music option, whose defaults stand for the parts left out: "song.mp3" starts at 0 seconds
// with volume 1, "song.mp3@2" starts at 2 seconds with volume 1.
struct Music {
    std::string path;
    double at = 0;
    double volume = 1;
};

// Works in stages, so that cheap mistakes are found before costly work: parse the arguments, check
// the files and the output folder, create the compositor, check the frame size, pass on the
// settings, then export while this thread polls for an interrupt and draws the progress. Problems
// with the command line return kExitUsage, those with files or the export kExitInputFailure, and
// an interrupt the guard's own code.
int runCompose(const std::vector<std::string>& args) {
    // The lookup cannot give null here, since this function is run through the registered command
    // of that name.
    const Command& command = *findCommand("compose");
    std::string input, output, description;
    bool haveRange = false, haveSize = false;
    double rangeA = 0, rangeB = 0, sourceVolume = 1;
    int width = 0, height = 0;
    bool haveSourceVolume = false;
    // 1 is "medium" in presetNumber, the default the help text promises.
    int preset = 1;
    std::vector<Watermark> watermarks;
    std::vector<Music> musics;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" even an argument that starts with '-' is the input, so every option has to
        // come before it.
        if (!options) {
            if (!input.empty()) return usageError(command, "only one input may be given");
            input = arg;
            continue;
        }
        if (arg == kEndOfOptions) {
            options = false;
            continue;
        }
        const bool takesValue = arg == "-o" || arg == "--range" || arg == "--size" ||
                                arg == "--watermark" || arg == "--music" || arg == "--preset" ||
                                arg == "--source-volume" || arg == "--description";
        // This one check lets each branch below use args[++i] without testing the bounds. After
        // that step args[i] is the value, which is how the error messages quote it.
        if (takesValue && i + 1 >= args.size()) return usageError(command, arg + " needs a value");
        if (arg == "-o") {
            output = args[++i];
        } else if (arg == "--range") {
            if (!parseSpan(args[++i], rangeA, rangeB))
                return usageError(command, "bad --range " + args[i]);
            haveRange = true;
        } else if (arg == "--size") {
            // parseSize takes sides from 1 upwards; the export asks for at least 2 each way.
            if (!parseSize(args[++i], width, height) || width < 2 || height < 2)
                return usageError(command, "bad --size " + args[i]);
            haveSize = true;
        } else if (arg == "--watermark") {
            const std::string& value = args[++i];
            Watermark w;
            const size_t at = value.rfind('@');
            w.path = value.substr(0, at);
            if (at != std::string::npos) {
                if (!parseSpan(value.substr(at + 1), w.start, w.end))
                    return usageError(command, "bad --watermark range in " + value);
                w.ranged = true;
            }
            // Catches a value such as "@1:3", whose range is fine but which names no image.
            if (w.path.empty()) return usageError(command, "bad --watermark " + value);
            watermarks.push_back(w);
        } else if (arg == "--music") {
            const std::string& value = args[++i];
            Music m;
            const size_t at = value.rfind('@');
            m.path = value.substr(0, at);
            if (at != std::string::npos) {
                const std::string placement = value.substr(at + 1);
                const size_t colon = placement.find(':');
                // For "song.mp3@2:0.5" the placement is "2:0.5", giving a start of 2 and a volume
                // of 0.5. Without a colon substr takes the whole placement as the start, and the
                // volume keeps its default.
                if (!parseNumber(placement.substr(0, colon), m.at) || m.at < 0)
                    return usageError(command, "bad --music " + value);
                if (colon != std::string::npos &&
                    (!parseNumber(placement.substr(colon + 1), m.volume) ||
                     !volumeInRange(m.volume)))
                    return usageError(command, "bad --music " + value + ": " + kVolumeRange);
            }
            if (m.path.empty()) return usageError(command, "bad --music " + value);
            musics.push_back(m);
        } else if (arg == "--source-volume") {
            // A value that is no finite number is out of the range as much as 101 is.
            if (!parseNumber(args[++i], sourceVolume) || !volumeInRange(sourceVolume))
                return usageError(command, "bad --source-volume " + args[i] + ": " + kVolumeRange);
            // Remembered separately, so that the compositor's own setting is left alone unless the
            // option was given.
            haveSourceVolume = true;
        } else if (arg == "--preset") {
            preset = presetNumber(args[++i]);
            if (preset < 0) return usageError(command, "unknown preset " + args[i]);
        } else if (arg == "--description") {
            description = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option " + arg);
        } else if (input.empty()) {
            input = arg;
        } else {
            return usageError(command, "only one input may be given");
        }
    }
    if (input.empty()) return usageError(command, "no input given");
    if (output.empty()) return usageError(command, "no output given (-o OUT.mp4)");
    if (haveSize) {
        // A size from the command line is judged here as a usage error. A size that comes from the
        // input is known only once the compositor exists, and is reported further down as an input
        // failure.
        const std::string tooLarge = TLLimits::sizeProblem(TLLimits::kVideo, width, height);
        if (!tooLarge.empty()) return usageError(command, "bad --size: " + tooLarge);
    }
    if (access(input.c_str(), R_OK) != 0) return inputFailure(command, "cannot read " + input);
    CommandInputs inputs;
    inputs.addFile(input, "the input");
    // Watermarks and music are registered along with the input, so the output is checked against
    // every file the command reads, not just the video.
    for (const Watermark& w : watermarks) inputs.addFile(w.path, "the watermark");
    for (const Music& m : musics) inputs.addFile(m.path, "the music");
    const std::string overwrite = inputs.refusal(output);
    if (!overwrite.empty()) return inputFailure(command, overwrite);
    const std::string folderProblem = outputFolderProblem(output);
    if (!folderProblem.empty()) return inputFailure(command, folderProblem);
    // What the command line names must be used: a watermark or music that cannot be decoded
    // fails the command rather than leaving it out of the video (the log line before says why).
    for (const Watermark& w : watermarks) {
        // Done before the compositor is created, so an unusable image or sound ends the command
        // without any export having begun.
        if (!TLVideoCompositor::isReadableImage(w.path))
            return inputFailure(command, "cannot read the watermark " + w.path);
    }
    for (const Music& m : musics) {
        if (!TLVideoCompositor::isReadableSound(m.path))
            return inputFailure(command, "cannot read the music " + m.path);
    }

    auto compositor = TLVideoCompositor::create(input, output);
    if (!compositor)
        return inputFailure(command, input + " is neither a video nor an animated GIF");
    // The frames written must fit a video before anything is decoded: a GIF is turned into a
    // video at its screen size first, and the output has the --size given or else the input's
    // displayed size.
    auto sizeProblem = [](const TLSize& size) {
        // TLSize holds its sides as doubles, while the limit is checked on whole pixels, hence the
        // rounding.
        return TLLimits::sizeProblem(TLLimits::kVideo, std::llround(size.width),
                                     std::llround(size.height));
    };
    std::string tooLarge = compositor->isGif() ? sizeProblem(compositor->gifSize()) : "";
    // With --size the output no longer has the input's displayed size, and the given size has
    // already passed the limit, so only the GIF check above still applies.
    if (tooLarge.empty() && !haveSize) tooLarge = sizeProblem(compositor->renderSize());
    if (!tooLarge.empty()) return inputFailure(command, input + ": " + tooLarge);
    if (haveRange) {
        const double length = compositor->timeRange().duration.toSeconds();
        // Only a start at or past the end is refused, as nothing would be left to export. For a 10
        // second input 10:12 is refused, while 8:12 is passed on.
        if (rangeA >= length) {
            return inputFailure(
                command, "--range starts after the input's end (" + std::to_string(length) + " s)");
        }
        // A time range is built from a start and a duration, not from two ends: --range 2:5
        // becomes start 2, duration 3. The ranged watermarks below are converted the same way.
        compositor->setOutputRange(TLTimeRange::seconds(rangeA, rangeB - rangeA));
    }
    if (haveSize)
        compositor->setOutputSize(TLSize{static_cast<double>(width), static_cast<double>(height)});
    if (haveSourceVolume) compositor->setSourceVolume(float(sourceVolume));
    if (!description.empty()) compositor->setOutputMetaString(description);
    for (const Watermark& w : watermarks) {
        if (w.ranged) {
            compositor->addWatermark(w.path, TLTimeRange::seconds(w.start, w.end - w.start));
        } else {
            compositor->addWatermark(w.path);
        }
    }
    for (const Music& m : musics) {
        // The command line offers a start but no length or cut of the music, so both durations are
        // passed as zero.
        compositor->addMusic(m.path, TLTimeRange::seconds(m.at, 0), TLTimeRange::seconds(0, 0),
                             float(m.volume), false);
    }

    ProgressBar bar("compose ", kProgressBarWidth);
    const bool terminal = bar.enabled();
    // Atomic because the progress handler may be called on another thread while the loop below
    // reads the value.
    std::atomic<double> progress{0};
    // The handler refers to a local variable, so the export has to be over before this function
    // returns; waitUntilFinished below sees to that.
    if (terminal) compositor->setProgressHandler([&progress](double f) { progress = f; });

    // A frame being decoded or encoded is finished before a cancel is seen; one that takes long
    // does not hold the command past the grace time.
    const std::string interrupted = "tolvane compose: interrupted; " + output + " was not written";
    // Created before the export starts, so that an interrupt arriving right after finish is called
    // is already noticed.
    InterruptGuard interrupt;
    interrupt.setForcedEnd(interrupted, InterruptGuard::folderOf(output));

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false, written = false;
    // The callback reports the outcome through `written` and `done`. Both are set under the mutex,
    // so the loop below cannot see `done` with an outdated `written`.
    compositor->finish(preset, [&](bool ok) {
        std::lock_guard<std::mutex> lock(mutex);
        written = ok;
        done = true;
        finished.notify_all();
    });
    bool cancelled = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            // The timeout wakes the loop at least about ten times a second, to look for an
            // interrupt and redraw the bar even while the export reports nothing. `done` is tested
            // again after each wake, so a spurious one does no harm.
            finished.wait_for(lock, std::chrono::milliseconds(100));
            if (interrupt.interrupted() && !cancelled) {
                // Asked for once only. The loop then keeps waiting, because a cancelled export
                // still has to report its end through the callback.
                compositor->cancel();
                cancelled = true;
            }
            if (!done) bar.show(progress);
        }
    }
    // `done` is set inside the callback, which may still be returning when the loop ends. Waiting
    // here keeps the mutex, the condition variable and the flags alive until the compositor is
    // through with them.
    compositor->waitUntilFinished();
    interrupt.restore();
    // The last progress value drawn may fall short of 1, so the full bar is drawn explicitly, and
    // only for an export that succeeded.
    if (written) bar.show(1.0);
    bar.end();
    // Tested before `written`, so that a cancelled export ends with the code of its signal, such
    // as 130 for Ctrl-C, instead of being reported as a failed export with code 1.
    if (cancelled) {
        std::fprintf(stderr, "%s\n", interrupted.c_str());
        return interrupt.exitCode();
    }
    if (!written) {
        // The compositor's reason is added only when it has one, which avoids a line ending in a
        // bare colon.
        const std::string why = compositor->error();
        return inputFailure(
            command, "the export of " + output + " failed" + (why.empty() ? "" : ": " + why));
    }
    // Goes to the results stream, so a program reading the command's output gets this line without
    // the engine's log records.
    std::fprintf(resultOut(), "%s -> %s\n", input.c_str(), output.c_str());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
