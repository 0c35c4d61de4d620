/*
 * Turns a replacement description into a flat list of outcomes: one for each array record,
 * followed by one for each entry of the records' "replaces" arrays. Records are matched to assets
 * by position, while entries name their target in d_key. Attributes are parsed with
 * ReplaceSourceManager2's own types and written back as JSON text, so the text shows what the
 * parser made of them. The first check that fails sets the reason, and an outcome counts as
 * applied exactly when its reason is still empty.
 */
#include "Render/Sources/ReplaceDescriptionSummary.h"

#include <cstdio>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/ReplaceSourceManager2.h"

namespace Tolvane::Core {

namespace {

using Writer = JsonWriter;

// Writes the channels in the order r, g, b, a. An unset colour writes no key at all, so a reader
// can tell "not given" from black.
void writeColor(Writer& writer, const char* name, const ColorT<float>& color) {
    if (!ReplaceSourceManager2::colorIsSet(color)) return;
    writer.Key(name);
    writer.StartArray();
    for (float channel : {color.r, color.g, color.b, color.a}) writer.Double(channel);
    writer.EndArray();
}

// Position and size appear only when the description gave them; the other members are written
// every time, so a default MediaAttr yields the defaults in use.
std::string mediaText(const ReplaceSourceManager2::MediaAttr& attr) {
    JsonStringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    if (attr.hasPosition) {
        writer.Key("position");
        writer.StartArray();
        writer.Double(attr.position.x);
        writer.Double(attr.position.y);
        writer.EndArray();
    }
    if (attr.hasSize) {
        writer.Key("size");
        writer.StartArray();
        writer.Int(attr.width);
        writer.Int(attr.height);
        writer.EndArray();
    }
    writer.Key("adapt_type");
    writer.Int(attr.adaptType);
    writer.Key("transform");
    writer.StartArray();
    for (float value : attr.transform) writer.Double(value);
    writer.EndArray();
    writer.Key("loop");
    writer.Int(attr.info.loop);
    writer.Key("volume");
    writer.Double(attr.info.volume);
    writer.Key("clip_start");
    writer.Double(attr.info.clipStart);
    writer.Key("clip_end");
    writer.Double(attr.info.clipEnd);
    writer.Key("matting");
    writer.Bool(attr.info.matting);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string textText(const ReplaceSourceManager2::TextAttr& attr) {
    JsonStringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    if (attr.hasText) {
        writer.Key("text");
        writer.String(attr.text.c_str());
    }
    // A size of zero or less counts as not given and is left out.
    if (attr.fontSize > 0) {
        writer.Key("size");
        writer.Int(attr.fontSize);
    }
    if (!attr.fontFamily.empty()) {
        writer.Key("font_family");
        writer.String(attr.fontFamily.c_str());
    }
    if (!attr.fontFile.empty()) {
        writer.Key("font_file");
        writer.String(attr.fontFile.c_str());
    }
    writeColor(writer, "fill", attr.fill);
    writeColor(writer, "stroke", attr.stroke);
    if (attr.hasPosition) {
        writer.Key("position");
        writer.StartArray();
        writer.Double(attr.position.x);
        writer.Double(attr.position.y);
        writer.EndArray();
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Searching backwards from position 0 can match only at the start, so this is a prefix test. A
// name with that prefix is accepted without looking at the disk.
bool fileMissing(const std::string& file) {
    return file.rfind("customProvider_", 0) != 0 && !FileManager::exist(file);
}

// An absent member and one that is not a string both give an empty string, so callers cannot tell
// them apart.
std::string stringOf(const JsonValue& object, const char* name) {
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsString()
               ? std::string(member->value.GetString(), member->value.GetStringLength())
               : std::string();
}

// The pointer leads into the parsed document and is good only while that document lives unchanged.
const JsonValue* objectOf(const JsonValue& object, const char* name) {
    auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsObject() ? &member->value : nullptr;
}

// Expects an outcome whose reason is still empty. A media entry gets its attributes before its
// target and file are checked, so they are shown even when it is skipped. Text entries, types 2
// and 3, have no check beyond the type.
void summariseEntry(const JsonValue& entry, ReplaceOutcome& outcome) {
    if (!entry.IsObject()) {
        outcome.reason = "entry is not an object";
        return;
    }
    auto type = entry.FindMember("type");
    // IsInt has to come before GetInt, which rapidjson allows only on a value that holds an int.
    if (type == entry.MemberEnd() || !type->value.IsInt() || type->value.GetInt() < 1 ||
        type->value.GetInt() > 3) {
        outcome.reason = "no valid type";
        return;
    }
    outcome.type = type->value.GetInt();
    outcome.target = stringOf(entry, "d_key");
    const JsonValue* attr = objectOf(entry, "attr");
    if (outcome.type == 1) {
        const std::string file = stringOf(entry, "file");
        outcome.attributes = mediaText(attr ? ReplaceSourceManager2::MediaAttr(*attr)
                                            : ReplaceSourceManager2::MediaAttr());
        if (outcome.target.empty()) {
            outcome.reason = "empty d_key";
        } else if (fileMissing(file)) {
            outcome.reason = "missing file";
        }
    } else {
        outcome.attributes = textText(attr ? ReplaceSourceManager2::TextAttr(*attr)
                                           : ReplaceSourceManager2::TextAttr());
    }
    outcome.applied = outcome.reason.empty();
}

}  // namespace

// Outcomes are appended to out, which is not cleared. Both failures return before anything is
// added.
bool ReplaceDescriptionSummary::Summarise(const std::vector<TemplateAsset>& assets,
                                          const std::string& json,
                                          std::vector<ReplaceOutcome>& out) {
    JsonDocument document;
    if (!JsonReader::ParseArray(json, document)) {
        ZELogError("replace json parse error!");
        return false;
    }
    const std::string tooMany = WorkLimits::recordsProblem(document.Size());
    if (!tooMany.empty()) {
        ZELogError("Replacement description refused: %s", tooMany.c_str());
        return false;
    }
    // Entries are collected apart so that all records come first in out. With two entries in
    // record 0 and none in record 1, the order is record 0, record 1, entry 0 of record 0, entry 1
    // of record 0.
    std::vector<ReplaceOutcome> precise;
    for (rapidjson::SizeType i = 0; i < document.Size(); ++i) {
        const JsonValue& record = document[i];
        ReplaceOutcome outcome;
        outcome.record = static_cast<int>(i);
        // A record that is no object still gets an outcome and uses up its index, so the next
        // record keeps its own asset.
        if (!record.IsObject()) {
            outcome.reason = "record is not an object";
            out.push_back(outcome);
            continue;
        }
        int type = 1;
        auto member = record.FindMember("type");
        if (member != record.MemberEnd() && member->value.IsInt()) type = member->value.GetInt();
        const std::string mainFile = stringOf(record, "main_file");
        // The type is settled in steps, and the last one wins. A record with type 2, a main_file
        // and a power_text object goes from 2 to 1 and then to 3, and its attributes are read from
        // power_text.
        if (type == 2 && !mainFile.empty()) type = 1;
        const JsonValue* attr = objectOf(record, "power_text");
        if (attr != nullptr) {
            type = 3;
        } else {
            attr = objectOf(record, "attr");
        }
        outcome.type = type;
        const bool inAssets = i < assets.size();
        if (inAssets) outcome.target = assets[i].key;
        if (type == 1) {
            ReplaceSourceManager2::MediaAttr media;
            if (attr != nullptr) media = ReplaceSourceManager2::MediaAttr(*attr);
            outcome.attributes = mediaText(media);
            // The bounds test comes first because the later branches index assets[i].
            if (!inAssets) {
                outcome.reason = "index past the assets";
            } else if (mainFile.empty()) {
                outcome.reason = "no main_file";
            } else if (assets[i].sourceType != 1) {
                outcome.reason = "type mismatch";
            } else if (fileMissing(mainFile)) {
                outcome.reason = "missing file";
            }
        } else {
            // Without an attribute object a text record keeps empty attributes, whereas a media
            // record shows the defaults.
            if (attr != nullptr)
                outcome.attributes = textText(ReplaceSourceManager2::TextAttr(*attr));
            if (!inAssets) {
                outcome.reason = "index past the assets";
            } else if (type == 3 && assets[i].sourceType != 6) {
                // Type 3 can also come from the record's own "type", so a missing attribute object
                // is still possible after this test. The order decides the reason given: type 7
                // without an attr object reports "no attr object", and with one "unknown type".
                outcome.reason = "type mismatch";
            } else if (attr == nullptr) {
                outcome.reason = "no attr object";
            } else if (type == 3) {
                // Power text: the text asset's source takes the overrides.
            } else if (type != 2) {
                outcome.reason = "unknown type";
            } else if (!assets[i].replaceable || assets[i].replaceType != 2) {
                outcome.reason = "asset type not match";
            }
        }
        outcome.applied = outcome.reason.empty();
        out.push_back(outcome);
        // Entries are read even when the record itself was refused; only a record that is no
        // object has none.
        member = record.FindMember("replaces");
        if (member == record.MemberEnd() || !member->value.IsArray()) continue;
        int index = 0;
        for (const auto& entry : member->value.GetArray()) {
            ReplaceOutcome line;
            line.record = static_cast<int>(i);
            // Counts refused entries too, so the number is the position within "replaces".
            line.precise = index++;
            summariseEntry(entry, line);
            precise.push_back(line);
        }
    }
    out.insert(out.end(), precise.begin(), precise.end());
    return true;
}

}  // namespace Tolvane::Core
