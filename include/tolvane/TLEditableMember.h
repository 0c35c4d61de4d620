// The editable-property tree of a bound template as the editing access hands it out: each member
// a snapshot copied from the template, a group holding its members in order.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class TemplateEditableMember;
class TemplateEditableProp;
class TemplateEditableGroup;
}  // namespace Tolvane::Core

class TLEditableMember {
public:
    explicit TLEditableMember(const std::shared_ptr<Tolvane::Core::TemplateEditableMember>& member);
    virtual ~TLEditableMember() = default;

    const std::string& memberId() const { return mMemberId; }
    const std::string& name() const { return mName; }
    const std::string& groupId() const { return mGroupId; }
    int32_t index() const { return mIndex; }
    bool isGroup() const { return mIsGroup; }

private:
    std::string mMemberId;
    std::string mName;
    std::string mGroupId;
    int32_t mIndex = 0;
    bool mIsGroup = false;
};

class TLEditableProp : public TLEditableMember {
public:
    explicit TLEditableProp(const std::shared_ptr<Tolvane::Core::TemplateEditableProp>& prop);

    unsigned type() const { return mType; }
    const std::string& streamPath() const { return mStreamPath; }
    int32_t controlType() const { return mControlType; }
    bool is2D() const { return mIs2D; }
    // Nil when the template gives none.
    const TLValue& defaultValue() const { return mDefaultValue; }
    const TLValue& maxValue() const { return mMaxValue; }
    const TLValue& minValue() const { return mMinValue; }
    const std::map<std::string, std::string>& menuDictionary() const { return mMenuDictionary; }

private:
    unsigned mType = 0;
    std::string mStreamPath;
    int32_t mControlType = 0;
    bool mIs2D = false;
    TLValue mDefaultValue;
    TLValue mMaxValue;
    TLValue mMinValue;
    std::map<std::string, std::string> mMenuDictionary;
};

class TLEditableGroup : public TLEditableMember {
public:
    // A group met again inside itself (directly or through others) is left out there, with a
    // warning, so a cyclic tree gives a finite copy.
    explicit TLEditableGroup(const std::shared_ptr<Tolvane::Core::TemplateEditableGroup>& group);

    // TLEditableGroup or TLEditableProp objects, in member order.
    const std::vector<std::shared_ptr<TLEditableMember>>& editableMembers() const {
        return mEditableMembers;
    }
    double startTime() const { return mStartTime; }
    double endTime() const { return mEndTime; }

private:
    TLEditableGroup(const std::shared_ptr<Tolvane::Core::TemplateEditableGroup>& group,
                    std::vector<const Tolvane::Core::TemplateEditableGroup*>& path);
    void fill(const std::shared_ptr<Tolvane::Core::TemplateEditableGroup>& group,
              std::vector<const Tolvane::Core::TemplateEditableGroup*>& path);

    std::vector<std::shared_ptr<TLEditableMember>> mEditableMembers;
    double mStartTime = 0;
    double mEndTime = 0;
};
