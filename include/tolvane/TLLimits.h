// TLLimits: how much work one call may ask of the engine, from the engine's one table of limits.
// Every interface class checks what it is asked to make against it before allocating anything,
// and an application (the tolvane host among them) may check a request up front to refuse it
// with its own message. Class methods only; never instantiated; callable from any thread.
//
// Kinds of picture: kPicture for templates, the frames drawn from them, decoded images and PNG
// files (at most 16384 pixels a side and 8192 x 8192 in all); kVideo for the frames of an H.264
// movie written by the exporter, the video compositor and the reverse tool (at most 8192 a side
// and 4096 x 2304 in all). Lengths: 1 to 100000000 frames at a rate above 0 and up to 1000.
// JSON texts nested at most 512 deep whose documents hold at most 512 MiB; at most 10000
// replacement records; template files of at most 256 MiB.
#pragma once

#include <cstdint>
#include <string>

class TLLimits {
public:
    TLLimits() = delete;

    enum Kind { kPicture = 0, kVideo = 1 };

    static int64_t maxSide(Kind kind);
    static int64_t maxPixels(Kind kind);
    static int64_t maxFrames();
    static double maxFrameRate();
    // Deepest nesting of arrays and objects in a JSON text the engine reads (descriptions,
    // records, sticker files, settings): a deeper text is read as no JSON at all.
    static unsigned maxJsonDepth();
    // Why the engine refuses text as JSON for a bound, to follow the name of its file: "is nested
    // deeper than 512 levels", "would take more than 512 MiB of memory once parsed" (its document
    // would hold more: every value takes 16 bytes however short its text), "could not be parsed:
    // out of memory"; empty when the text is within the bounds or is not JSON at all. Reads the
    // text once without building anything.
    static std::string jsonProblem(const std::string& text);
    // Records of one replacement description or one text of first-generation records (and so
    // the user files a dynamic template is laid out over): more are refused whole.
    static int64_t maxRecords();
    // Bytes of one template file read whole: a description, a text style, a data file of a
    // template's datas/ folder, or a pack of any of them. A larger file is refused before it is
    // read.
    static int64_t maxTemplateFileBytes();
    // "is larger than 256 MiB": why such a file is refused, to follow its name.
    static std::string templateFileProblem();

    // Empty when width x height fits the kind; else the reason ("the size 20000x10 is too large
    // (at most 16384 pixels a side and 67108864 in all)").
    static std::string sizeProblem(Kind kind, int64_t width, int64_t height);
    // Empty for a rate above 0 and up to maxFrameRate() and 1 to maxFrames() frames; else the
    // reason.
    static std::string lengthProblem(double frameRate, int64_t frames);
};
