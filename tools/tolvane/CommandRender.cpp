// `tolvane render FOLDER -o OUT.mp4 ...`: exports a template to an MP4 file with its sound.
#include <unistd.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArgumentParsing.h"
#include "Command.h"
#include "CommandInputs.h"
#include "InterruptGuard.h"
#include "MissingMedia.h"
#include "ProgressBar.h"
#include "ProgressLines.h"
#include "RasterizerThreads.h"
#include "ReplaceSummary.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRender.h"

namespace TolvaneHost {
namespace {

// Carries one export from command line to JSON summary. runRender checks the options and the
// output's name, loads and adjusts the template, creates the exporter and builds the template,
// then loops on the main queue until the exporter reports an end. Those reports reach Listener
// only while the queue is drained, and the loop reads its fields to show progress and to learn the
// outcome. Scale, cache and replacements must be settled before the build, and the output is
// compared with the input files both before loading and after building.
constexpr int kProgressBarWidth = 30;

// Declared ahead of its body because the registrar below stores its address.
int runRender(const std::vector<std::string>& args);

// Constructed during static initialization. runRender looks its entry up again as "render", so the
// name must be the same in both places, and the limits in the help have to follow the checks in
// the parser.
const CommandRegistrar registrar(Command{
    "render", "export a template to an MP4 video with its sound",
    "usage: tolvane render FOLDER -o OUT.mp4 [--replace FILE.json [--adapt] [--gen1-replace]]\n"
    "                     [--gen1-records FILE] [--range A:B] [--bitrate N] [--size WxH]\n"
    "\n"
    "Draws every frame of the template in FOLDER and writes OUT.mp4: H.264 (yuv420p) at the\n"
    "template's frame rate and AAC 44100 Hz stereo with the template's sound (the folder's\n"
    "music.mp3/.aac/.wav as loop music, and the sound of the template's videos).\n"
    "\n"
    "  -o OUT.mp4        the file to write: OUT.mp4 or OUT.m4v (MP4) or OUT.mov (QuickTime);\n"
    "                    it appears only when complete, so a failed or interrupted export\n"
    "                    leaves any older file there untouched (never a file the command\n"
    "                    reads, such as one of the template's)\n"
    "  --replace FILE    apply the replacement description (a JSON array) in FILE first; the\n"
    "                    summary lists the records applied and skipped; for a dynamic\n"
    "                    template its elements are the user files that decide the length\n"
    "  --adapt           spread user videos over consecutive single-file segments (dynamic)\n"
    "  --gen1-replace    carry the replacement description out by the engine's first-generation\n"
    "                    rules in place of the current ones\n"
    "  --gen1-records FILE  apply the first-generation \"source_type\" records (a JSON array)\n"
    "                    in FILE after the replacement (a text that is not a JSON array is\n"
    "                    refused)\n"
    "  --range A:B       export from A to B seconds of the template (the file starts at 0 with\n"
    "                    the frame at A, and its sound starts at A)\n"
    "  --bitrate N       average video bit rate in bit/s (default: 0.25 bits per pixel)\n"
    "  --size WxH        draw at W pixels wide: the template scaled by W / its width (at most\n"
    "                    twice); H must match its aspect within a pixel. The video's size is\n"
    "                    rounded down to even numbers\n"
    "  --no-cache        decode video, GIF and image frames only when they are drawn\n"
    "  --cache-mb N      memory for frames decoded ahead of drawing, in MiB (default 300)\n"
    "\n"
    "Progress goes to stderr: on a terminal a bar with the time taken and an estimate of the\n"
    "time left, else a line each time the percentage changes. A JSON summary goes to stdout\n"
    "(output, size [w, h], rate, frames, duration, bitRate, seconds, framesPerSecond, missing\n"
    "media, notDrawn kinds of item such as a Bodymovin file's trim paths and items a bound left\n"
    "out, by layer; gen1Replace and gen1Records count the first-generation records applied and\n"
    "passed over).\n"
    "Exit codes: 0 written, 1 bad template or failed export, 2 bad command line (an output of\n"
    "another kind too), 130 interrupted (Ctrl-C; 143 SIGTERM, 129 SIGHUP), which writes\n"
    "nothing.\n",
    runRender});

// Collects what the exporter reports; every call arrives on the main queue this command drains.
class Listener : public TLTemplateRenderDelegate {
public:
    // Nothing to record: runRender prints its own announcement before it starts the exporter.
    void templateRenderStarted() override {}
    // Only stores the value; the waiting loop shows it after each drain, so several reports within
    // one drain lead to one update on the terminal.
    void templateRenderProgress(float progress) override { mProgress = progress; }
    // The path is the exporter's own report and is what the summary prints as "output".
    void templateRenderFinished(const std::string& path) override {
        mPath = path;
        mOutcome = Outcome::Finished;
    }
    // Keeps a copy of the text, as the error is only passed by reference for the length of the
    // call.
    void templateRenderFailed(const ZEError& error) override {
        mError = error.message();
        mOutcome = Outcome::Failed;
    }
    void templateRenderCancelled() override { mOutcome = Outcome::Cancelled; }

    // Running is the starting value and the only one that keeps the loop waiting. If it is still
    // there after the last drain, the export ended without any report.
    enum class Outcome { Running, Finished, Failed, Cancelled };
    Outcome mOutcome = Outcome::Running;
    // Stays 0 until the first report, and 0 keeps the line output silent.
    float mProgress = 0;
    std::string mPath;
    std::string mError;
};

// The containers the exporter writes, by the output's extension (letter case aside).
bool isMovieName(const std::string& path) {
    // A slash after the last dot means the dot belongs to a folder: "out.d/film" has no extension
    // and is refused. "Film.MP4" passes, and "clip." fails with an empty extension.
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values other than EOF, and a plain char can be negative
    // for bytes above 127, hence the inner cast.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "mp4" || extension == "m4v" || extension == "mov";
}

// Returns through usageError for a wrong command line, including a --size that does not fit the
// loaded template, and through inputFailure for input or an export that fails. The summary is
// printed only after the exporter has reported a finished file.
int runRender(const std::vector<std::string>& args) {
    const Command& command = *findCommand("render");
    std::string folder, output, replace, gen1Records;
    bool gen1Replace = false;
    bool haveRange = false, haveSize = false, haveBitRate = false;
    double rangeA = 0, rangeB = 0, bitRate = 0;
    int width = 0, height = 0;
    bool filesOnly = false;
    bool noCache = false;
    bool adapt = false;
    // Zero stands for "not given", which works because the option itself accepts nothing below 1.
    long long cacheMb = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!filesOnly) {
            // Each option below that reads args[++i] must be listed here, since this test
            // guarantees that the next word exists.
            const bool takesValue = arg == "-o" || arg == "--output" || arg == "--replace" ||
                                    arg == "--range" || arg == "--bitrate" || arg == "--size" ||
                                    arg == "--cache-mb" || arg == "--gen1-records";
            if (takesValue && i + 1 >= args.size())
                return usageError(command, arg + " needs a value");
            if (arg == kEndOfOptions) {
                filesOnly = true;
                continue;
            }
            if (arg == "-o" || arg == "--output") {
                // Both spellings count as the same option, so `-o a.mp4 --output b.mp4` is
                // refused.
                if (!output.empty()) return usageError(command, "only one output may be given");
                output = args[++i];
                continue;
            }
            if (arg == "--replace") {
                replace = args[++i];
                continue;
            }
            if (arg == "--adapt") {
                adapt = true;
                continue;
            }
            if (arg == "--gen1-replace") {
                gen1Replace = true;
                continue;
            }
            if (arg == "--gen1-records") {
                gen1Records = args[++i];
                // Refused because an empty name means "no records file" in the rest of the
                // function.
                if (gen1Records.empty()) return usageError(command, "--gen1-records needs a value");
                continue;
            }
            if (arg == "--range") {
                if (!parseSpan(args[++i], rangeA, rangeB))
                    return usageError(command, "bad --range " + args[i] + " (A:B, 0 <= A < B)");
                haveRange = true;
                continue;
            }
            if (arg == "--bitrate") {
                // Only whole numbers pass: 128000.5 differs from its floor and is refused. The
                // upper bound of 2e9 lies below the largest 32-bit int, 2147483647, so the later
                // cast to int is exact.
                if (!parseNumber(args[++i], bitRate) || bitRate < 1 || bitRate > 2e9 ||
                    bitRate != std::floor(bitRate))
                    return usageError(command, "bad --bitrate " + args[i]);
                haveBitRate = true;
                continue;
            }
            if (arg == "--no-cache") {
                noCache = true;
                continue;
            }
            if (arg == "--cache-mb") {
                // On failure the index already points at the value, so the message quotes what was
                // typed.
                if (!parseCount(args[++i], cacheMb) || cacheMb < 1 || cacheMb > kMaxCacheMb)
                    return usageError(command, "bad --cache-mb " + args[i] + " (1 to " +
                                                   std::to_string(kMaxCacheMb) + ")");
                continue;
            }
            if (arg == "--size") {
                // The lower bound of 2 goes with the rounding to even numbers further down, which
                // would turn a side of 1 into 0.
                if (!parseSize(args[++i], width, height) || width < 2 || height < 2)
                    return usageError(command, "bad --size " + args[i] + " (WxH, 2 to 16384)");
                haveSize = true;
                continue;
            }
            if (!arg.empty() && arg[0] == '-') return usageError(command, "unknown option " + arg);
        }
        if (!folder.empty()) return usageError(command, "only one template folder may be given");
        folder = arg;
    }
    if (noCache && cacheMb > 0)
        return usageError(command, "--no-cache and --cache-mb exclude each other");
    // This option and the next change how a replacement is applied, so without one they would do
    // nothing.
    if (adapt && replace.empty()) return usageError(command, "--adapt needs --replace");
    if (gen1Replace && replace.empty())
        return usageError(command, "--gen1-replace needs --replace");
    if (folder.empty()) return usageError(command, "no template folder given");
    // An output given as an empty word ends here as well.
    if (output.empty()) return usageError(command, "no output given (-o OUT.mp4)");
    if (!isMovieName(output))
        return usageError(command, "the output must end in .mp4, .m4v or .mov: " + output);
    // Folder and output name are checked before the template is loaded, so a mistyped path is
    // answered quickly.
    const int notFolder = checkTemplateFolder(command, folder);
    if (notFolder != kExitOk) return notFolder;
    if (access(folder.c_str(), R_OK) != 0) return inputFailure(command, "cannot read " + folder);
    // Collects what the export reads. The folder goes in first, readReplaceOptions is handed the
    // same object, and the files the engine resolved are added after the build; the output is
    // compared with the collection twice.
    CommandInputs inputs;
    inputs.addFolder(folder, "the template");
    ReplaceOptions replacement;
    // Both switches are set before the texts are read, as the reader is handed the same object
    // that is later applied to the template.
    replacement.adapt = adapt;
    replacement.firstGenerationReplace = gen1Replace;
    const int read = readReplaceOptions(command, replace, gen1Records, replacement, &inputs);
    if (read != kExitOk) return read;
    // The exporter stages its file too; a file the export reads by the names the template's
    // folder and texts give is refused before the cost of loading the template.
    const std::string overwrite = inputs.refusal(output);
    if (!overwrite.empty()) return inputFailure(command, overwrite);

    // Every report of the exporter arrives on the main queue, which this loop serves.
    auto& mainQueue = Tolvane::Core::MainQueue::shared();
    // Done before the template and the exporter exist, since the loop below is what serves the
    // queue.
    mainQueue.setDrainedByHost(true);

    auto tlTemplate = TLTemplate::create(folder, TLTemplate::kTypeRender);
    // The problem text can be asked for only when an object was returned; a null result gives an
    // empty reason.
    if (!tlTemplate || !tlTemplate->isVaild()) {
        return unusableTemplate(command, folder, folder + " holds no template that can be rendered",
                                tlTemplate ? tlTemplate->problem() : std::string());
    }
    tlTemplate->setIsKeepAssetVoice(true);  // the sound of the template's videos is heard
    replacement.applyTo(*tlTemplate);
    // Frames are decoded ahead of drawing unless the caller asks otherwise.
    tlTemplate->setNeedSourcePrepare(!noCache);
    // MiB to bytes: 300 << 20 is 314572800. The value is a long long, so 4096 MiB, which is
    // 4294967296 bytes, does not overflow a 32-bit number.
    if (cacheMb > 0) tlTemplate->setPrepareCacheSize(cacheMb << 20);
    if (haveSize) {
        // As `tolvane frame --size`: the template drawn scaled by W / its width.
        const int templateWidth = tlTemplate->mainCompWidth();
        const int templateHeight = tlTemplate->mainCompHeight();
        double ratio = 1.0;
        // Fills in ratio as well as returning the verdict. For a template of 720x1280, --size
        // 360x640 gives 0.5, a width of 1500 is more than twice 720 and thus too large, and
        // 360x700 is off the aspect.
        const SizeFit fit = fitSize(width, height, templateWidth, templateHeight, ratio);
        if (fit == SizeFit::TooLarge)
            return usageError(command, "--size is more than twice the template's size");
        if (fit == SizeFit::OffAspect)
            return usageError(command, "--size is off the template's aspect (" +
                                           std::to_string(templateWidth) + "x" +
                                           std::to_string(templateHeight) + ")");
        // Must come before the output size is read below: the choice of rasterizer threads and the
        // check against the limits both depend on the scaled size.
        tlTemplate->setResolutionRatioFree(static_cast<float>(ratio));
    }
    // Mesa's software rasterizer gets half the cores for large frames: llvmpipe rasterizes a
    // batch while the render thread waits, so drawing bounds the export and gains from more
    // threads, while the encoder beside it keeps the other half. Small frames and machines of
    // fewer than four cores are rasterized on the render thread. Chosen before any GL use.
    RasterizerThreads::choose(tlTemplate->getOutputWidth(), tlTemplate->getOutputHeight());
    // The video's frames and length must fit the table of limits before anything is drawn (a
    // dynamic template has its length only once it is laid out: then just its rate here).
    std::string tooMuch = TLLimits::sizeProblem(TLLimits::kVideo, tlTemplate->getOutputWidth() & ~1,
                                                tlTemplate->getOutputHeight() & ~1);
    // The length is looked at only when the size passed, so the first reason is the one reported.
    // A length of 0 counts as one frame, which leaves the rate to be checked.
    if (tooMuch.empty())
        tooMuch = TLLimits::lengthProblem(tlTemplate->frameRate(),
                                          std::max<int64_t>(1, tlTemplate->realDuration()));
    if (!tooMuch.empty()) return inputFailure(command, folder + " cannot be exported: " + tooMuch);
    // Created before the template is built, because a failed build leaves its reason with this
    // object.
    auto render =
        TLTemplateRender::create(tlTemplate, TLTemplateRender::templateMusicPath(*tlTemplate));
    if (!render) return inputFailure(command, folder + " cannot be exported");
    // The second argument is a length and not an end: --range 2:5 passes start 2 and length 3.
    if (haveRange && !render->setRenderTimeRangeStartTime(static_cast<float>(rangeA),
                                                          static_cast<float>(rangeB - rangeA))) {
        // The length shown is frames over rate, so 90 frames at 30 fps read as 3 seconds; the rate
        // is held at 1 or more to keep the division defined.
        return inputFailure(command,
                            "--range lies outside the template (" +
                                std::to_string(static_cast<double>(tlTemplate->realDuration()) /
                                               std::max(1.0f, tlTemplate->frameRate())) +
                                " s long)");
    }
    // Without the option the exporter keeps its own rate, which is read back later for the
    // summary.
    if (haveBitRate) render->setBitRate(static_cast<int>(bitRate));
    render->setOutputPath(output);
    auto listener = std::make_shared<Listener>();
    // Attached before the build and the start, so that no report is missed.
    render->setDelegate(listener);
    // The build is started on the template, but its reason for failing is asked of the exporter.
    if (!tlTemplate->commit()) {
        const std::string& why = render->error();
        return inputFailure(command, "cannot build " + folder + (why.empty() ? "" : ": " + why));
    }
    // Built: every file the engine resolved for the template is known, and none may be OUT.
    inputs.addResolvedFiles(tlTemplate->resolvedFiles(), folder, "the template");
    const std::string built = inputs.refusal(output);
    if (!built.empty()) return inputFailure(command, built);
    // Missing files do not stop the export: they are named here as a warning and once more in the
    // summary.
    warnMissingMedia(command, tlTemplate->missingMedia());

    const int64_t firstFrame = render->startIndex();
    // An end index of 0 means no end was set, so the template's length is used. This is read after
    // the build because a dynamic template has its length only then. For --range 2:5 at 30 fps,
    // frames 60 to 150 make 90 frames.
    const int64_t endFrame =
        render->endIndex() > 0 ? render->endIndex() : tlTemplate->realDuration();
    const int64_t frames = endFrame - firstFrame;
    // The announcement comes once Ctrl-C is caught. A frame being drawn is finished before a
    // cancel is seen; one that takes long does not hold the command past the grace time.
    const std::string interrupted = "tolvane render: interrupted; " + output + " was not written";
    InterruptGuard interrupt;
    interrupt.setForcedEnd(interrupted, InterruptGuard::folderOf(output));
    std::fprintf(stderr, "rendering %s -> %s (%dx%d, %g fps, %lld frames)\n", folder.c_str(),
                 output.c_str(), render->videoWidth(), render->videoHeight(),
                 tlTemplate->frameRate(), static_cast<long long>(frames));

    // Both displays are made, but only one is used: the bar where it is enabled, otherwise the
    // lines.
    ProgressBar bar("render ", kProgressBarWidth);
    ProgressLines lines("render", frames);
    // Taken before the start, so the reported seconds include the exporter's own setup and its
    // finishing of the file.
    const auto began = std::chrono::steady_clock::now();
    if (!render->start()) return inputFailure(command, "cannot start the export of " + folder);
    // A run that ended without a report (its failure could not be posted for want of memory)
    // ends the wait too.
    while (listener->mOutcome == Listener::Outcome::Running && render->isRender()) {
        // Listener's fields change inside this call, so the outcome tested by the loop and the
        // progress shown below are both up to date after it.
        mainQueue.drain(std::chrono::milliseconds(100));
        // Cancelling does not leave the loop; it goes on until the exporter reports how it ended.
        // An export that was already complete when the signal came may therefore still report
        // Finished, and then counts as written.
        if (interrupt.interrupted()) render->cancel();
        if (bar.enabled()) {
            bar.show(listener->mProgress);
        } else if (listener->mProgress > 0) {
            lines.show(listener->mProgress);
        }
    }
    // The loop can end because the run is over while its last report is still queued. Waiting and
    // then draining once more delivers it; without that a finished export would still look like
    // Running and be reported as failed.
    render->waitUntilDone();
    mainQueue.drain();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The guard gives up its handling of signals now that there is nothing left to cancel. The
    // object itself stays, as its exit code is asked for below.
    interrupt.restore();
    // The last drain may have brought a newer progress value, so the lines are brought up to date
    // once more after the loop.
    if (bar.enabled()) {
        bar.end();
    } else if (listener->mProgress > 0) {
        lines.show(listener->mProgress);
    }
    // Copied out because the exporter is released just below, while the summary still needs these
    // values.
    const int bitRateUsed = render->bitRate();
    const int outWidth = render->videoWidth(), outHeight = render->videoHeight();
    const double fps = tlTemplate->frameRate();
    // Releases the exporter before the outcome is reported. The listener and the template are held
    // separately and stay usable.
    render.reset();

    // Decided by the exporter's report and not by the signal, so this message appears only when
    // the export was really cancelled.
    if (listener->mOutcome == Listener::Outcome::Cancelled) {
        std::fprintf(stderr, "%s\n", interrupted.c_str());
        return interrupt.exitCode();
    }
    if (listener->mOutcome == Listener::Outcome::Running)
        return inputFailure(command, "the export failed: out of memory (its reason was lost)");
    // Cancelled and Running were dealt with above, so what is left here is Failed, with its reason
    // in mError.
    if (listener->mOutcome != Listener::Outcome::Finished)
        return inputFailure(command, "the export failed: " + listener->mError);

    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> json(text);
    json.StartObject();
    json.Key("output");
    json.String(listener->mPath.c_str());
    json.Key("size");
    json.StartArray();
    // The size of the video, which can be a pixel smaller than the drawing, as odd sides are
    // rounded down to even ones.
    json.Int(outWidth);
    json.Int(outHeight);
    json.EndArray();
    json.Key("rate");
    json.Double(fps);
    json.Key("frames");
    json.Int64(frames);
    json.Key("duration");
    // Length of the exported part: 90 frames at 30 fps give 3.0, and a rate of 0 gives 0 instead
    // of a division by zero.
    json.Double(fps > 0 ? static_cast<double>(frames) / fps : 0.0);
    json.Key("bitRate");
    json.Int(bitRateUsed);
    json.Key("seconds");
    json.Double(std::round(seconds * 1000) / 1000);
    json.Key("framesPerSecond");
    // Speed of the export, not the video's rate, to one decimal: 90 frames in 12.346 s are 7.2898
    // and print as 7.3.
    json.Double(seconds > 0 ? std::round(frames / seconds * 10) / 10 : 0.0);
    writeMissingMedia(json, tlTemplate->missingMedia());
    writeUndrawnItems(json, tlTemplate->undrawnItems());
    // Records are written only when a replacement was asked for, so the summary of a plain export
    // has no empty list of them.
    if (!replace.empty()) writeReplaceRecords(json, tlTemplate->replaceRecords(), false);
    // The two flags tell the writer which first-generation inputs were given on the command line.
    writeFirstGenerationCounts(json, *tlTemplate, gen1Replace, !gen1Records.empty());
    json.EndObject();
    std::fprintf(resultOut(), "%s\n", text.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
