// `tolvane frame FOLDER (--time S | --frame N) -o OUT.png [--size WxH]`: draws one frame of a
// template into a PNG file and describes it as JSON on stdout.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ArgumentParsing.h"
#include "Command.h"
#include "MissingMedia.h"
#include "ReplaceSummary.h"
#include "StagedOutput.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

namespace TolvaneHost {
namespace {

// Draws one frame of a template into a PNG and reports what was drawn. Arguments are collected as
// text and checked as numbers before the disk is touched; then the replacement files are read, the
// output is staged and the template is loaded. Size, replacement and decode settings are given to
// the loaded template before it is committed, and its rate and length are read after that. The
// frame goes to the staged path, which is committed once the PNG is complete, and the JSON follows
// last.
int runFrame(const std::vector<std::string>& args);

// Holds a pointer to runFrame, hence the declaration above. The name "frame" has to match the one
// runFrame passes to findCommand.
const CommandRegistrar registrar(Command{
    "frame", "draw one frame of a template into a PNG file",
    "usage: tolvane frame FOLDER (--time S | --frame N) -o OUT.png [--size WxH]\n"
    "                     [--replace FILE [--adapt] [--gen1-replace]] [--gen1-records FILE]\n"
    "                     [--no-cache | --cache-mb N] [--]\n"
    "\n"
    "Builds the template in FOLDER and draws one frame of it into OUT.png (RGBA, top row\n"
    "first).\n"
    "\n"
    "  --time S     the frame at exactly S seconds (0 <= S < the template's length)\n"
    "  --frame N    frame N, drawn at N / frame rate (0 <= N < the frame count)\n"
    "  -o OUT.png   the picture to write (replaced only by a complete file; never a file the\n"
    "               command reads, such as one of the template's)\n"
    "  --size WxH   draw at W pixels wide: the template scaled by W / its width (at most\n"
    "               twice its size); H must match the template's aspect within a pixel\n"
    "  --replace FILE  apply the replacement description (a JSON array) in FILE first; for a\n"
    "               dynamic template its elements are the user files that decide the length\n"
    "  --adapt      spread user videos over consecutive single-file segments (dynamic)\n"
    "  --gen1-replace  carry the replacement description out by the engine's first-generation\n"
    "               rules (a normal template: \"power_text\" only; a dynamic one: each\n"
    "               element's \"replaces\") in place of the current ones\n"
    "  --gen1-records FILE  apply the first-generation \"source_type\" records (a JSON array)\n"
    "               in FILE after the replacement; a text that is not a JSON array is refused\n"
    "  --no-cache   decode frames only when drawn (the default)\n"
    "  --cache-mb N decode video, GIF and image frames ahead of drawing within N MiB\n"
    "  --           end of options: a FOLDER that starts with '-' follows\n"
    "\n"
    "Prints JSON: output, size [w, h], rate, length (seconds), frame and time, missing (media\n"
    "left out) and notDrawn (kinds of item read but not drawn, such as a Bodymovin file's trim\n"
    "paths, and items a bound left out, by layer: \"layer 1: fill over 3 paths\"), with\n"
    "--replace the records applied and skipped, and with --gen1-replace and --gen1-records the\n"
    "records applied and passed over (gen1Replace, gen1Records). Exit codes:\n"
    "0 done; 1 a missing or damaged template, a description that does not parse, a records\n"
    "file that cannot be read or is not a JSON array,\n"
    "one of a kind that cannot be drawn yet, a time outside the template or an output that\n"
    "cannot be written (no PNG is left); 2 bad command line.\n",
    runFrame});

// Values stay text until runFrame converts them, and an empty string means that the option was not
// given. The flags carry no value and may be repeated without effect.
struct FrameArgs {
    std::string folder;
    std::string output;
    std::string time;
    std::string frame;
    std::string size;
    std::string replace;
    std::string cacheMb;
    std::string gen1Records;
    bool gen1Replace = false;
    bool noCache = false;
    bool adapt = false;
};

// Sorts the arguments into `parsed` and checks which options may go together. Whether a text is a
// valid number, size or file is left to runFrame, so a wrong combination is reported before a
// wrong value.
int parseArgs(const Command& command, const std::vector<std::string>& args, FrameArgs& parsed) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // From here on arguments are taken as FOLDER, whatever they start with; a second "--" is a
        // folder name as well.
        if (options && arg == kEndOfOptions) {
            options = false;
            continue;
        }
        // Set when the argument is an option with a value. The checks for a missing, repeated or
        // empty value are then written once for all of these options.
        std::string* value = nullptr;
        if (options && (arg == "-o" || arg == "--output")) value = &parsed.output;
        if (options && arg == "--time") value = &parsed.time;
        if (options && arg == "--frame") value = &parsed.frame;
        if (options && arg == "--size") value = &parsed.size;
        if (options && arg == "--replace") value = &parsed.replace;
        if (options && arg == "--cache-mb") value = &parsed.cacheMb;
        if (options && arg == "--gen1-records") value = &parsed.gen1Records;
        // Flags go straight to the next argument, so they never consume a value: in
        // "--gen1-replace --adapt" both are seen.
        if (options && arg == "--gen1-replace") {
            parsed.gen1Replace = true;
            continue;
        }
        if (options && arg == "--no-cache") {
            parsed.noCache = true;
            continue;
        }
        if (options && arg == "--adapt") {
            parsed.adapt = true;
            continue;
        }
        if (value != nullptr) {
            if (i + 1 >= args.size()) return usageError(command, arg + " needs a value");
            // Relies on an empty string meaning "not seen yet", which holds because an empty value
            // is refused below.
            if (!value->empty()) return usageError(command, arg + " may be given only once");
            *value = args[++i];
            if (value->empty()) return usageError(command, arg + " needs a value");
            continue;
        }
        // Reached when no known option matched. Values were already skipped with their options, so
        // "--time -1" does not arrive here as an unknown option "-1".
        if (options && !arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option '" + arg + "'");
        }
        if (!parsed.folder.empty()) return usageError(command, "only one FOLDER may be given");
        parsed.folder = arg;
    }
    if (parsed.folder.empty()) return usageError(command, "no FOLDER given");
    if (parsed.output.empty()) return usageError(command, "no output given (-o OUT.png)");
    // Equal emptiness means that both were given or neither was; one test refuses the two cases.
    if (parsed.time.empty() == parsed.frame.empty()) {
        return usageError(command, "give exactly one of --time S and --frame N");
    }
    // `--adapt` and `--gen1-replace` say how a replacement is carried out and mean nothing without
    // one. `--gen1-records` names its own file and may stand alone.
    if (parsed.adapt && parsed.replace.empty()) {
        return usageError(command, "--adapt needs --replace");
    }
    if (parsed.gen1Replace && parsed.replace.empty()) {
        return usageError(command, "--gen1-replace needs --replace");
    }
    if (parsed.noCache && !parsed.cacheMb.empty()) {
        return usageError(command, "--no-cache and --cache-mb exclude each other");
    }
    return kExitOk;
}

// Runs the command from the arguments to the JSON. Wrong usage is found before any file is opened,
// except for a `--size` that does not suit the template, which can be judged only once the
// template is loaded.
int runFrame(const std::vector<std::string>& args) {
    const Command& command = *findCommand("frame");
    FrameArgs parsed;
    const int code = parseArgs(command, args, parsed);
    if (code != kExitOk) return code;

    double seconds = 0;
    long long frame = 0;
    // An empty text is an option that was not given and is not parsed; `seconds` stays 0 until it
    // is worked out from the frame number further down.
    if (!parsed.time.empty() && !parseNumber(parsed.time, seconds)) {
        return usageError(command, "--time needs a number of seconds, not '" + parsed.time + "'");
    }
    if (!parsed.frame.empty() && !parseCount(parsed.frame, frame)) {
        return usageError(command, "--frame needs a frame number, not '" + parsed.frame + "'");
    }
    long long cacheMb = 0;
    // After this check cacheMb is 0 when the option is absent and at least 1 when it is given, so
    // "cacheMb > 0" below is enough to tell the two apart.
    if (!parsed.cacheMb.empty() &&
        (!parseCount(parsed.cacheMb, cacheMb) || cacheMb < 1 || cacheMb > kMaxCacheMb)) {
        return usageError(command, "bad --cache-mb " + parsed.cacheMb + " (1 to " +
                                       std::to_string(kMaxCacheMb) + ")");
    }
    int wantWidth = 0, wantHeight = 0;
    if (!parsed.size.empty() && !parseSize(parsed.size, wantWidth, wantHeight)) {
        return usageError(command, "--size needs WxH in pixels, not '" + parsed.size + "'");
    }

    const int notFolder = checkTemplateFolder(command, parsed.folder);
    if (notFolder != kExitOk) return notFolder;
    CommandInputs inputs;
    inputs.addFolder(parsed.folder, "the template");
    // Filled from the command line here and from the files below, then applied in one step once
    // the template is loaded.
    ReplaceOptions replace;
    replace.adapt = parsed.adapt;
    replace.firstGenerationReplace = parsed.gen1Replace;
    // Receives `inputs` as well, the set of files that staged.open checks OUT against, so it has
    // to run before the staging.
    const int read =
        readReplaceOptions(command, parsed.replace, parsed.gen1Records, replace, &inputs);
    if (read != kExitOk) return read;
    // The output is staged before the template is loaded: a device or pipe at OUT, or a file
    // the command reads by the names the template's folder and texts give, is refused before
    // the cost of the load, and OUT is replaced only by a complete PNG.
    StagedOutput staged(parsed.output);
    std::string stagingError;
    if (!staged.open(inputs, stagingError)) return inputFailure(command, stagingError);
    std::shared_ptr<TLTemplate> handle = TLTemplate::create(parsed.folder, TLTemplate::kTypeRender);
    if (!handle->isVaild()) {
        return unusableTemplate(command, parsed.folder, "no usable template in " + parsed.folder,
                                handle->problem());
    }
    // Needs the loaded template for its size and has to come before commit, because the scale is
    // part of what is built.
    if (!parsed.size.empty()) {
        const int width = handle->mainCompWidth();
        const int height = handle->mainCompHeight();
        double ratio = 1.0;
        // `ratio` receives the scale: for a 1280x720 template, 640x360 gives 640 / 1280 = 0.5. The
        // two refusals below are usage errors although the template has already been read.
        const SizeFit fit = fitSize(wantWidth, wantHeight, width, height, ratio);
        if (fit == SizeFit::TooLarge) {
            return usageError(command, "--size " + parsed.size + " is more than twice the " +
                                           std::to_string(width) + "x" + std::to_string(height) +
                                           " template");
        }
        if (fit == SizeFit::OffAspect) {
            return usageError(command, "--size " + parsed.size + " is off the template's " +
                                           std::to_string(width) + "x" + std::to_string(height) +
                                           " aspect");
        }
        // Reached with a fitting size only. Without `--size` the ratio is not set at all and the
        // template keeps its own size.
        handle->setResolutionRatioFree(static_cast<float>(ratio));
    }

    // Has to come before commit: for a dynamic template the replacement decides the length, which
    // is read further down.
    replace.applyTo(*handle);
    // Frames are decoded on demand unless a decode-cache budget is given.
    if (cacheMb > 0) {
        // Turns on decoding ahead and gives it a budget in bytes: a shift by 20 multiplies by
        // 1048576, so 64 MiB becomes 67108864.
        handle->setNeedSourcePrepare(true);
        handle->setPrepareCacheSize(cacheMb << 20);
    } else {
        handle->setNeedSourcePrepare(false);
    }

    // Created after the settings and before commit, so that a commit that fails can be explained
    // by drawer->error().
    std::shared_ptr<TLTemplateFrame> drawer = TLTemplateFrame::create(handle);
    if (!handle->commit()) {
        return inputFailure(command, "cannot draw " + parsed.folder + ": " + drawer->error());
    }
    // Built: every file the engine resolved for the template is known, and none may be OUT.
    inputs.addResolvedFiles(handle->resolvedFiles(), parsed.folder, "the template");
    // A second look at OUT, now with the files that became known through the build. The staged
    // path has not been committed, so OUT is still untouched when this refuses.
    const std::string built = inputs.refusal(parsed.output);
    if (!built.empty()) return inputFailure(command, built);
    // Missing media give a warning and do not stop the command: the frame is drawn without them
    // and they are listed again in the JSON.
    warnMissingMedia(command, handle->missingMedia());
    // Rate and length are read from the built template, since a replacement can change how long it
    // is.
    const double rate = handle->frameRate();
    const int64_t frames = handle->videoDuration();
    if (!parsed.frame.empty()) {
        // Frames count from 0, so a number equal to the count is already outside.
        if (frame >= frames) {
            return inputFailure(command, "frame " + parsed.frame + " is outside the template (" +
                                             std::to_string(frames) + " frames)");
        }
        // Frame 45 at 30 frames per second is drawn at 1.5 s.
        seconds = static_cast<double>(frame) / rate;
    } else {
        // Finds the frame that the given time falls in, for the report alone; drawing uses the
        // exact seconds. The small addition catches products that land just under a whole number:
        // 0.29 * 100 is 28.999999999999996 in doubles, and without it the answer would be 28
        // instead of 29.
        frame = static_cast<long long>(std::floor(seconds * rate + 1e-9));
    }
    // A time given with `--time` has not been compared with the length up to here; a refusal by
    // writePng is reported with the drawer's own reason.
    if (!drawer->writePng(seconds, staged.path())) {
        return inputFailure(command, "cannot write " + parsed.output + ": " + drawer->error());
    }
    // Replaces OUT with the finished picture. The JSON is written after this, so it never
    // describes a file that was not put in place.
    if (!staged.commit(stagingError)) return inputFailure(command, stagingError);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("output");
    json.String(parsed.output.c_str(), static_cast<rapidjson::SizeType>(parsed.output.size()));
    json.Key("size");
    json.StartArray();
    // The output size and not the size of the main composition, because `--size` may have scaled
    // the picture.
    json.Int(handle->getOutputWidth());
    json.Int(handle->getOutputHeight());
    json.EndArray();
    json.Key("rate");
    json.Double(rate);
    json.Key("length");
    json.Double(drawer->length());
    json.Key("frame");
    // With `--time` the two numbers need not match exactly: 0.05 s at 25 frames per second is
    // reported as frame 1 and time 0.05, though frame 1 starts at 0.04.
    json.Int64(frame);
    json.Key("time");
    json.Double(seconds);
    writeMissingMedia(json, handle->missingMedia());
    writeUndrawnItems(json, handle->undrawnItems());
    // Written only with `--replace`, so a reader can tell "no replacement asked for" from "no
    // record applied".
    if (!parsed.replace.empty()) writeReplaceRecords(json, handle->replaceRecords(), false);
    // Called in every case; the two flags tell it which of the first-generation options were
    // given.
    writeFirstGenerationCounts(json, *handle, parsed.gen1Replace, !parsed.gen1Records.empty());
    json.EndObject();
    std::fprintf(resultOut(), "%s\n", buffer.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
