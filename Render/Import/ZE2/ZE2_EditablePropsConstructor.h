// Builds the editable-property tree of a ZE2 template from its "editable_props" array.
#pragma once

#include <rapidjson/document.h>

#include <memory>
#include <vector>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class TemplateEditableMember;

class ZE2_EditablePropsConstructor {
public:
    // Most members read from one template; real templates expose a few dozen. It bounds the work
    // of the cycle check below on hostile input.
    static constexpr size_t kMaxEditableMembers = 10000;

    // Creates every member of the array (elements that are objects with an integer "t": 1 a
    // group, anything else a property), puts the members whose "g" is "outermost" into out at the
    // place their "i" gives (out has one place per such member; places nobody takes stay empty),
    // then gives every group, in the order of its member ids, the members those ids name.
    // A later member with the same id replaces an earlier one. A top-level member whose "i" is
    // outside the list is left out with a warning, and a link that would make a group contain
    // itself (directly or through other groups) is cut with a warning, so the tree stays a forest
    // and its shared pointers never form a cycle.
    static void ParseEditableProps(const JsonValue& props,
                                   std::vector<std::shared_ptr<TemplateEditableMember>>& out);
};

}  // namespace Tolvane::Core
