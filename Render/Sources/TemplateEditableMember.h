// One node of the editable-property tree of a ZE2 template (the "editable_props" array): the base
// of `TemplateEditableProp` (one editable stream) and `TemplateEditableGroup` (a named group of
// members with a time range).
//
// Members are always owned through shared pointers made for their concrete class, so the
// destructor is deliberately not virtual; `isGroup` tells the two kinds apart and the down-casts
// below yield null for the other kind. The tree is built once when the template is read and is
// read-only afterwards, so it may be read from any thread.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class TemplateEditableProp;
class TemplateEditableGroup;

class TemplateEditableMember {
public:
    // Reads "t" (integer; 1 means group), "id", "n", "g" (strings) and "i" (integer), in document
    // order; members of another type are ignored.
    virtual void loadFromJson(const JsonValue& json);

    const std::string& memberId() const { return mMemberId; }
    const std::string& name() const { return mName; }
    bool isGroup() const { return mIsGroup; }
    int32_t index() const { return mIndex; }
    const std::string& groupId() const { return mGroupId; }

    // The member as its concrete class, or null when it is of the other kind.
    static std::shared_ptr<TemplateEditableProp> AsProp(
        const std::shared_ptr<TemplateEditableMember>& member);
    static std::shared_ptr<TemplateEditableGroup> AsGroup(
        const std::shared_ptr<TemplateEditableMember>& member);

protected:
    explicit TemplateEditableMember(bool isGroup) : mIsGroup(isGroup), mGroupClass(isGroup) {}
    ~TemplateEditableMember() = default;

    std::string mMemberId;
    std::string mName;
    bool mIsGroup = false;
    int32_t mIndex = 0;
    std::string mGroupId;  // "outermost" for the top level

private:
    // The concrete class, fixed at construction; the down-casts rely on it rather than on the
    // "t" read from JSON, which a caller could set on either class.
    const bool mGroupClass;
};

}  // namespace Tolvane::Core
