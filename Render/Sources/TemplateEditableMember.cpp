/*
 * Reads the fields shared by properties and groups, and provides the checked down-casts that tree
 * walks use to reach the concrete class. Loading may change the declared kind, mIsGroup, but the
 * casts ignore it and test mGroupClass.
 */
#include "Render/Sources/TemplateEditableMember.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"

namespace Tolvane::Core {

// A missing field keeps its current value, and when a key occurs twice the last readable value
// wins.
void TemplateEditableMember::loadFromJson(const JsonValue& json) {
    if (!json.IsObject()) return;
    for (const auto& member : json.GetObject()) {
        const std::string key = JsonReader::Name(member);
        int32_t number = 0;
        if (key == "t") {
            if (JsonReader::ToInt32(member.value, number))
                mIsGroup = number == 1;
            else if (JsonReader::IsInteger(member.value))
                mIsGroup = false;  // a large integer is not 1
        } else if (key == "id") {
            JsonReader::ToString(member.value, mMemberId);
        } else if (key == "n") {
            JsonReader::ToString(member.value, mName);
        } else if (key == "g") {
            JsonReader::ToString(member.value, mGroupId);
        } else if (key == "i") {
            JsonReader::ToInt32(member.value, mIndex);
        }
    }
}

std::shared_ptr<TemplateEditableProp> TemplateEditableMember::AsProp(
    const std::shared_ptr<TemplateEditableMember>& member) {
    if (!member || member->mGroupClass) return nullptr;
    // The unchecked cast is valid because the test above has excluded groups; the result shares
    // ownership with the argument.
    return std::static_pointer_cast<TemplateEditableProp>(member);
}

std::shared_ptr<TemplateEditableGroup> TemplateEditableMember::AsGroup(
    const std::shared_ptr<TemplateEditableMember>& member) {
    if (!member || !member->mGroupClass) return nullptr;
    return std::static_pointer_cast<TemplateEditableGroup>(member);
}

}  // namespace Tolvane::Core
