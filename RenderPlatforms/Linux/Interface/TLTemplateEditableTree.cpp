/*
 * Flattens a config's editable properties, where groups may contain further groups, into one list
 * of plain copies. Top-level entries are listed first, then the children of groups, level by
 * level. The top level refers to members by position in that list, while a group refers to its
 * children by member id. A member reached more than once is copied only the first time.
 */
#include "tolvane/TLTemplateEditableTree.h"

#include <memory>
#include <unordered_map>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "tolvane/TLConfigUtils.h"

using Tolvane::Core::TemplateEditableMember;

namespace {

// A missing value gives an empty string, which is not valid JSON, so readers can tell it from a
// value that was written.
std::string valueJson(const std::shared_ptr<Tolvane::Core::PropertyValue>& value) {
    if (!value) return std::string();
    Tolvane::Core::JsonStringBuffer buffer;
    Tolvane::Core::JsonWriter writer(buffer);
    value->toJson(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The member must not be null; both callers of the listing step check this. Fields that belong
// only to the other kind keep their defaults.
TLTemplateEditableMember copy(const std::shared_ptr<TemplateEditableMember>& member) {
    TLTemplateEditableMember result;
    result.memberId = member->memberId();
    result.name = member->name();
    result.isGroup = member->isGroup();
    result.index = member->index();
    result.groupId = member->groupId();
    if (auto prop = TemplateEditableMember::AsProp(member)) {
        result.streamPath = prop->streamPath();
        result.controlType = prop->controlType();
        result.valueType = prop->type();
        result.is2D = prop->is2D();
        result.defaultValueJson = valueJson(prop->defaultValue());
        result.minValueJson = valueJson(prop->minValue());
        result.maxValueJson = valueJson(prop->maxValue());
        result.menu = prop->menuDictionary();
    } else if (auto group = TemplateEditableMember::AsGroup(member)) {
        result.startTime = group->startTime();
        result.endTime = group->endTime();
        for (const auto& child : group->editableMembers()) {
            if (child) result.memberIds.push_back(child->memberId());
        }
    }
    return result;
}

}  // namespace

TLTemplateEditableTree TLTemplateEditableTree::fromConfig(const TLConfigUtils& utils) {
    TLTemplateEditableTree tree;
    // Position of each member already listed; it also stops a walk through groups that
    // contain one another.
    std::unordered_map<const TemplateEditableMember*, int> listed;
    // Also keeps the listed members alive during the walk, so that an address used as a key cannot
    // be reused by another member.
    std::vector<std::shared_ptr<TemplateEditableMember>> pending;
    auto list = [&](const std::shared_ptr<TemplateEditableMember>& member) {
        // The size before the append is the new member's position. For a known member emplace
        // changes nothing and returns the old place, so A, B, A yields 0, 1, 0.
        const auto [place, added] =
            listed.emplace(member.get(), static_cast<int>(tree.members.size()));
        if (added) {
            tree.members.push_back(copy(member));
            pending.push_back(member);
        }
        return place->second;
    };
    for (const auto& member : utils.getEditableProperties()) {
        // A null entry keeps its slot as -1, so topLevel stays aligned with the property list.
        tree.topLevel.push_back(member ? list(member) : -1);
    }
    // The list grows during the loop, which an index survives and an iterator might not.
    for (size_t i = 0; i < pending.size(); ++i) {
        if (auto group = TemplateEditableMember::AsGroup(pending[i])) {
            for (const auto& child : group->editableMembers()) {
                if (child) list(child);
            }
        }
    }
    return tree;
}
