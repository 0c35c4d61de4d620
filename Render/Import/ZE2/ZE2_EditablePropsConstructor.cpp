/*
 * Builds a tree of editable members from a flat JSON array. A first pass creates the members and
 * indexes them by id, a second puts the "outermost" ones at the positions they ask for, and a
 * third links groups to the members they list. Linking waits until the end because a group may
 * list a member that comes later in the array.
 */
#include "Render/Import/ZE2/ZE2_EditablePropsConstructor.h"

#include <map>
#include <string>
#include <unordered_set>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"

namespace Tolvane::Core {

namespace {

// True when target is reachable from start through the group links made so far.
bool reaches(const std::shared_ptr<TemplateEditableMember>& start,
             const TemplateEditableGroup* target) {
    std::vector<const TemplateEditableGroup*> pending;
    std::unordered_set<const TemplateEditableGroup*> seen;
    // A start that is not a group leaves the stack empty and gives false. A start that is the
    // target itself gives true, which catches a group listing itself.
    if (auto group = TemplateEditableMember::AsGroup(start)) pending.push_back(group.get());
    while (!pending.empty()) {
        const TemplateEditableGroup* group = pending.back();
        pending.pop_back();
        if (group == target) return true;
        // Groups may share members, so one can be reached by several paths; it is expanded once.
        if (!seen.insert(group).second) continue;
        for (const auto& member : group->editableMembers()) {
            if (auto child = TemplateEditableMember::AsGroup(member))
                pending.push_back(child.get());
        }
    }
    return false;
}

}  // namespace

void ZE2_EditablePropsConstructor::ParseEditableProps(
    const JsonValue& props, std::vector<std::shared_ptr<TemplateEditableMember>>& out) {
    // Cleared before the type check, so a value that is not an array gives an empty list.
    out.clear();
    if (!props.IsArray()) return;

    std::map<std::string, std::shared_ptr<TemplateEditableGroup>> groups;
    std::map<std::string, std::shared_ptr<TemplateEditableMember>> members;
    std::map<std::string, std::shared_ptr<TemplateEditableMember>> topLevel;
    size_t count = 0;

    size_t read = 0;
    for (const auto& element : props.GetArray()) {
        if (read == kMaxEditableMembers) {
            ZELogWarn("More than %zu editable properties; the rest are ignored",
                      kMaxEditableMembers);
            break;
        }
        const JsonValue* kind = JsonReader::Find(element, "t");
        if (!kind || !JsonReader::IsInteger(*kind)) continue;
        int32_t t = 0;
        // Elements without an integer "t" were skipped above and do not use up the limit.
        ++read;
        std::shared_ptr<TemplateEditableMember> member;
        if (JsonReader::ToInt32(*kind, t) && t == 1) {
            auto group = std::make_shared<TemplateEditableGroup>(element);
            groups[group->memberId()] = group;
            member = group;
        } else {
            // Any integer other than 1 makes a plain property, including one that ToInt32 cannot
            // convert.
            member = std::make_shared<TemplateEditableProp>(element);
        }
        members[member->memberId()] = member;
        if (member->groupId() == "outermost") {
            topLevel[member->memberId()] = member;
            ++count;
        }
    }

    out.resize(count);
    for (const auto& [id, member] : topLevel) {
        int32_t index = member->index();
        // With three top-level members at positions 0, 2 and 5, count is 3: the member at 5 is
        // skipped and place 1 stays null, so readers of the list must expect null entries.
        if (index < 0 || static_cast<size_t>(index) >= count) {
            ZELogWarn("Editable property %s: position %d outside the %zu top-level places; skipped",
                      id.c_str(), index, count);
            continue;
        }
        out[static_cast<size_t>(index)] = member;
    }

    for (const auto& [id, group] : groups) {
        for (const std::string& memberId : group->memberIds()) {
            auto found = members.find(memberId);
            if (found == members.end()) continue;
            // Tested against the links made so far, before each new one, which keeps the graph
            // free of cycles. If A lists B and B lists A, A is handled first by id order and gets
            // B; then B is refused A, because A already reaches B.
            if (reaches(found->second, group.get())) {
                ZELogWarn("Editable group %s would contain itself through %s; link cut", id.c_str(),
                          memberId.c_str());
                continue;
            }
            group->addEditableMember(found->second);
        }
    }
}

}  // namespace Tolvane::Core
