/*
 * Copies the engine's tree of editable members into interface objects that hold plain values. A
 * group is walked depth first: child groups are built by the same code one level down, and child
 * properties are copied with their values converted, in the order of the engine's list. One path
 * of the groups being walked is shared by the whole recursion and stops cycles.
 */
#include "tolvane/TLEditableMember.h"

#include <algorithm>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "tolvane/TLStreamData.h"

using Tolvane::Core::TemplateEditableGroup;
using Tolvane::Core::TemplateEditableMember;

TLEditableMember::TLEditableMember(const std::shared_ptr<TemplateEditableMember>& member) {
    if (!member) return;
    mMemberId = member->memberId();
    mName = member->name();
    mGroupId = member->groupId();
    mIndex = member->index();
    mIsGroup = member->isGroup();
}

// A null property assigns nothing; the base constructor makes the same test before it reads the
// pointer.
TLEditableProp::TLEditableProp(const std::shared_ptr<Tolvane::Core::TemplateEditableProp>& prop)
    : TLEditableMember(prop) {
    if (!prop) return;
    mType = static_cast<unsigned>(prop->type());
    mStreamPath = prop->streamPath();
    mControlType = prop->controlType();
    mIs2D = prop->is2D();
    mDefaultValue = TLStreamData::convertPropertyValueToOC(prop->defaultValue());
    mMaxValue = TLStreamData::convertPropertyValueToOC(prop->maxValue());
    mMinValue = TLStreamData::convertPropertyValueToOC(prop->minValue());
    mMenuDictionary = prop->menuDictionary();
}

// Starts a walk with an empty path, so this group is the root for the cycle test.
TLEditableGroup::TLEditableGroup(const std::shared_ptr<TemplateEditableGroup>& group)
    : TLEditableMember(group) {
    std::vector<const TemplateEditableGroup*> path;
    fill(group, path);
}

TLEditableGroup::TLEditableGroup(const std::shared_ptr<TemplateEditableGroup>& group,
                                 std::vector<const TemplateEditableGroup*>& path)
    : TLEditableMember(group) {
    fill(group, path);
}

void TLEditableGroup::fill(const std::shared_ptr<TemplateEditableGroup>& group,
                           std::vector<const TemplateEditableGroup*>& path) {
    if (!group) return;
    mStartTime = group->startTime();
    mEndTime = group->endTime();
    // Pushed before the children are looked at, so that a group holding itself directly is caught
    // too.
    path.push_back(group.get());
    for (const auto& member : group->editableMembers()) {
        if (auto child = TemplateEditableMember::AsGroup(member)) {
            // Just the ancestors are compared, so a group reached through two separate branches is
            // copied twice. If A holds B and B holds A, the path is A, B when A turns up again,
            // and the copy ends as A holding B.
            if (std::find(path.begin(), path.end(), child.get()) != path.end()) {
                ZELogWarn("editable group '%s' contains itself; the cycle is cut",
                          child->memberId().c_str());
                continue;
            }
            mEditableMembers.push_back(
                std::shared_ptr<TLEditableGroup>(new TLEditableGroup(child, path)));
        } else if (auto prop = TemplateEditableMember::AsProp(member)) {
            mEditableMembers.push_back(std::make_shared<TLEditableProp>(prop));
        }
    }
    // Taken off again so that a sibling may hold this group without being taken for a cycle.
    path.pop_back();
}
