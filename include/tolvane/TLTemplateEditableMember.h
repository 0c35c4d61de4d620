// One member of a template's editable-property tree as the inspection interface hands it out: a
// value copied from the template, either one editable property or a named group of members.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TLTemplateEditableMember {
    std::string memberId;
    std::string name;
    bool isGroup = false;
    int32_t index = 0;
    std::string groupId;  // where the member is placed

    // A property's (isGroup false): the stream it edits, how it is edited, and its values as
    // JSON text in the property model's own form (empty when the template gives none).
    std::string streamPath;
    int32_t controlType = 0;
    int32_t valueType = 0;
    bool is2D = false;
    std::string defaultValueJson;
    std::string minValueJson;
    std::string maxValueJson;
    std::map<std::string, std::string> menu;

    // A group's (isGroup true): its time range in seconds and the ids of its members, in order.
    double startTime = 0;
    double endTime = 0;
    std::vector<std::string> memberIds;
};
