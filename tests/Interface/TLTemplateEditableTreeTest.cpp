/*
 * Flattens a template's editable groups and properties into one list and checks its order, links
 * and field values. Each test pastes a JSON array into a minimal ze.json, lets TLConfigUtils read
 * the folder, and builds the tree from that config. Members refer to each other by id, while the
 * top level refers to them by position in the member list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "tolvane/TLConfigUtils.h"
#include "tolvane/TLTemplateEditableTree.h"

namespace {

using TolvaneTest::CodecScratch;

// A ZE2 template whose editable properties are the given array.
std::string templateWith(const std::string& editableProps) {
    // The array is pasted in unquoted, so the argument has to be valid JSON text itself.
    return R"({"config_v": 3, "type": 1, "fps": 25, "main": "main",
        "comps": [{"id": 1, "name": "main", "fps": 25, "duration": 50, "size": [64, 64],
                   "layers": [{"l": 0, "f": 1, "a": 1, "s": "photo", "r": [0, 0, 2]}]}],
        "assets": [{"key": "photo", "type": 1, "name": "a.png", "size": [8, 8]}],
        "editable_props": )" +
           editableProps + "}";
}

std::vector<std::string> ids(const TLTemplateEditableTree& tree) {
    std::vector<std::string> result;
    for (const auto& member : tree.members) result.push_back(member.memberId);
    return result;
}

TEST(TLTemplateEditableTree, ListsEveryMemberOnceBreadthFirst) {
    CodecScratch folder;
    // Top level: group "g" at 0, nothing at 1 ("r" asks for a place that does not exist),
    // property "q" at 2; "g" holds "p", "q" and "p" again, and "p" is a group holding "g" back
    // (a cycle the reader cuts).
    folder.write("ze.json", templateWith(R"([
        {"t": 1, "id": "g", "n": "Group", "g": "outermost", "i": 0,
         "c": {"m": ["p", "q", "p"], "d": [0.5, 1.5]}},
        {"t": 0, "id": "q", "n": "Opacity", "g": "outermost", "i": 2,
         "c": {"p": "1:1$$0:ADBE Transform Group$$0:ADBE Opacity", "t": 1, "bt": 5, "v": 80,
               "a": {"mi": 0, "mx": 100, "ddc": {"Half": "50"}}}},
        {"t": 1, "id": "p", "g": "g", "c": {"m": ["g"]}},
        {"t": 0, "id": "r", "g": "outermost", "i": 7}
    ])"));
    auto utils = TLConfigUtils::createWithFolder(folder.folder(), 0);
    ASSERT_TRUE(utils && utils->isValid());
    const TLTemplateEditableTree tree = TLTemplateEditableTree::fromConfig(*utils);
    // One entry per top-level place: place 0 is members[0] ("g"), place 1 is empty and so -1,
    // place 2 is members[1] ("q"). The request of "r" for place 7 neither lengthens the list nor
    // adds a member.
    EXPECT_EQ(tree.topLevel, (std::vector<int>{0, -1, 1}));
    // The top level comes first, then what "g" holds: "p" is new, while "q" and the second "p" are
    // already listed.
    EXPECT_EQ(ids(tree), (std::vector<std::string>{"g", "q", "p"}));
    ASSERT_EQ(tree.members.size(), 3u);

    const TLTemplateEditableMember& group = tree.members[0];
    EXPECT_TRUE(group.isGroup);
    EXPECT_EQ(group.name, "Group");
    EXPECT_EQ(group.groupId, "outermost");
    EXPECT_EQ(group.startTime, 0.5);
    EXPECT_EQ(group.endTime, 1.5);
    // Only the member list drops duplicates; a group keeps its own ids in order, repeats included.
    EXPECT_EQ(group.memberIds, (std::vector<std::string>{"p", "q", "p"}));

    const TLTemplateEditableMember& prop = tree.members[1];
    EXPECT_FALSE(prop.isGroup);
    // The index is the place asked for in the template, not the position in members, which is 1
    // here.
    EXPECT_EQ(prop.index, 2);
    EXPECT_EQ(prop.streamPath, "1:1$$0:ADBE Transform Group$$0:ADBE Opacity");
    EXPECT_EQ(prop.controlType, 1);
    EXPECT_EQ(prop.valueType, 5);
    // Numbers come back as JSON text in floating-point form, so the 80 of the template reads
    // "80.0".
    EXPECT_EQ(prop.defaultValueJson, "80.0");
    EXPECT_EQ(prop.minValueJson, "0.0");
    EXPECT_EQ(prop.maxValueJson, "100.0");
    EXPECT_EQ(prop.menu, (std::map<std::string, std::string>{{"Half", "50"}}));

    EXPECT_TRUE(tree.members[2].memberIds.empty());  // the way back to "g" is cut
}

TEST(TLTemplateEditableTree, EmptyWithoutEditableProperties) {
    CodecScratch folder;
    folder.write("ze.json", templateWith("[]"));
    auto utils = TLConfigUtils::createWithFolder(folder.folder(), 0);
    ASSERT_TRUE(utils && utils->isValid());
    const TLTemplateEditableTree tree = TLTemplateEditableTree::fromConfig(*utils);
    // With no properties there are no places either, not even a -1 entry.
    EXPECT_TRUE(tree.topLevel.empty());
    EXPECT_TRUE(tree.members.empty());
}

}  // namespace
