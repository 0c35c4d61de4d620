/*
 * Carries the replacement options from their files to a template and reports the outcome as JSON.
 * readReplaceOptions fills a ReplaceOptions with checked texts, and applyTo later hands them over.
 * The writers then turn records and counts into JSON, either as members of an object the caller
 * has open or, in replaceRecordsText, as a text of its own.
 */
#include "ReplaceSummary.h"

#include <rapidjson/document.h>

#include "JsonInput.h"
#include "tolvane/TLCommon.h"

namespace TolvaneHost {

bool readReplaceFile(const std::string& path, std::string& text, std::string& error) {
    if (TLCommon::readRegularFile(path, kMaxReplaceFileBytes, text)) return true;
    // The shift turns bytes into MiB, so the message follows the constant: 16 << 20 bytes prints
    // as 16.
    error = "cannot read the replacement description " + path + " (a regular file of at most " +
            std::to_string(kMaxReplaceFileBytes >> 20) + " MiB)";
    return false;
}

namespace {

void writeRecord(rapidjson::Writer<rapidjson::StringBuffer>& json, const TLReplaceRecord& record,
                 bool withAttributes) {
    json.StartObject();
    json.Key("record");
    json.Int(record.record);
    // A negative index marks a record that is not a precise entry, and the key is left out.
    if (record.precise >= 0) {
        json.Key("precise");
        json.Int(record.precise);
    }
    json.Key("target");
    json.String(record.target.c_str(), static_cast<rapidjson::SizeType>(record.target.size()));
    json.Key("type");
    json.Int(record.type);
    if (!record.applied) {
        json.Key("reason");
        json.String(record.reason.c_str(), static_cast<rapidjson::SizeType>(record.reason.size()));
    }
    if (withAttributes && !record.attributes.empty()) {
        InputDocument attributes;
        // The attributes are parsed and replayed into the writer, so they come out as nested JSON
        // and not as a quoted string. The key is written only after the parse succeeds, because a
        // key without a value would break the object; attributes that do not parse are left out.
        if (parseJson(record.attributes, attributes)) {
            json.Key("attributes");
            attributes.Accept(json);
        }
    }
    json.EndObject();
}

void writeRecordLists(rapidjson::Writer<rapidjson::StringBuffer>& json,
                      const std::vector<TLReplaceRecord>& records, bool withAttributes) {
    json.StartObject();
    // One pass over the records for each list keeps their order within it. Both keys are written
    // even when a list is empty, so a consumer can rely on them.
    for (bool applied : {true, false}) {
        json.Key(applied ? "applied" : "skipped");
        json.StartArray();
        for (const TLReplaceRecord& record : records) {
            if (record.applied == applied) writeRecord(json, record, withAttributes);
        }
        json.EndArray();
    }
    json.EndObject();
}

}  // namespace

void writeReplaceRecords(rapidjson::Writer<rapidjson::StringBuffer>& json,
                         const std::vector<TLReplaceRecord>& records, bool withAttributes) {
    // Adds a member, so the caller must have an object open in json.
    json.Key("replace");
    writeRecordLists(json, records, withAttributes);
}

std::string replaceRecordsText(const std::vector<TLReplaceRecord>& records, bool withAttributes) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> json(buffer);
    writeRecordLists(json, records, withAttributes);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void ReplaceOptions::applyTo(TLTemplate& handle) const {
    // An empty text means the option was not given, and the template's setter is then not called.
    if (!description.empty()) handle.setReplaceableJson(description, adapt);
    if (firstGenerationReplace)
        handle.setFirstGenerationReplace(TLTemplate::kFirstGenerationReplace);
    if (!records.empty()) handle.setFirstGenerationRecords(records);
}

int readReplaceOptions(const Command& command, const std::string& descriptionPath,
                       const std::string& recordsPath, ReplaceOptions& options,
                       CommandInputs* inputs) {
    // The engine passes over a records text that is no array without a word; a user who named
    // the file is told instead.
    const struct {
        // References, so the loop below reads straight into options. After a failure options may
        // therefore already hold a text, and the caller must go by the return value.
        const std::string& path;
        std::string& text;
        const char* what;
    } files[] = {{descriptionPath, options.description, "the replacement description"},
                 {recordsPath, options.records, "the first-generation records file"}};
    for (const auto& file : files) {
        if (file.path.empty()) continue;
        std::string error;
        if (!readReplaceFile(file.path, file.text, error)) return inputFailure(command, error);
        const std::string problem = recordsProblem(file.text);
        if (!problem.empty())
            return inputFailure(command, std::string(file.what) + " " + file.path + " " + problem);
        // Reached only by a text that was read and passed recordsProblem.
        if (inputs != nullptr) inputs->addJsonFile(file.path, file.what, file.text);
    }
    return kExitOk;
}

namespace {

void writeCounts(rapidjson::Writer<rapidjson::StringBuffer>& json, const char* key, int applied,
                 int passedOver) {
    json.Key(key);
    json.StartObject();
    json.Key("applied");
    json.Int(applied);
    json.Key("passedOver");
    json.Int(passedOver);
    json.EndObject();
}

}  // namespace

void writeFirstGenerationCounts(rapidjson::Writer<rapidjson::StringBuffer>& json,
                                const TLTemplate& handle, bool replace, bool records) {
    const TLFirstGenerationResult& result = handle.firstGeneration();
    // The flags say which options were given, not whether anything matched: a given option with no
    // matches still writes its zeros.
    if (replace) writeCounts(json, "gen1Replace", result.listApplied, result.listPassedOver);
    if (records) writeCounts(json, "gen1Records", result.recordsApplied, result.recordsPassedOver);
}

}  // namespace TolvaneHost
