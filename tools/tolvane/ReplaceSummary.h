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

// Reads the description in path and hands it to the template, to be applied when the template
// is bound: kExitOk, or the input failure for an unreadable file or one that recordsProblem
// refuses (not a JSON array, nested too deep, too many records). A command that writes a file
// passes its inputs, which take the description and the files it names.
int setReplaceOption(const Command& command, TLTemplate& handle, const std::string& path,
                     bool adapt = false, CommandInputs* inputs = nullptr);

// "replace": {"applied": [...], "skipped": [...]}, each record with its index, precise index
// (when it is a precise entry), target and type, a skipped one with its reason and, with
// withAttributes, the parsed attributes.
void writeReplaceRecords(rapidjson::Writer<rapidjson::StringBuffer>& json,
                         const std::vector<TLReplaceRecord>& records, bool withAttributes);

// The same object ({"applied": [...], "skipped": [...]}) as text.
std::string replaceRecordsText(const std::vector<TLReplaceRecord>& records, bool withAttributes);

// The first-generation options: with replace the stored description is listed and carried
// out by the first-generation rules; a records FILE (non-empty) is read and applied as
// "source_type" records. kExitOk, or the input failure for a records file that cannot be read
// or whose text recordsProblem refuses. inputs, when given, take the records file and the files
// it names.
int setFirstGenerationOptions(const Command& command, TLTemplate& handle, bool replace,
                              const std::string& recordsPath, CommandInputs* inputs = nullptr);

// "gen1Replace" and "gen1Records": {"applied": N, "passedOver": M} for the options given.
void writeFirstGenerationCounts(rapidjson::Writer<rapidjson::StringBuffer>& json,
                                const TLTemplate& handle, bool replace, bool records);

}  // namespace TolvaneHost
