// A group of editable members of a ZE2 template with the time range in which it applies. Its
// members are linked by the template reader from the ids listed in "c"."m".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Sources/TemplateEditableMember.h"

namespace Tolvane::Core {

class TemplateEditableProp;

class TemplateEditableGroup final : public TemplateEditableMember {
public:
    // Deepest nesting of groups that walks over the tree follow; it bounds the recursion that a
    // downloaded template could otherwise make as deep as it has groups.
    static constexpr size_t kMaxGroupDepth = 64;

    TemplateEditableGroup();
    // Reads the member fields, then the group's "c" part.
    explicit TemplateEditableGroup(const JsonValue& json);

    // Reads "c": "m" (array; its string elements are the member ids) and "d" (array of exactly
    // two numbers: start and end time).
    void loadFromJson(const JsonValue& json) override;

    // Appends, in member order and descending into nested groups at their place, every property
    // that matches the layer (TemplateEditableProp::matchLayer). A group that contains itself,
    // directly or through others, is not entered again.
    void getMatchLayerProps(const std::string& compName, const std::string& layerId,
                            std::vector<std::shared_ptr<TemplateEditableProp>>& out,
                            const std::string& keyPrefix) const;

    void addEditableMember(std::shared_ptr<TemplateEditableMember> member);
    const std::vector<std::shared_ptr<TemplateEditableMember>>& editableMembers() const {
        return mEditableMembers;
    }
    const std::vector<std::string>& memberIds() const { return mMemberIds; }
    double startTime() const { return mStartTime; }
    double endTime() const { return mEndTime; }

private:
    void collect(const std::string& compName, const std::string& layerId,
                 std::vector<std::shared_ptr<TemplateEditableProp>>& out,
                 const std::string& keyPrefix,
                 std::vector<const TemplateEditableGroup*>& path) const;

    std::vector<std::shared_ptr<TemplateEditableMember>> mEditableMembers;
    std::vector<std::string> mMemberIds;
    double mStartTime = 0.0;
    double mEndTime = 0.0;
};

}  // namespace Tolvane::Core
