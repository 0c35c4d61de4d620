// `tolvane text 'STRING' -o OUT.png [--style FILE] [--size WxH]`: paints a string into a PNG
// file with the text canvas.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ArgumentParsing.h"
#include "Command.h"
#include "StagedOutput.h"
#include "tolvane/TLCommon.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLTextCanvas.h"

namespace TolvaneHost {
namespace {

// Paints a string into a PNG file and prints a JSON description of the result. Arguments are first
// gathered as strings and checked, then the files to be read are collected so that the staged
// output can be refused if it clashes with them. The canvas is set up, optionally styled and
// shrunk, measured, and saved to the staged path. The JSON is printed only after the commit, so a
// result line means the picture is in place.
int runText(const std::vector<std::string>& args);

// The largest --line-height: as large as the largest picture side.
constexpr long long kMaxLineHeight = 16384;

// The largest style description searched for the pictures it names (a style is a few layers,
// a few kilobytes); a larger one counts as an input itself only.
constexpr size_t kMaxStyleFileBytes = size_t{16} << 20;

const CommandRegistrar registrar(Command{
    "text", "paint a string into a PNG file with the text canvas",
    "usage: tolvane text STRING -o OUT.png [--size WxH] [--style FILE] [--font NAME]\n"
    "                    [--font-size N] [--fill #AARRGGBB] [--align left|center|right]\n"
    "                    [--line-height N] [--fit] [--]\n"
    "\n"
    "Lays STRING out with the text engine in a picture of the size (lines broken at its\n"
    "width and at newlines, from its top-left corner) and writes it as a PNG file with a\n"
    "transparent background.\n"
    "\n"
    "  -o OUT.png       the picture to write\n"
    "  --size WxH       the picture's size in pixels (default 512x128)\n"
    "  --style FILE     paint with the layers of a text style file (a style folder's ze.json,\n"
    "                   or the folder) instead of the plain fill\n"
    "  --font NAME      a font family or font file (default: \"Noto Sans CJK SC\", the\n"
    "                   system's default font, found through fontconfig). A family that is\n"
    "                   not installed is drawn with the face fontconfig matches for it (an\n"
    "                   alias, else one of its kind: \"Times\" gets a serif face), and a\n"
    "                   warning on stderr names that face; with no match at all the default\n"
    "                   font stands in\n"
    "  --font-size N    the font size in pixels (default 48)\n"
    "  --fill COLOUR    the text colour, #RGB, #RRGGBB or #AARRGGBB (default white)\n"
    "  --align WHERE    each line at the left (default), centre or right of the picture\n"
    "  --line-height N  pixels from one line's baseline to the next (default 1.2 x the font\n"
    "                   size)\n"
    "  --fit            shrink the font size until every line fits the picture's height\n"
    "  --               end of options: a STRING that starts with '-' follows\n"
    "\n"
    "Prints JSON: output, size [w, h], fontSize (after --fit) and ink [x, y, w, h], the box\n"
    "of the glyphs as the text engine lays them out. Exit codes: 0 done; 1 a style file\n"
    "without layers, a text that cannot be laid out or an output that cannot be written;\n"
    "2 bad command line.\n",
    runText});

// The style's description (FILE, or a folder's ze.json) and the pictures it names, which are
// files of its folder.
void addStyleInputs(const std::string& style, CommandInputs& inputs) {
    // For a folder "styles/a" the file becomes "styles/a/ze.json" and the base "styles/a". A bare
    // "my.json" gives an empty base, and "/my.json" keeps "/" as its base instead of becoming
    // empty.
    struct stat status {};
    const bool folder = stat(style.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    const std::string file = folder ? style + "/ze.json" : style;
    const size_t slash = file.rfind('/');
    const std::string base =
        slash == std::string::npos ? "" : file.substr(0, slash == 0 ? 1 : slash);
    // A missing or oversized style is refused later, when the canvas reads it; no second
    // warning here.
    std::string text;
    // The second stat overwrites the first result, so type and size here belong to the description
    // file, not to the folder. The read is tried only for a regular file within the limit; if it
    // fails, the text is emptied so that no partial content is searched for picture names.
    if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<size_t>(status.st_size) <= kMaxStyleFileBytes &&
        !TLCommon::readRegularFile(file, kMaxStyleFileBytes, text))
        text.clear();
    inputs.addJsonFile(file, "the style file", text, base);
}

// Command line mistakes are all found before any file is touched and end in a usage error; later
// failures go through inputFailure. New option checks belong before the staging step to keep that
// split.
int runText(const std::vector<std::string>& args) {
    const Command& command = *findCommand("text");
    std::string text, output, size, style, font, fontSize, fill, align, lineHeight;
    bool haveText = false, fit = false, options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" ends the options. A second one is no longer special and is taken as
        // the STRING itself.
        if (options && arg == kEndOfOptions) {
            options = false;
            continue;
        }
        if (options && arg == "--fit") {
            fit = true;
            continue;
        }
        // Each option's string doubles as its "already given" mark, empty meaning not given. That
        // is why an empty value is refused below: it would let the option be repeated unnoticed.
        // Both -o and --output point at the same string, so using both counts as giving it twice.
        std::string* value = nullptr;
        if (options && (arg == "-o" || arg == "--output")) value = &output;
        if (options && arg == "--size") value = &size;
        if (options && arg == "--style") value = &style;
        if (options && arg == "--font") value = &font;
        if (options && arg == "--font-size") value = &fontSize;
        if (options && arg == "--fill") value = &fill;
        if (options && arg == "--align") value = &align;
        if (options && arg == "--line-height") value = &lineHeight;
        if (value != nullptr) {
            if (i + 1 >= args.size()) return usageError(command, arg + " needs a value");
            if (!value->empty()) return usageError(command, arg + " may be given only once");
            *value = args[++i];
            // The reference arg still names the option here, although i has moved on to its value.
            if (value->empty()) return usageError(command, arg + " needs a value");
            continue;
        }
        // A lone "-" is refused here too. An empty argument passes on as the STRING and is turned
        // down after the loop.
        if (options && !arg.empty() && arg[0] == '-') {
            return usageError(command, "unknown option '" + arg + "'");
        }
        if (haveText) return usageError(command, "only one STRING may be given");
        text = arg;
        haveText = true;
    }
    if (!haveText || text.empty()) return usageError(command, "no STRING given");
    if (output.empty()) return usageError(command, "no output given (-o OUT.png)");
    int width = 512, height = 128;
    if (!size.empty() && !parseSize(size, width, height)) {
        return usageError(command, "--size needs WxH in pixels, not '" + size + "'");
    }
    const std::string tooLarge = TLLimits::sizeProblem(TLLimits::kPicture, width, height);
    if (!tooLarge.empty()) return usageError(command, "bad --size: " + tooLarge);
    long long pixels = 48;
    // The range is looked at only once parsing has succeeded, and its upper bound keeps the later
    // cast to int lossless.
    if (!fontSize.empty() && (!parseCount(fontSize, pixels) || pixels < 1 || pixels > 16384)) {
        return usageError(command, "--font-size needs 1 to 16384, not '" + fontSize + "'");
    }
    unsigned alignment = 0;  // the canvas's codes: 0 left, 1 right, 2 centre
    if (align == "center" || align == "centre") {
        alignment = 2;
    } else if (align == "right") {
        alignment = 1;
    } else if (!align.empty() && align != "left") {
        return usageError(command, "--align needs left, center or right, not '" + align + "'");
    }
    // Zero stands for no --line-height, which cannot clash with a given value because those start
    // at 1.
    long long leading = 0;
    if (!lineHeight.empty() &&
        (!parseCount(lineHeight, leading) || leading < 1 || leading > kMaxLineHeight)) {
        return usageError(command, "--line-height needs 1 to " + std::to_string(kMaxLineHeight) +
                                       ", not '" + lineHeight + "'");
    }
    TLColor colour{{1, 1, 1, 1}};
    if (!fill.empty()) {
        // A value without the leading '#' yields no digits, so it fails the length test below just
        // as a lone "#" does.
        const std::string digits = fill[0] == '#' ? fill.substr(1) : std::string();
        const size_t n = digits.size();
        unsigned long value = 0;
        bool ok = n == 3 || n == 6 || n == 8;
        for (char c : digits) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        if (!ok) return usageError(command, "--fill needs #RGB, #RRGGBB or #AARRGGBB");
        // The checks above leave at most eight hex digits, so the conversion can neither throw nor
        // overflow.
        value = std::stoul(digits, nullptr, 16);
        // Cuts out a field of the given bits and scales it so that its largest value becomes 1.
        // For "#F80" the fields are 15, 8 and 0, giving 1, 0.533 and 0; "#FF8800" gives the same
        // colour, since 136/255 equals 8/15.
        auto channel = [&](int shift, int bits) {
            const unsigned long mask = (1ul << bits) - 1;
            return static_cast<float>((value >> shift) & mask) / static_cast<float>(mask);
        };
        if (n == 3) colour = TLColor{{channel(8, 4), channel(4, 4), channel(0, 4), 1}};
        if (n == 6) colour = TLColor{{channel(16, 8), channel(8, 8), channel(0, 8), 1}};
        // Alpha comes first in the text but last in the colour: "#80FF0000" is red 1 with alpha
        // 128/255, about 0.5.
        if (n == 8)
            colour = TLColor{{channel(16, 8), channel(8, 8), channel(0, 8), channel(24, 8)}};
    }

    // Staged before any painting: a device or pipe at OUT, or one of the files read, is refused
    // at once.
    CommandInputs inputs;
    // Passed on as typed, so it may be a family name or empty and not a path.
    inputs.addFile(font, "the font");
    if (!style.empty()) addStyleInputs(style, inputs);
    StagedOutput staged(output);
    std::string stagingError;
    if (!staged.open(inputs, stagingError)) return inputFailure(command, stagingError);
    TLTextCanvas canvas;
    canvas.setCanvasSize(TLPoint{static_cast<double>(width), static_cast<double>(height)});
    canvas.setArea(TLRect{0, 0, static_cast<double>(width), static_cast<double>(height)});
    canvas.setFontSize(static_cast<int>(pixels));
    canvas.setFont(font);
    canvas.setContent(text);
    canvas.setFillColor(colour);
    canvas.setAlignment(alignment);
    canvas.setLineHeight(static_cast<int>(leading));
    // The canvas may give its own reason for refusing a style; the general message is used only
    // when that reason is empty.
    if (!style.empty() && !canvas.setStyleFile(style)) {
        const std::string& refusal = canvas.inside().styleRefusal();
        return inputFailure(command, refusal.empty() ? "no style layers in " + style : refusal);
    }
    // Shrinking has to come before the ink box is taken and the picture saved, so that the box,
    // the reported font size and the pixels agree.
    if (fit) canvas.adjustSize();
    const std::optional<TLRect> ink = canvas.inside().inkBox();
    if (!ink) return inputFailure(command, "the text cannot be laid out");
    // The picture goes to the staged path, while the message names the output the user typed.
    if (!canvas.saveToPath(staged.path())) return inputFailure(command, "cannot write " + output);
    if (!staged.commit(stagingError)) return inputFailure(command, stagingError);

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    json.StartObject();
    json.Key("output");
    json.String(output.c_str(), static_cast<rapidjson::SizeType>(output.size()));
    json.Key("size");
    json.StartArray();
    json.Int(width);
    json.Int(height);
    json.EndArray();
    json.Key("fontSize");
    json.Int(canvas.inside().fontSize());
    json.Key("ink");
    json.StartArray();
    // Rounds to three decimals: 12.34567 becomes 12345.67, then 12346, and is printed as 12.346.
    for (double v : {ink->x, ink->y, ink->width, ink->height}) {
        json.Double(std::round(v * 1000.0) / 1000.0);
    }
    json.EndArray();
    json.EndObject();
    std::fprintf(resultOut(), "%s\n", buffer.GetString());
    return kExitOk;
}

}  // namespace
}  // namespace TolvaneHost
