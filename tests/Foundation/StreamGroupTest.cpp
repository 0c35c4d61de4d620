/*
 * Exercises the tree of animated property streams: groups keyed by match name, groups ordered by
 * index, the collectors that own a root group, and the change marks they carry. Tests first call
 * handleChanged() to acknowledge the initial changed state, then act and ask stateChanged(),
 * because a new object already reports itself as changed. The named and indexed groups differ in
 * which operations count as a change, and the tests pin those differences.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Render/Foundation/Properties/IndexedStreamCollector.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"

using namespace Tolvane::Core;

namespace {
// The display name has a default because many tests tell streams apart by match name or by pointer
// alone.
std::shared_ptr<KeyframeStream> stream(const char* matchName, const char* name = "Name") {
    return std::make_shared<KeyframeStream>(matchName, name, PropertyValue::kNumber);
}
}  // namespace

TEST(ChangeMarker, BitsAndCopies) {
    ChangeMarker marker;
    EXPECT_TRUE(marker.stateChanged());
    marker.handleChanged();
    EXPECT_FALSE(marker.stateChanged());
    marker.markChanged(4);
    EXPECT_TRUE(marker.stateChanged(4));
    EXPECT_FALSE(marker.stateChanged(1));
    // The copy does not take over the source's bits: bit 1 was acknowledged in the source and is
    // set again here. A copy therefore looks new to whoever polls it.
    ChangeMarker copy(marker);
    EXPECT_TRUE(copy.stateChanged(1));
    EXPECT_TRUE(copy.stateChanged(4));
    copy.removeChanged(1);
    EXPECT_FALSE(copy.stateChanged(1));
    // Without an argument every remaining bit is cleared, bit 4 included.
    copy.removeChanged();
    EXPECT_FALSE(copy.stateChanged());
}

TEST(NamedGroupStream, MembersByMatchName) {
    NamedGroupStream group("ADBE Effect Parade", "Effects");
    auto first = stream("ZE_Neon-0001", "First");
    auto second = stream("ZE_Neon-0001", "Second");
    group.addStream(first);
    group.addStream(second);
    // Both streams use the same match name, so the second replaces the first and the size stays 1.
    EXPECT_EQ(group.streamSize(), 1);
    EXPECT_EQ(group.stream("ZE_Neon-0001"), second);
    EXPECT_EQ(second->parent(), &group);

    // An existing keyframe stream is returned whatever name and type are asked for.
    EXPECT_EQ(group.addKeyframeStream("ZE_Neon-0001", "Other", PropertyValue::kColor), second);
    group.addStream(std::make_shared<NamedGroupStream>("ZE_Group", "Group"));
    // The key is taken by a group, not a keyframe stream, so the call yields null.
    EXPECT_EQ(group.addKeyframeStream("ZE_Group", "X", 5), nullptr);
    auto created = group.addKeyframeStream("ZE_Neon-0002", "Width", PropertyValue::kNumber);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->valueType(), PropertyValue::kNumber);
    // Unlike a stream passed to addStream(), one created by the group has no parent set, though it
    // counts as a member in the size check below.
    EXPECT_EQ(created->parent(), nullptr);

    // Copying by stream: the member under that key, or a deep copy filed there.
    auto source = stream("ZE_Neon-0003");
    // The keyframe gives the deep copy something to carry, checked through keyframeSize().
    source->addKeyframe(0, PropertyValue(1.0, 5), kInterpolatorLinear);
    auto filed = group.addKeyframeStreamByCopy(source);
    EXPECT_NE(filed, source);
    EXPECT_EQ(filed->keyframeSize(), 1);
    // The key is now occupied, so asking again returns the copy already filed and makes no new
    // one.
    EXPECT_EQ(group.addKeyframeStreamByCopy(source), filed);

    // A second key for the same stream lists it twice and is not a change.
    group.handleChanged();
    group.addMatchNameForStream("ZE_Alias", second);
    EXPECT_FALSE(group.stateChanged());
    // Keys are counted, not distinct streams: ZE_Neon-0001, ZE_Group, ZE_Neon-0002, ZE_Neon-0003
    // and ZE_Alias.
    EXPECT_EQ(group.streamSize(), 5);
    int seen = 0;
    for (const auto& member : group.streams()) seen += member == second ? 1 : 0;
    EXPECT_EQ(seen, 2);
}

TEST(NamedGroupStream, LookupsRemovalAndCopies) {
    NamedGroupStream group("root", "Root");
    // The nested group shares the display name "Opacity" and is added first, so the lookup by name
    // must pass over it to find the keyframe stream.
    auto nested = std::make_shared<NamedGroupStream>("a_nested", "Opacity");
    auto opacity = stream("b_opacity", "Opacity");
    group.addStream(nested);
    group.addStream(opacity);
    EXPECT_EQ(group.getKeyframeStreamByName("Opacity"), opacity);
    EXPECT_EQ(group.getKeyframeStreamByMatchName("a_nested"), nullptr);
    EXPECT_EQ(group.getKeyframeStreamByMatchName("b_opacity"), opacity);

    auto copy = std::dynamic_pointer_cast<NamedGroupStream>(group.copy());
    // Copying a group keeps its names but leaves its members behind.
    EXPECT_EQ(copy->streamSize(), 0);
    EXPECT_EQ(copy->matchName(), "root");

    group.handleChanged();
    // A named group is marked changed even when the key to remove does not exist; an indexed group
    // asked to remove an unknown stream is not.
    group.removeStream("missing");
    EXPECT_TRUE(group.stateChanged());
    group.removeStream(opacity);
    EXPECT_EQ(opacity->parent(), nullptr);
    EXPECT_EQ(group.streamSize(), 1);
    group.handleChanged();
    group.clear();
    EXPECT_TRUE(group.stateChanged());
}

TEST(IndexedGroupStream, OrderInsertionAndRemoval) {
    IndexedGroupStream group("masks", "Masks");
    auto a = stream("a");
    auto b = stream("b");
    auto c = stream("c");
    group.addStream(a);
    group.addStream(c);
    group.addStream(b, 1);
    EXPECT_EQ(group.stream(1), b);
    EXPECT_EQ(group.stream(9), nullptr);
    auto d = stream("d");
    // Index 1 above inserted b between a and c; an index past the end appends, so the order is now
    // a, b, c, d.
    group.addStream(d, 99);
    EXPECT_EQ(group.stream(3), d);

    group.removeStream(7);  // past the end: the last member goes
    EXPECT_EQ(group.streamSize(), 3);
    EXPECT_EQ(d->parent(), nullptr);
    group.handleChanged();
    group.removeStream(stream("unrelated"));
    EXPECT_FALSE(group.stateChanged());
    group.removeStream(b);
    EXPECT_TRUE(group.stateChanged());
    EXPECT_EQ(group.stream(1), c);

    IndexedGroupStream empty("e", "E");
    empty.handleChanged();
    // Removing by index marks the group changed even when there is nothing to remove.
    empty.removeStream(0u);
    EXPECT_TRUE(empty.stateChanged());
    group.handleChanged();
    group.clear();
    // Clearing an indexed group is not reported as a change, although its members are gone.
    // Clearing a named group is.
    EXPECT_FALSE(group.stateChanged());
    EXPECT_EQ(group.streamSize(), 0);
}

TEST(StreamCollector, ChangesAreAskedAndAcknowledgedDownward) {
    NamedStreamCollector collector("ADBE Transform", "Transform");
    auto inner = std::make_shared<IndexedGroupStream>("inner", "Inner");
    collector.streamGroup()->addStream(inner);
    auto leaf = stream("leaf");
    inner->addStream(leaf);

    // One call on the collector acknowledges the root group, the nested group and the leaf, so a
    // later mark can come only from the new keyframe.
    collector.handleChanged();
    EXPECT_FALSE(collector.stateChanged());
    EXPECT_FALSE(collector.streamGroup()->stateChanged());
    EXPECT_FALSE(leaf->stateChanged());

    leaf->addKeyframe(0, PropertyValue(1.0, 5), kInterpolatorLinear);
    // The leaf lies two groups down; the collector finds the mark by asking its members, not by
    // being notified.
    EXPECT_TRUE(collector.stateChanged());
    EXPECT_FALSE(inner->stateChanged(1));  // only the changed object carries the bit
    collector.handleChanged();
    EXPECT_FALSE(leaf->stateChanged());

    // A copy is changed and starts with an empty root group of the same names.
    NamedStreamCollector copy(collector);
    EXPECT_TRUE(copy.stateChanged());
    EXPECT_EQ(copy.streamGroup()->streamSize(), 0);
    EXPECT_EQ(copy.streamGroup()->matchName(), "ADBE Transform");
    // The copy owns a root group of its own, so adding streams to one collector does not affect
    // the other.
    EXPECT_NE(copy.streamGroup(), collector.streamGroup());

    IndexedStreamCollector indexed("masks", "Masks");
    indexed.streamGroup()->addStream(stream("m"));
    IndexedStreamCollector indexedCopy(indexed);
    EXPECT_EQ(indexedCopy.streamGroup()->streamSize(), 0);
}

TEST(BaseStream, FlagsAndAssignment) {
    auto a = stream("a", "A");
    a->handleChanged();
    a->setEnable(false);
    EXPECT_FALSE(a->enabled());
    EXPECT_TRUE(a->stateChanged());
    a->addFlag(BaseStream::kFlagEnabled);
    // The enabled state is one of the stream's flags, so setting the flag directly undoes
    // setEnable(false).
    EXPECT_TRUE(a->enabled());

    NamedGroupStream group("g", "G");
    auto b = stream("b", "B");
    group.addStream(b);
    // Acknowledged before the assignment, so that the changed state seen afterwards must come from
    // the assignment.
    b->handleChanged();
    *b = *a;
    EXPECT_EQ(b->matchName(), "a");
    EXPECT_EQ(b->parent(), &group);  // the target keeps its parent
    EXPECT_TRUE(b->stateChanged());
}
