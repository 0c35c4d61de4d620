// `tolvane edit FOLDER --set PATH=VALUE ... [--keyframe PATH@T=VALUE ...] --frame N -o OUT.png`:
// changes streams of a template by stream path and draws one frame of the result.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ArgumentParsing.h"
#include "Command.h"
#include "StagedOutput.h"
#include "tolvane/TLCatchEditable.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

namespace TolvaneHost {
namespace {

// Carries out one `edit` run: the arguments become an EditArgs, the template is loaded and built,
// the edits go into the built template one after another, and a single frame is drawn and
// described as JSON. Edits stay as text until they are applied, because how a value is read
// depends on the type of the stream it goes to. The output is staged before the template is loaded
// and committed after the frame is written, so a failure in between never reaches the commit. The
// order of the edits matters: a later `--set` on a path clears the keyframes that earlier edits
// added there.
int runEdit(const std::vector<std::string>& args);

// Constructed during static initialisation, which is why runEdit is declared above it. The name
// given here has to stay the same as the one runEdit passes to findCommand, whose result it
// dereferences without a check.
const CommandRegistrar registrar(Command{
    "edit", "change streams of a template by stream path and draw one frame",
    "usage: tolvane edit FOLDER [--set PATH=VALUE ...] [--keyframe PATH@T=VALUE ...]\n"
    "                    --frame N -o OUT.png [--]\n"
    "\n"
    "Builds the template in FOLDER, applies the edits in the order given and draws frame N\n"
    "into OUT.png (RGBA, top row first).\n"
    "\n"
    "  --set PATH=VALUE       give the stream at PATH the value at every time: its keyframes\n"
    "                         are removed and VALUE becomes its default\n"
    "  --keyframe PATH@T=VALUE  add a linear keyframe of VALUE at T seconds of the layer's\n"
    "                         time (a keyframe at that time is replaced)\n"
    "  --frame N              the frame to draw (0 <= N < the frame count)\n"
    "  -o OUT.png             the picture to write (never a file of the template's)\n"
    "  --                     end of options: a FOLDER that starts with '-' follows\n"
    "\n"
    "PATH is a stream path such as 'main:2$$0:ADBE Transform Group$$0:ADBE Opacity' (quote it\n"
    "for the shell). VALUE is a number ('50') or numbers separated by commas for vectors and\n"
    "colours ('4,6,0', '[1,0,0,1]'); for a text stream, the text itself.\n"
    "\n"
    "Prints JSON: output, frame, time and the edits applied. Exit codes: 0 done; 1 a missing\n"
    "or damaged template, a PATH that names no keyframe stream, a VALUE that does not fit the\n"
    "stream's type, a frame outside the template or an output that cannot be written (no PNG\n"
    "is left); 2 bad command line.\n",
    runEdit});

// One `--set` or `--keyframe` as split by parseEdit. The path no longer holds the "@T" part, the
// value is still the raw text, and `seconds` has a meaning only when `keyframe` is true.
struct Edit {
    std::string path;
    std::string value;
    bool keyframe = false;
    double seconds = 0;
};

// The command line before its numbers are checked. An empty string stands for an option that was
// not given, which parseArgs uses to find both repeated and absent ones. `edits` keeps the order
// of the command line.
struct EditArgs {
    std::string folder;
    std::string output;
    std::string frame;
    std::vector<Edit> edits;
};

// "PATH=VALUE", or "PATH@T=VALUE" for a keyframe; the value follows the last "=".
bool parseEdit(const std::string& text, bool keyframe, Edit& edit) {
    // Splitting at the last "=" lets a path contain "=" itself, while a value cannot: "a=b=5"
    // gives the path "a=b" and the value "5".
    const size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0) return false;
    edit.value = text.substr(equals + 1);
    edit.path = text.substr(0, equals);
    edit.keyframe = keyframe;
    if (keyframe) {
        const size_t at = edit.path.rfind('@');
        if (at == std::string::npos || at == 0) return false;
        if (!parseNumber(edit.path.substr(at + 1), edit.seconds) || edit.seconds < 0) return false;
        edit.path = edit.path.substr(0, at);
    }
    // An empty value is refused here for each kind of stream, so "PATH=" is a usage error even
    // when PATH names a text stream.
    return !edit.path.empty() && !edit.value.empty();
}

// Fills `parsed` and returns kExitOk, or reports the first mistake and returns the code of
// usageError. Options and FOLDER may come in any order. The frame stays text here; runEdit turns
// it into a number.
int parseArgs(const Command& command, const std::vector<std::string>& args, EditArgs& parsed) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Acts on the first "--" alone. After it `options` is false, each option test fails and
        // what follows is taken as FOLDER, even a second "--".
        if (options && arg == kEndOfOptions) {
            options = false;
            continue;
        }
        const bool set = options && arg == "--set";
        const bool keyframe = options && arg == "--keyframe";
        if (set || keyframe) {
            if (i + 1 >= args.size()) return usageError(command, arg + " needs a value");
            Edit edit;
            // Moves `i` on to the option's value before parsing, so a value that starts with "-"
            // is never taken for an option, and args[i] in the message below is the text that
            // failed while `arg` still names the option.
            if (!parseEdit(args[++i], keyframe, edit)) {
                return usageError(command, arg + " needs " +
                                               (keyframe ? "PATH@T=VALUE" : "PATH=VALUE") +
                                               ", not '" + args[i] + "'");
            }
            parsed.edits.push_back(edit);
            continue;
        }
        // Options that store one text share the checks below through this pointer; it stays null
        // for other arguments.
        std::string* value = nullptr;
        if (options && (arg == "-o" || arg == "--output")) value = &parsed.output;
        if (options && arg == "--frame") value = &parsed.frame;
        if (value != nullptr) {
            if (i + 1 >= args.size()) return usageError(command, arg + " needs a value");
            // An empty target is the sign that the option has not been seen yet. This works
            // because an empty value is refused two lines further on.
            if (!value->empty()) return usageError(command, arg + " may be given only once");
            *value = args[++i];
            if (value->empty()) return usageError(command, arg + " needs a value");
            continue;
        }
        // A lone "-" ends here too, as an unknown option. An empty argument passes and is stored
        // as an empty folder, which the check after the loop treats as not given.
        if (options && !arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option '" + arg + "'");
        }
        if (!parsed.folder.empty()) return usageError(command, "only one FOLDER may be given");
        parsed.folder = arg;
    }
    // FOLDER, output and frame are required. Edits are not: without any, the frame is drawn from
    // the template as it stands.
    if (parsed.folder.empty()) return usageError(command, "no FOLDER given");
    if (parsed.output.empty()) return usageError(command, "no output given (-o OUT.png)");
    if (parsed.frame.empty()) return usageError(command, "no frame given (--frame N)");
    return kExitOk;
}

// The value in the form of the stream's type: text for text streams (60), else numbers.
bool valueFor(unsigned type, const std::string& text, TLValue& value) {
    // Text is passed on as typed, so "4,6" sent to a text stream stays those three characters and
    // is not split into numbers.
    if (type == 60) {
        value = TLValue::fromString(text);
        return true;
    }
    std::vector<double> numbers;
    // Leaves `value` untouched on failure; applyEdit then reports that the text does not fit the
    // stream.
    if (!parseNumberList(text, numbers)) return false;
    // A plain number is made for type 5 with exactly one number, so "50" becomes 50. Everything
    // else becomes an array, also a single number for another type, and "4,6,0" becomes three
    // elements. The count is not compared with the type here; the editing calls in applyEdit can
    // still refuse the value.
    value = numbers.size() == 1 && type == 5 ? TLValue::fromNumber(numbers.front())
                                             : TLValue::fromArray(numbers);
    return true;
}

// The value type of each stream edited so far, by path. Asking the stream copies all of its
// keyframes, so it is asked once per path: thousands of keyframes added to one stream would
// otherwise copy the ones before each time.
using StreamTypes = std::unordered_map<std::string, unsigned>;

// Applies one edit to the built template and returns kExitOk or the code of inputFailure. A path
// has to name a stream already, for keyframes as well as for a new default, since the type decides
// how the value is read.
int applyEdit(const Command& command, TLCatchEditable& editable, const Edit& edit,
              StreamTypes& types) {
    // The remembered type is never asked for again, which relies on edits changing the values of a
    // stream but not its type.
    auto known = types.find(edit.path);
    if (known == types.end()) {
        const std::optional<TLStreamData> data = editable.getStreamDataWithPath(edit.path);
        if (!data) return inputFailure(command, "no keyframe stream at " + edit.path);
        known = types.emplace(edit.path, data->type()).first;
    }
    const unsigned type = known->second;
    TLValue value;
    // `applied` carries the outcome through the steps below: a text that cannot be converted and a
    // value the engine refuses both end in the same message.
    bool applied = valueFor(type, edit.value, value);
    if (applied && edit.keyframe) {
        // Keyframe times are whole milliseconds, rounded to the nearest: 0.0416667 s is 41.6667 ms
        // and becomes 42. Times closer than that can meet, as 1.0001 and 1.0004 both become 1000.
        const auto ms = static_cast<int64_t>(std::llround(edit.seconds * 1000.0));
        applied = editable.addKeyframe(edit.path, ms, value, 1);
    } else if (applied) {
        // The default is set before the keyframes are cleared, so a refused value leaves the
        // keyframes of the stream in place.
        applied = editable.setStreamDefaulValue(value, edit.path);
        if (applied) editable.clearKeyFrames(edit.path);
    }
    if (!applied) {
        return inputFailure(command, "'" + edit.value + "' does not fit the stream at " +
                                         edit.path + " (value type " + std::to_string(type) + ")");
    }
    return kExitOk;
}

void writeString(rapidjson::Writer<rapidjson::StringBuffer>& json, const std::string& text) {
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// Checks go from cheap to costly: the command line, the folder, the output path, then loading and
// building the template. Each failure returns at once, and no early return reaches staged.commit.
int runEdit(const std::vector<std::string>& args) {
    const Command& command = *findCommand("edit");
    EditArgs parsed;
    const int code = parseArgs(command, args, parsed);
    if (code != kExitOk) return code;
    long long frame = 0;
    if (!parseCount(parsed.frame, frame)) {
        return usageError(command, "--frame needs a frame number, not '" + parsed.frame + "'");
    }

    const int notFolder = checkTemplateFolder(command, parsed.folder);
    if (notFolder != kExitOk) return notFolder;
    // Staged before the template is loaded: a device or pipe at OUT, or a file of the template
    // by the names its folder and texts give, is refused at once.
    CommandInputs inputs;
    // Entered before staged.open, which checks the output against these inputs.
    inputs.addFolder(parsed.folder, "the template");
    StagedOutput staged(parsed.output);
    std::string stagingError;
    if (!staged.open(inputs, stagingError)) return inputFailure(command, stagingError);
    std::shared_ptr<TLTemplate> handle = TLTemplate::create(parsed.folder, TLTemplate::kTypeRender);
    if (!handle->isVaild()) {
        return unusableTemplate(command, parsed.folder, "no usable template in " + parsed.folder,
                                handle->problem());
    }
    // One frame is drawn, so its media are decoded on demand and nothing is prepared ahead.
    handle->setNeedSourcePrepare(false);
    // The drawer is created before commit, and it is the drawer that holds the reason when the
    // commit fails.
    std::shared_ptr<TLTemplateFrame> drawer = TLTemplateFrame::create(handle);
    if (!handle->commit()) {
        return inputFailure(command, "cannot draw " + parsed.folder + ": " + drawer->error());
    }
    // Built: every file the engine resolved for the template is known, and none may be OUT.
    inputs.addResolvedFiles(handle->resolvedFiles(), parsed.folder, "the template");
    const std::string built = inputs.refusal(parsed.output);
    if (!built.empty()) return inputFailure(command, built);
    std::shared_ptr<TLCatchEditable> editable = handle->catchEditable();
    if (!editable) return inputFailure(command, "the template offers no editing access");
    StreamTypes types;
    // The first edit that fails ends the command before anything is drawn, so a picture with only
    // part of the edits applied is never written.
    for (const Edit& edit : parsed.edits) {
        const int applied = applyEdit(command, *editable, edit, types);
        if (applied != kExitOk) return applied;
    }

    // A count of frames, not of seconds: with 50 frames the last valid number is 49.
    const int64_t frames = handle->videoDuration();
    if (frame >= frames) {
        return inputFailure(command, "frame " + parsed.frame + " is outside the template (" +
                                         std::to_string(frames) + " frames)");
    }
    // Frame 30 at 25 frames per second is drawn at 1.2 s.
    const double seconds = static_cast<double>(frame) / handle->frameRate();
    // Drawn into the staged path and not into OUT, which is left to the commit below.
    if (!drawer->writePng(seconds, staged.path()))
        return inputFailure(command, "cannot write " + parsed.output + ": " + drawer->error());
    if (!staged.commit(stagingError)) return inputFailure(command, stagingError);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("output");
    writeString(json, parsed.output);
    json.Key("frame");
    json.Int64(frame);
    json.Key("time");
    json.Double(seconds);
    json.Key("edits");
    json.StartArray();
    // Lists the edits as they were asked for: the value is the text as typed, also for numbers,
    // and the keyframe time is in seconds before the rounding to milliseconds. The "keyframe"
    // member is left out for `--set`.
    for (const Edit& edit : parsed.edits) {
        json.StartObject();
        json.Key("path");
        writeString(json, edit.path);
        json.Key("value");
        writeString(json, edit.value);
        if (edit.keyframe) {
            json.Key("keyframe");
            json.Double(edit.seconds);
        }
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    // Printed after the commit has succeeded, so a result on this stream means that the picture is
    // in place.
    std::fprintf(resultOut(), "%s\n", buffer.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
