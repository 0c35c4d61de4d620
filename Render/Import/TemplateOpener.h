// The one way a template description is opened. A folder is probed for "ze.json" (ZE2), then
// "config.json" (ZE1), then "data.json" (Bodymovin); the first that exists is read whole through
// the pack codec (plain files unchanged, packed ones unpacked), checked to be UTF-8 text, and
// handed to the reader of the format its name says. A single description file given by path is
// read as plain UTF-8 text and its format recognised from the JSON itself. A file larger than
// WorkLimits::kMaxTemplateFileBytes is refused before it is read, and a text nested deeper than
// JSON is read or whose document would pass WorkLimits::kMaxJsonDocumentBytes is refused before
// any reader parses it, and one whose reader met the end of memory is refused too; each says why
// in `problem`.
//
// Config, the inspection interface and the host all come through here. Failures are results: no
// reader (and a log line), never an exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/ReaderOptions.h"

namespace Tolvane::Core {

// What opening found.
struct OpenedTemplate {
    // The format of the description file found; ConfigTypeNone when there is none (or, for a
    // single file, when its format is not recognised).
    ConfigType type = ConfigTypeNone;
    // The description file; empty when none was found.
    std::string path;
    // True when the file is stored in one of the pack forms.
    bool packed = false;
    // Null when no file was found, or it could not be read or unpacked, is not UTF-8, or its
    // text gives no reader.
    std::unique_ptr<ConfigUtils> reader;
    // Why there is no reader when the file was refused for a bound of the engine, starting with
    // its path: "/t/ze.json is larger than 256 MiB", "/t/config.json is nested deeper than 512
    // levels", "/t/data.json would take more than 512 MiB of memory once parsed", "/t/ze.json
    // could not be parsed: out of memory". Empty otherwise.
    std::string problem;
};

class TemplateOpener {
public:
    // Opens the description of a template folder (with or without a trailing "/").
    static OpenedTemplate Open(const std::string& folder, const ReaderOptions& options);
    // Reads one description file as plain UTF-8 text (a packed file is not text) and builds the
    // reader of the format the JSON shows.
    static OpenedTemplate OpenFile(const std::string& path, const ReaderOptions& options);

    // The reader of the given format for a description text; null for ConfigTypeNone or a text
    // the format's reader cannot take. options.replaceJson, when set, is read here into the
    // user files, with the template's kind from the text.
    static std::unique_ptr<ConfigUtils> CreateReader(ConfigType type, const std::string& text,
                                                     const ReaderOptions& options);
    // The format the JSON text shows: Bodymovin when the root has "v" and "fr"; else ZE1 when
    // "config_v" is below 3, ZE2 when it is 3 or more; without "config_v", ZE1 when the first
    // layer names its source by a string. ConfigTypeNone for a text that is not a JSON object or
    // has neither "config_v" nor an integer "type".
    static ConfigType DetectFormat(const std::string& text);
    // CreateReader with the format DetectFormat finds.
    static std::unique_ptr<ConfigUtils> ReadText(const std::string& text,
                                                 const ReaderOptions& options);

    // `count` blank user files, at most ConfigUtils::kMaxUserFiles (a negative count is none).
    static std::vector<ZeReplaceableAssetInfo> BlankUserFiles(int64_t count);
    // True when text is well-formed UTF-8 (no overlong forms, surrogates or values past
    // U+10FFFF).
    static bool IsUtf8(const std::string& text);

    // A Config on a template folder, its names prefixed for the render tree. A folder with no
    // readable description gives a Config with the blank reader (isValid false).
    static Config OpenConfig(const std::string& folder, bool metadataOnly = false);
    // A Config whose description is the given text of the given format, read as OpenConfig
    // reads; folder must exist.
    static Config ConfigFromText(const std::string& text, const std::string& folder,
                                 ConfigType type);
};

}  // namespace Tolvane::Core
