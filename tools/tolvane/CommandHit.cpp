// `tolvane hit FOLDER --time T X Y`: the layers of a template under a point of its picture at a
// time, as JSON on stdout.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ArgumentParsing.h"
#include "Command.h"
#include "tolvane/TLCatchEditable.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateFrame.h"

namespace TolvaneHost {
namespace {

// Finds what lies under a point of the picture. The template is loaded, built and drawn in memory
// at the given time, because the hit test asks about the picture as it stands at that moment. Two
// queries follow for the same point, one for the layers and one for the editable streams on them,
// and both results go into one JSON object. Nothing is written to a file, so there is no staging
// here.
int runHit(const std::vector<std::string>& args);

// Refers to runHit, declared above for this purpose. The name "hit" has to match the one runHit
// looks up.
const CommandRegistrar registrar(Command{
    "hit", "list the layers of a template under a point of its picture",
    "usage: tolvane hit FOLDER --time T X Y [--]\n"
    "\n"
    "Builds the template in FOLDER, draws it at T seconds and lists the layers whose picture\n"
    "lies under the point (X, Y) in pixels of the template (x right, y down): masks and\n"
    "turned 3D layers count where they are seen, switched-off and adjustment layers not.\n"
    "\n"
    "  --time T    the time in seconds (0 <= T < the template's length)\n"
    "  --          end of options: a FOLDER that starts with '-' follows\n"
    "\n"
    "Prints JSON: time, point [x, y], layers (bottom to top, layers inside a precomposition\n"
    "after the layer that shows it), each with key (\"compId:layerId\"), type, enabled,\n"
    "alpha, size [w, h], path (the keys of the precomposition layers above it, joined with\n"
    "\"||\") and corners (four [x, y] in template pixels), and streams: for each layer key the\n"
    "stream paths of the template's editable properties on that layer. Exit codes: 0 done\n"
    "(also when nothing is hit); 1 a missing or damaged template or a time outside it; 2 bad\n"
    "command line.\n",
    runHit});

// Pixels to a thousandth, so that float noise stays out of the text.
double rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

// Passes the length along, so a text is written whole even if it holds a NUL character.
void writeString(rapidjson::Writer<rapidjson::StringBuffer>& json, const std::string& text) {
    json.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// Parses its arguments itself, as there is one option and the rest goes by position: FOLDER first,
// then X and Y. An empty result is a success and prints empty lists.
int runHit(const std::vector<std::string>& args) {
    const Command& command = *findCommand("hit");
    std::string folder;
    std::string time;
    std::vector<std::string> numbers;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == kEndOfOptions) {
            options = false;
            continue;
        }
        // Takes the next argument whatever it looks like. An empty value leaves `time` empty and
        // is reported after the loop as no time given.
        if (options && arg == "--time") {
            if (i + 1 >= args.size()) return usageError(command, "--time needs a value");
            if (!time.empty()) return usageError(command, "--time may be given only once");
            time = args[++i];
            continue;
        }
        // A negative coordinate is a number, not an option.
        double number = 0;
        // "-5" parses as a number and goes on to the positions below, while "-x" is refused. The
        // parsed number is dropped, since which argument is X or Y is known only after the loop.
        if (options && !arg.empty() && arg[0] == '-' && !parseNumber(arg, number)) {
            return usageError(command, "unknown option '" + arg + "'");
        }
        // The first positional argument becomes the folder, even one that looks like a number, so
        // the coordinates have to come after it.
        if (folder.empty()) {
            folder = arg;
        } else {
            numbers.push_back(arg);
        }
    }
    if (folder.empty()) return usageError(command, "no FOLDER given");
    if (time.empty()) return usageError(command, "no time given (--time T)");
    // Counted after the loop, so one coordinate, three coordinates or a second folder name all end
    // in this message.
    if (numbers.size() != 2) return usageError(command, "give the point as X Y");
    double seconds = 0, x = 0, y = 0;
    if (!parseNumber(time, seconds)) {
        return usageError(command, "--time needs a number of seconds, not '" + time + "'");
    }
    // Needed although the loop has parsed some numbers: it looked only at arguments starting with
    // "-", so "abc" would have passed.
    if (!parseNumber(numbers[0], x) || !parseNumber(numbers[1], y)) {
        return usageError(command, "X and Y must be numbers");
    }

    const int notFolder = checkTemplateFolder(command, folder);
    if (notFolder != kExitOk) return notFolder;
    std::shared_ptr<TLTemplate> handle = TLTemplate::create(folder, TLTemplate::kTypeRender);
    if (!handle->isVaild())
        return unusableTemplate(command, folder, "no usable template in " + folder,
                                handle->problem());
    handle->setNeedSourcePrepare(false);
    // Has to exist before commit, as it gives the reason when the commit fails.
    std::shared_ptr<TLTemplateFrame> drawer = TLTemplateFrame::create(handle);
    if (!handle->commit()) {
        return inputFailure(command, "cannot draw " + folder + ": " + drawer->error());
    }
    // Has to come before the queries below, which depend on the layers having been laid out for
    // this time. A time outside the template is reported here through the drawer's error.
    if (!drawer->draw(seconds)) return inputFailure(command, drawer->error());
    std::shared_ptr<TLCatchEditable> editable = handle->catchEditable();
    if (!editable) return inputFailure(command, "the template offers no editing access");
    // The queries take floats; the JSON further down prints the doubles as they were given, so the
    // conversion does not show in "point".
    const float px = static_cast<float>(x);
    const float py = static_cast<float>(y);
    const std::vector<TLCatchLayerProperty> layers = editable->hitPointAVLayer(px, py);
    const auto streams = editable->searchStreamPathForHitPoint(px, py);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("time");
    json.Double(seconds);
    json.Key("point");
    json.StartArray();
    json.Double(x);
    json.Double(y);
    json.EndArray();
    json.Key("layers");
    json.StartArray();
    // Keeps the order in which the query returned the layers; the usage text promises bottom to
    // top, so sorting here would break it.
    for (const TLCatchLayerProperty& layer : layers) {
        json.StartObject();
        json.Key("key");
        writeString(json, layer.key);
        json.Key("type");
        json.Uint(layer.type);
        json.Key("enabled");
        json.Bool(layer.enabled);
        json.Key("alpha");
        // A layer may carry several alphas; the first is reported, and the single `alpha` stands
        // in when the list is empty. Path and corners also use the first entry.
        json.Double(layer.alphas.empty() ? layer.alpha : layer.alphas.front());
        json.Key("size");
        json.StartArray();
        json.Double(layer.size.x);
        json.Double(layer.size.y);
        json.EndArray();
        json.Key("path");
        writeString(json, layer.layerPath.empty() ? std::string() : layer.layerPath.front());
        json.Key("corners");
        json.StartArray();
        // Without any corners the array is still written, but empty, so "corners" is present for
        // each layer.
        if (!layer.multiVertexs.empty()) {
            for (const TLPoint& corner : layer.multiVertexs.front()) {
                json.StartArray();
                // 12.34567 is written as 12.346. Only the corners are rounded; size and alpha keep
                // their full value.
                json.Double(rounded(corner.x));
                json.Double(rounded(corner.y));
                json.EndArray();
            }
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Key("streams");
    json.StartObject();
    // An object with one member per layer key, so a reader can look up the streams of a layer by
    // the "key" it has in "layers".
    for (const auto& [key, paths] : streams) {
        json.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        json.StartArray();
        for (const std::string& path : paths) writeString(json, path);
        json.EndArray();
    }
    json.EndObject();
    json.EndObject();
    std::fprintf(resultOut(), "%s\n", buffer.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
