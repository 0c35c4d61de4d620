/*
 * Reads a group's member ids and time range from JSON and searches the tree below it for
 * properties that target a given layer. Loading stores ids only; the search walks the objects
 * added through addEditableMember, so it finds nothing until they are linked. The recursive calls
 * share one path of open groups, which stops cycles and excessive depth.
 */
#include "Render/Sources/TemplateEditableGroup.h"

#include <algorithm>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateEditableProp.h"

namespace Tolvane::Core {

TemplateEditableGroup::TemplateEditableGroup() : TemplateEditableMember(true) {}

TemplateEditableGroup::TemplateEditableGroup(const JsonValue& json) : TemplateEditableMember(true) {
    loadFromJson(json);
}

void TemplateEditableGroup::loadFromJson(const JsonValue& json) {
    TemplateEditableMember::loadFromJson(json);
    const JsonValue* content = JsonReader::GetObject(json, "c");
    if (!content) return;
    for (const auto& member : content->GetObject()) {
        const std::string key = JsonReader::Name(member);
        if (key == "m" && member.value.IsArray()) {
            for (const auto& element : member.value.GetArray()) {
                std::string id;
                if (JsonReader::ToString(element, id)) mMemberIds.push_back(id);
            }
        } else if (key == "d" && member.value.IsArray() && member.value.Size() == 2) {
            double start = 0.0;
            double end = 0.0;
            // Both numbers must be readable before either is stored: [2, "x"] leaves the earlier
            // range whole.
            if (JsonReader::ToDouble(member.value[0], start) &&
                JsonReader::ToDouble(member.value[1], end)) {
                mStartTime = start;
                mEndTime = end;
            }
        }
    }
}

void TemplateEditableGroup::addEditableMember(std::shared_ptr<TemplateEditableMember> member) {
    mEditableMembers.push_back(std::move(member));
}

void TemplateEditableGroup::getMatchLayerProps(
    const std::string& compName, const std::string& layerId,
    std::vector<std::shared_ptr<TemplateEditableProp>>& out, const std::string& keyPrefix) const {
    std::vector<const TemplateEditableGroup*> path;
    collect(compName, layerId, out, keyPrefix, path);
}

void TemplateEditableGroup::collect(const std::string& compName, const std::string& layerId,
                                    std::vector<std::shared_ptr<TemplateEditableProp>>& out,
                                    const std::string& keyPrefix,
                                    std::vector<const TemplateEditableGroup*>& path) const {
    // The path holds just the groups now being walked, so a group reached through two separate
    // branches is entered twice and its matches are appended twice.
    if (std::find(path.begin(), path.end(), this) != path.end()) {
        ZELogWarn("Editable group %s contains itself; not entered again", mMemberId.c_str());
        return;
    }
    // The size counts the enclosing groups: the 64th level sees 63 and is entered, the 65th sees
    // 64 and is refused.
    if (path.size() >= kMaxGroupDepth) {
        ZELogWarn("Editable groups nested deeper than %zu; group %s not entered", kMaxGroupDepth,
                  mMemberId.c_str());
        return;
    }
    path.push_back(this);
    for (const auto& member : mEditableMembers) {
        if (auto group = AsGroup(member)) {
            group->collect(compName, layerId, out, keyPrefix, path);
        } else if (auto prop = AsProp(member)) {
            if (prop->matchLayer(compName, layerId, keyPrefix)) out.push_back(prop);
        }
    }
    // Without this, a group shared by two siblings would be mistaken for a cycle.
    path.pop_back();
}

}  // namespace Tolvane::Core
