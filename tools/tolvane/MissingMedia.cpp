/*
 * Reports names a command could not use, as one warning line on stderr and as string arrays in its
 * JSON summary. Both JSON functions go through one helper and differ only in the key, so the
 * writer must be inside an open object.
 */
#include "MissingMedia.h"

#include <cstdio>

namespace TolvaneHost {

void warnMissingMedia(const Command& command, const std::vector<std::string>& names) {
    if (names.empty()) return;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    std::fprintf(stderr, "tolvane %s: warning: left out, cannot be used: %s\n",
                 command.name.c_str(), list.c_str());
}

namespace {

void writeNames(rapidjson::Writer<rapidjson::StringBuffer>& json, const char* key,
                const std::vector<std::string>& names) {
    json.Key(key);
    json.StartArray();
    // Passing the length keeps a name whole even if it holds a null byte.
    for (const std::string& name : names)
        json.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    json.EndArray();
}

}  // namespace

void writeMissingMedia(rapidjson::Writer<rapidjson::StringBuffer>& json,
                       const std::vector<std::string>& names) {
    writeNames(json, "missing", names);
}

void writeUndrawnItems(rapidjson::Writer<rapidjson::StringBuffer>& json,
                       const std::vector<std::string>& kinds) {
    writeNames(json, "notDrawn", kinds);
}

}  // namespace TolvaneHost
