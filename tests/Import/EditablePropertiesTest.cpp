/*
 * Feeds short JSON arrays to the editable-property constructor and checks the tree of groups and
 * properties that comes back. The parse helper runs the JSON reader and then the constructor, and
 * ids flattens one level of the result to text so a whole list can be compared at once. Two
 * further tests pin down pieces that need no JSON: stream paths, which tie a property to a
 * composition and layer, and the splitting of text at delimiters. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/ZE2_Utils.h"
#include "Render/Import/ZE2/ZE2_EditablePropsConstructor.h"
#include "Render/Sources/TemplateEditableGroup.h"
#include "Render/Sources/TemplateEditableProp.h"
#include "Render/Sources/TemplateStreamPathData.h"

namespace {

using namespace Tolvane::Core;
using Members = std::vector<std::shared_ptr<TemplateEditableMember>>;

// Text that is not a JSON array is reported with the text itself, but the test goes on with
// whatever the constructor makes of the document. The document is destroyed on return, so the
// members must not depend on it afterwards.
Members parse(const std::string& json) {
    JsonDocument doc;
    EXPECT_TRUE(JsonReader::ParseArray(json, doc)) << json;
    Members out;
    ZE2_EditablePropsConstructor::ParseEditableProps(doc, out);
    return out;
}

// A null member becomes "<empty>", so a gap in a list shows up at its position and is not
// dereferenced.
std::vector<std::string> ids(const Members& members) {
    std::vector<std::string> result;
    for (const auto& member : members) result.push_back(member ? member->memberId() : "<empty>");
    return result;
}

// The written text is a normal form, not a copy of the input: stray "$" are gone, "+4" becomes
// "4", and the "-1" after layer 7 is dropped. Just the first colon of a step separates number from
// name, so "4:a:b" keeps its second colon. With "5&3" the composition is "3", whereas "1&2&3"
// gives "1".
TEST(StreamPath, ParsesAndWritesBackAsTheTableSays) {
    const struct {
        const char* text;
        const char* comp;
        const char* layer;
        size_t steps;
        const char* written;
    } cases[] = {
        {"3:7$$0:ADBE Transform Group$$0:ADBE Opacity", "3", "7", 2,
         "3:7$$0:ADBE Transform Group$$0:ADBE Opacity"},
        {"5&3:7$$0:ADBE Transform Group$$0:ADBE Position", "3", "7", 2,
         "3:7$$0:ADBE Transform Group$$0:ADBE Position"},
        {"3:-2", "3", "-2", 0, "3:-2"},
        {"3:7-1$$0:ADBE Opacity", "3", "7", 1, "3:7$$0:ADBE Opacity"},
        {"$$3:7$$$0:ADBE Opacity$", "3", "7", 1, "3:7$$0:ADBE Opacity"},
        {"3:7$$ADBE Opacity", "3", "7", 1, "3:7$$0:DBE Opacity"},
        {"3::7", "3", "7", 0, "3:7"},
        {"1&2&3:4", "1", "4", 0, "1:4"},
        {"3:-2-1", "3", "-2", 0, "3:-2"},
        {"3:7$$+4:a:b$$ -1:c$$3", "3", "7", 3, "3:7$$4:a:b$$-1:c$$3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto path = TemplateStreamPathData::CreateStreamPathData(c.text);
        // The checks below dereference the path, so a null one ends the test here and the
        // remaining rows are not run.
        ASSERT_TRUE(path);
        EXPECT_EQ(path->compId(), c.comp);
        EXPECT_EQ(path->layerId(), c.layer);
        EXPECT_EQ(path->steps().size(), c.steps);
        EXPECT_EQ(path->generateStreamPath(), c.written);
    }
    // Each text lacks a usable composition and layer pair or has a piece too many. "1:2:3" fails
    // where "3::7" above passes, because empty pieces between colons do not count.
    for (const char* bad : {"3", "1:2:3", "", "$$$", "&&:1", "3:--"}) {
        EXPECT_FALSE(TemplateStreamPathData::CreateStreamPathData(bad)) << bad;
    }
    EXPECT_EQ(TemplateStreamPathData::CreateStreamPathData("12:1")->getCompIdNumber(), 12);
    // A composition id that does not start with a number still makes a valid path; its number
    // reads as 0.
    EXPECT_EQ(TemplateStreamPathData::CreateStreamPathData("x12:1")->getCompIdNumber(), 0);
}

TEST(ZE2Split, DropsEmptyPiecesAndTakesEveryDelimiterCharacter) {
    std::vector<std::string> out;
    ZE2_Utils::split(",,a,,b,", out, ",");
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
    out.clear();
    ZE2_Utils::split("one two;three", out, " ;");
    EXPECT_EQ(out, (std::vector<std::string>{"one", "two", "three"}));
    out.clear();
    // Neither an empty text nor one made of delimiters yields a piece, so nothing may be in the
    // list after both calls.
    ZE2_Utils::split("", out, ",");
    ZE2_Utils::split(",,,", out, ",");
    EXPECT_TRUE(out.empty());
    // With no delimiter characters there is nowhere to cut, and the text comes back as one piece.
    ZE2_Utils::split("whole", out, "");
    EXPECT_EQ(out, (std::vector<std::string>{"whole"}));
}

// Members whose "g" is "outermost" form the top level, ordered by "i" and not by their place in
// the text: "grp" has 0 and so precedes "b" with 1. "x" is reached through the group's "m" list
// instead. The entry whose "t" is a string and the bare 7 are dropped without disturbing the
// others.
TEST(EditableProperties, TopLevelByPositionAndGroupsLinkedAfterAllMembersExist) {
    Members top = parse(R"([
        {"t": 0, "id": "b", "g": "outermost", "i": 1},
        {"t": 0, "id": "x", "g": "grp"},
        {"t": 1, "id": "grp", "g": "outermost", "i": 0, "c": {"m": ["x", "nobody", "x"]}},
        {"t": "1", "id": "skipped", "g": "outermost", "i": 0},
        7
    ])");
    EXPECT_EQ(ids(top), (std::vector<std::string>{"grp", "b"}));
    auto group = TemplateEditableMember::AsGroup(top[0]);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->isGroup());
    // Listed twice, held twice; an id naming no member is passed over.
    EXPECT_EQ(ids(group->editableMembers()), (std::vector<std::string>{"x", "x"}));
    EXPECT_FALSE(TemplateEditableMember::AsProp(top[0]));
    EXPECT_TRUE(parse("[]").empty());
}

TEST(EditableProperties, DuplicateIdsLeaveAnEmptyPlaceAndBadPositionsAreSkipped) {
    Members top = parse(R"([
        {"t": 0, "id": "a", "g": "outermost", "i": 0},
        {"t": 0, "id": "a", "g": "outermost", "i": 1}
    ])");
    // Both entries reserve a place but share one id, and the member ends up at the later position,
    // 1. Place 0 stays null, so code that walks the top level has to check each pointer.
    EXPECT_EQ(ids(top), (std::vector<std::string>{"<empty>", "a"}));

    top = parse(R"([
        {"t": 0, "id": "a", "g": "outermost", "i": 5},
        {"t": 0, "id": "b", "g": "outermost", "i": -1},
        {"t": 0, "id": "c", "g": "outermost", "i": 0}
    ])");
    // Three outermost members give three places, 0 to 2. Positions 5 and -1 fall outside them, so
    // those members are left out, yet the list keeps its length.
    EXPECT_EQ(ids(top), (std::vector<std::string>{"c", "<empty>", "<empty>"}));
}

// "b" and "p" come after "a" in the text, so links must also resolve to later entries. An uncut
// cycle would send a recursive walk such as the search below round without end.
TEST(EditableProperties, GroupCyclesAreCutWhenTheTreeIsAssembled) {
    Members top = parse(R"([
        {"t": 1, "id": "a", "g": "outermost", "i": 0, "c": {"m": ["b", "a", "p"]}},
        {"t": 1, "id": "b", "c": {"m": ["a", "p"]}},
        {"t": 0, "id": "p", "c": {"p": "3:7$$0:ADBE Transform Group$$0:ADBE Position", "bt": 3, "v": [1, 2]}}
    ])");
    ASSERT_EQ(top.size(), 1u);
    auto a = TemplateEditableMember::AsGroup(top[0]);
    ASSERT_TRUE(a);
    // "a" names "b" first (kept), then itself (cut); "b" naming "a" back is cut as well.
    EXPECT_EQ(ids(a->editableMembers()), (std::vector<std::string>{"b", "p"}));
    auto b = TemplateEditableMember::AsGroup(a->editableMembers()[0]);
    EXPECT_EQ(ids(b->editableMembers()), (std::vector<std::string>{"p"}));
    std::vector<std::shared_ptr<TemplateEditableProp>> found;
    // The prefix "5&" goes before the path's own composition "3" and gives "5&3", which is the
    // composition asked for. The search does not remove repeats, so a property held by two groups
    // is found twice.
    a->getMatchLayerProps("5&3", "7", found, "5&");
    EXPECT_EQ(found.size(), 2u);  // once through "b", once directly
}

TEST(EditableProperties, PropertyFieldsAndValues) {
    Members top = parse(R"([
        {"t": 0, "id": "p", "n": "Position", "g": "outermost", "i": 0,
         "c": {"p": "3:7$$0:ADBE Transform Group$$0:ADBE Position", "pf": true, "t": 4, "bt": 3,
               "v": [10, 20], "a": {"mx": [100, 200], "mi": [0, 0],
               "ddc": {"Small": "1", "Big": "2", "Small": "3", "Number": 4}}}},
        {"t": 2, "id": "no_type", "g": "outermost", "i": 1, "c": {"v": 5, "pf": 1}},
        {"t": 0, "id": "blur", "g": "outermost", "i": 2, "c": {"p": "1:2$$0:ADBE Effect Parade$$0:ADBE Fast Blur-0001", "bt": 5, "v": 10}}
    ])");
    ASSERT_EQ(top.size(), 3u);
    auto p = TemplateEditableMember::AsProp(top[0]);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name(), "Position");
    EXPECT_TRUE(p->is2D());
    EXPECT_EQ(p->controlType(), 4);
    EXPECT_EQ(p->type(), 3);
    ASSERT_TRUE(p->defaultValue());
    EXPECT_EQ(p->defaultValue()->type(), 3);  // spatial 2D
    EXPECT_EQ(p->defaultValue()->vec2().y, 20.0f);
    ASSERT_TRUE(p->maxValue());
    EXPECT_EQ(p->maxValue()->vec2().x, 100.0f);
    // The first "Small" wins over the later one, and "Number" is left out because its value is not
    // a string.
    EXPECT_EQ(p->menuDictionary(),
              (std::map<std::string, std::string>{{"Big", "2"}, {"Small", "1"}}));
    EXPECT_TRUE(p->matchLayer("5&3", "7", "5&"));
    EXPECT_FALSE(p->matchLayer("5&3", "8", "5&"));
    // The prefixed composition is "5&3", so asking for plain "3" with the same prefix finds no
    // match.
    EXPECT_FALSE(p->matchLayer("3", "7", "5&"));

    auto noType = TemplateEditableMember::AsProp(top[1]);
    // A "t" of 2 yields a property here, just as 0 does.
    ASSERT_TRUE(noType);
    EXPECT_FALSE(noType->defaultValue());  // no "bt": no default
    EXPECT_FALSE(noType->is2D());          // "pf" must be a boolean
    // Without a "p" there is no stream path to compare, so the property matches no layer, even
    // with an empty prefix.
    EXPECT_FALSE(noType->matchLayer("3", "7", ""));

    auto blur = TemplateEditableMember::AsProp(top[2]);
    ASSERT_TRUE(blur && blur->defaultValue());
    EXPECT_DOUBLE_EQ(blur->defaultValue()->number(), 5.0);  // Fast Blur values are halved
}

// A "d" list of one or three numbers is ignored as a whole, leaving the times at 0, rather than
// being read as far as it goes.
TEST(EditableProperties, GroupTimeRangeNeedsExactlyTwoNumbers) {
    Members top = parse(R"([
        {"t": 1, "id": "two", "g": "outermost", "i": 0, "c": {"d": [1.5, 3]}},
        {"t": 1, "id": "one", "g": "outermost", "i": 1, "c": {"d": [1.5]}},
        {"t": 1, "id": "three", "g": "outermost", "i": 2, "c": {"d": [1, 2, 3]}}
    ])");
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(TemplateEditableMember::AsGroup(top[0])->startTime(), 1.5);
    EXPECT_EQ(TemplateEditableMember::AsGroup(top[0])->endTime(), 3.0);
    EXPECT_EQ(TemplateEditableMember::AsGroup(top[1])->endTime(), 0.0);
    EXPECT_EQ(TemplateEditableMember::AsGroup(top[2])->startTime(), 0.0);
}

}  // namespace
