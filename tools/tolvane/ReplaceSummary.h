// The replacement description option shared by the commands: reading the file and writing the
// records applied and skipped as JSON.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Command.h"
#include "CommandInputs.h"
#include "tolvane/TLReplaceRecord.h"
#include "tolvane/TLTemplate.h"

namespace TolvaneHost {

// Largest replacement description read: such a description lists a few records per
// replaceable asset, a few kilobytes.
constexpr size_t kMaxReplaceFileBytes = size_t{16} << 20;

// The one reader of replacement descriptions: the whole file as text when it is a regular file of
// at most kMaxReplaceFileBytes; false with a message otherwise (a named pipe or a device is
// refused at once, never waited on or read).
bool readReplaceFile(const std::string& path, std::string& text, std::string& error);

// The replacement options of a command. They are read before the template is loaded, so that
// their files count among the command's inputs when its output is first checked, and handed to
// the template once it is.
struct ReplaceOptions {
    std::string description;  // the replacement description's text; empty when none is given
    bool adapt = false;
    // The description is carried out by the first-generation rules.
    bool firstGenerationReplace = false;
    std::string records;  // the first-generation records' text; empty when none is given

    // Hands them to the template, to be applied when it is bound.
    void applyTo(TLTemplate& handle) const;
};

// Reads the replacement description in descriptionPath and the first-generation records file in
// recordsPath (each when not empty) into options: kExitOk, or the input failure for a file that
// cannot be read or whose text recordsProblem refuses (not a JSON array, nested too deep, too
// many records). A command that writes a file passes its inputs, which take each file and the
// files it names.
int readReplaceOptions(const Command& command, const std::string& descriptionPath,
                       const std::string& recordsPath, ReplaceOptions& options,
                       CommandInputs* inputs = nullptr);

// "replace": {"applied": [...], "skipped": [...]}, each record with its index, precise index
// (when it is a precise entry), target and type, a skipped one with its reason and, with
// withAttributes, the parsed attributes.
void writeReplaceRecords(rapidjson::Writer<rapidjson::StringBuffer>& json,
                         const std::vector<TLReplaceRecord>& records, bool withAttributes);

// The same object ({"applied": [...], "skipped": [...]}) as text.
std::string replaceRecordsText(const std::vector<TLReplaceRecord>& records, bool withAttributes);

// "gen1Replace" and "gen1Records": {"applied": N, "passedOver": M} for the options given.
void writeFirstGenerationCounts(rapidjson::Writer<rapidjson::StringBuffer>& json,
                                const TLTemplate& handle, bool replace, bool records);

}  // namespace TolvaneHost
