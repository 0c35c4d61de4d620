// The editable-property tree of a template (ZE2 templates have one) as plain values: every
// member reachable from the top level once, and the top level as positions in that list.
// Members that several groups share appear once; a group names its members by id.
#pragma once

#include <vector>

#include "tolvane/TLTemplateEditableMember.h"

class TLConfigUtils;

struct TLTemplateEditableTree {
    // One entry per top-level place: the index of its member in `members`, or -1 for an empty
    // place.
    std::vector<int> topLevel;
    // Breadth first from the top level.
    std::vector<TLTemplateEditableMember> members;

    // The tree of the template utils has read; empty when it has none.
    static TLTemplateEditableTree fromConfig(const TLConfigUtils& utils);
};
