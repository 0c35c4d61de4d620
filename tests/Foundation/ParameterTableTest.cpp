/*
 * Exercises a parameter table from its row descriptions to the fields of an owning struct.
 * Creating from the table fills a group with keyed streams and a row-indexed list of the same
 * streams; loading then evaluates those streams at a time in milliseconds, converts units, holds
 * the result to the row's range and writes the fields. The probe struct supplies one static table
 * to the tests, while streams and owners are built afresh, so keyframes set in one test do not
 * reach another. Streams must be created before a load, and a group must be copied before the
 * streams that go with it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "Render/Foundation/Interpolators/ProgressInterpolator.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using TolvaneTest::CapturedStdout;
using TolvaneTest::CountOccurrences;

namespace {

// Tags the value with the code that the numeric, percent, menu, integer and checkbox rows expect;
// setConstant refuses a value of another code.
PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// An owner with one field of every kind, described by one table.
struct Probe {
    // These are positions in the table, counted from 0, and must keep the order of the rows in
    // Parameters(). They are not the numbers in the keys: kAngle is 9, but its key ends in 0014.
    enum Parameter {
        kSize,
        kOpacity,
        kMode,
        kSteps,
        kInvert,
        kTint,
        kCentre,
        kOrigin,
        kSource,
        kAngle
    };

    // The fields hold converted values: opacity is a factor where its row speaks of percent, and
    // mode is an index from 0 where its row counts choices from 1. Several initial values differ
    // from the row defaults, such as the centre at 0, 0 against 960, 540, so a load that skipped
    // them would show.
    float mSize = 10.0f;
    float mOpacity = 1.0f;
    int32_t mMode = 1;
    int32_t mSteps = 4;
    bool mInvert = false;
    ColorT<float> mTint{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2T<float> mCentre{0.0f, 0.0f};
    Vec3T<float> mOrigin{0.0f, 0.0f, 0.0f};
    std::string mSource;
    float mAngle = 0.0f;

    // Built on the first call and shared from then on, so the table has to stay free of anything
    // that belongs to one owner or one set of streams.
    static const ParameterTable<Probe>& Parameters() {
        using Row = ParameterTable<Probe>::Row;
        // A row's number becomes a four-digit suffix on the group's key, so 12 gives
        // "TL_Probe-0012"; a row given text, like Origin, uses that text as its whole key. Gaps in
        // the numbers are harmless because lookups by row go by position. Steps and Angle carry no
        // range, which decides what they fall back to when a value cannot be held.
        static const ParameterTable<Probe> table({
            Row::Number(1, "Size", &Probe::mSize, 10.0, 0.0, 100.0),
            Row::Percent(2, "Opacity", &Probe::mOpacity, 100.0, 0.0, 100.0),
            Row::Menu(3, "Mode", &Probe::mMode, 2, 3),
            Row::Integer(4, "Steps", &Probe::mSteps, 4),
            Row::Checkbox(5, "Invert", &Probe::mInvert, false),
            Row::Color(7, "Tint", &Probe::mTint, ColorT<float>(1.0f, 0.5f, 0.25f, 1.0f)),
            Row::Point2D(12, "Centre", &Probe::mCentre, Vec2T<float>(960.0f, 540.0f)),
            Row::Point3D("TL Probe Origin", "Origin", &Probe::mOrigin,
                         Vec3T<float>(1.0f, 2.0f, 3.0f)),
            Row::Layer(13, "Source Layer", &Probe::mSource),
            Row::Number(14, "Angle", &Probe::mAngle, 45.0),
        });
        return table;
    }
};

// Holds the group and the row list together, since create() puts each stream in both. The
// constructor body runs after both members exist, so a declared ProbeStreams is ready for loading.
struct ProbeStreams {
    NamedGroupStream group{"TL_Probe", "Probe"};
    ParameterStreams streams;
    ProbeStreams() { Probe::Parameters().create(group, streams); }
};

TEST(ParameterTable, TableYieldsKeyedStreamsWithDefaultsAndRanges) {
    ProbeStreams probe;
    struct Case {
        Probe::Parameter row;
        const char* key;
        const char* name;
        int type;
    };
    // The expected keys are written out in full, so a change to how they are formed fails here.
    // Menu, integer and checkbox rows all share the plain number code; only the conversion on load
    // tells them apart.
    const Case cases[] = {
        {Probe::kSize, "TL_Probe-0001", "Size", PropertyValue::kNumber},
        {Probe::kOpacity, "TL_Probe-0002", "Opacity", PropertyValue::kNumber},
        {Probe::kMode, "TL_Probe-0003", "Mode", PropertyValue::kNumber},
        {Probe::kSteps, "TL_Probe-0004", "Steps", PropertyValue::kNumber},
        {Probe::kInvert, "TL_Probe-0005", "Invert", PropertyValue::kNumber},
        {Probe::kTint, "TL_Probe-0007", "Tint", PropertyValue::kColor},
        {Probe::kCentre, "TL_Probe-0012", "Centre", PropertyValue::kSpatial2D},
        {Probe::kOrigin, "TL Probe Origin", "Origin", PropertyValue::kSpatial3D},
        {Probe::kSource, "TL_Probe-0013", "Source Layer", PropertyValue::kString},
        {Probe::kAngle, "TL_Probe-0014", "Angle", PropertyValue::kNumber},
    };
    ASSERT_EQ(probe.streams.size(), Probe::Parameters().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Looks the stream up by key in the group, then compares it with the one found by row:
        // both must be the same object, or keyframes added through one route would be missed by
        // the other.
        const std::shared_ptr<KeyframeStream> stream =
            probe.group.getKeyframeStreamByMatchName(c.key);
        // A fatal check, because the lines after it dereference the stream.
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream, probe.streams.stream(c.row));
        EXPECT_EQ(stream->name(), c.name);
        EXPECT_EQ(stream->valueType(), c.type);
        ASSERT_NE(stream->defaultValue(), nullptr);
    }
    EXPECT_EQ(probe.group.streamSize(), 10);
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kSize)->defaultValue()->number(), 10.0);
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kSize)->minValue()->number(), 0.0);
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kSize)->maxValue()->number(), 100.0);
    // A menu's range is its choices, 1-based as the template writes them.
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kMode)->defaultValue()->number(), 2.0);
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kMode)->minValue()->number(), 1.0);
    EXPECT_DOUBLE_EQ(probe.streams.stream(Probe::kMode)->maxValue()->number(), 3.0);
    // A row without a range has a null minimum, so callers must test the pointer before reading a
    // number from it.
    EXPECT_EQ(probe.streams.stream(Probe::kSteps)->minValue(), nullptr);
    EXPECT_TRUE(probe.streams.stream(Probe::kTint)
                    ->defaultValue()
                    ->color()
                    .equal(ColorT<float>(1.0f, 0.5f, 0.25f, 1.0f)));
    EXPECT_EQ(probe.streams.stream(Probe::kOrigin)->defaultValue()->vec3().z, 3.0f);
    // A row index beyond the table gives a null stream.
    EXPECT_EQ(probe.streams.stream(99), nullptr);
}

TEST(ParameterTable, ReadWithoutKeyframesGivesTheDefaultsConverted) {
    ProbeStreams probe;
    Probe owner;
    // The field starts at 10, which is also the row's default, so it is moved to -1 first; only a
    // real write by load can bring back 10.
    owner.mSize = -1.0f;
    Probe::Parameters().load(probe.streams, 0, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 10.0f);
    EXPECT_FLOAT_EQ(owner.mOpacity, 1.0f);  // 100 % is a factor of 1
    EXPECT_EQ(owner.mMode, 1);              // choice 2 is index 1
    EXPECT_EQ(owner.mSteps, 4);
    EXPECT_FALSE(owner.mInvert);
    EXPECT_TRUE(owner.mTint.equal(ColorT<float>(1.0f, 0.5f, 0.25f, 1.0f)));
    EXPECT_FLOAT_EQ(owner.mCentre.x, 960.0f);
    EXPECT_FLOAT_EQ(owner.mCentre.y, 540.0f);
    EXPECT_FLOAT_EQ(owner.mOrigin.y, 2.0f);
    EXPECT_EQ(owner.mSource, "");
}

TEST(ParameterTable, ReadAtTheMidpointOfAKeyframePairGivesTheMidValue) {
    ProbeStreams probe;
    // Linear keys at 0 ms and 1000 ms, read at 500 ms: halfway between each pair.
    probe.streams.stream(Probe::kSize)->addKeyframe(0, number(20.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kSize)->addKeyframe(1000, number(60.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kOpacity)->addKeyframe(0, number(0.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kOpacity)->addKeyframe(1000, number(50.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kTint)
        ->addKeyframe(0, PropertyValue(ColorT<float>(0.0f, 0.0f, 0.0f, 1.0f)), kInterpolatorLinear);
    probe.streams.stream(Probe::kTint)
        ->addKeyframe(1000, PropertyValue(ColorT<float>(1.0f, 0.5f, 0.0f, 1.0f)),
                      kInterpolatorLinear);
    // The keys 2 and 7 put the midpoint at 4.5, which shows that interpolation runs on the
    // unrounded number and that the cut to an integer comes last.
    probe.streams.stream(Probe::kSteps)->addKeyframe(0, number(2.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kSteps)->addKeyframe(1000, number(7.0), kInterpolatorLinear);
    Probe owner;
    Probe::Parameters().load(probe.streams, 500, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 40.0f);     // (20 + 60) / 2
    EXPECT_FLOAT_EQ(owner.mOpacity, 0.25f);  // 25 %
    EXPECT_FLOAT_EQ(owner.mTint.r, 0.5f);
    EXPECT_FLOAT_EQ(owner.mTint.g, 0.25f);
    EXPECT_FLOAT_EQ(owner.mTint.b, 0.0f);
    EXPECT_FLOAT_EQ(owner.mTint.a, 1.0f);
    EXPECT_EQ(owner.mSteps, 4);  // 4.5 truncated
    // The ends give the key values themselves.
    Probe::Parameters().load(probe.streams, 1000, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 60.0f);
    // Going back from 1000 to 0 with the same owner shows that a load depends on the time asked
    // for, not on the one loaded before.
    Probe::Parameters().load(probe.streams, 0, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 20.0f);
}

TEST(ParameterTable, ReadClampsToTheRangeInTheFieldsUnits) {
    // Inputs are in the stream's units and expected results in the field's. Opacity 120 is held to
    // 100 percent and becomes 1.0; mode 7 is held to choice 3 and becomes index 2, while mode 0
    // rises to choice 1 and becomes index 0.
    struct Case {
        double size;
        double opacity;
        double mode;
        float wantSize;
        float wantOpacity;
        int wantMode;
    };
    const Case cases[] = {
        {150.0, 120.0, 7.0, 100.0f, 1.0f, 2},  // above: the top of each range
        {-5.0, -10.0, 0.0, 0.0f, 0.0f, 0},     // below: the bottom
        {100.0, 100.0, 3.0, 100.0f, 1.0f, 2},  // the bounds themselves stay
        {50.0, 40.0, 1.0, 50.0f, 0.4f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // New streams for each case, so that a constant from the previous case cannot carry over.
        ProbeStreams probe;
        probe.streams.setConstant(Probe::kSize, number(c.size));
        probe.streams.setConstant(Probe::kOpacity, number(c.opacity));
        probe.streams.setConstant(Probe::kMode, number(c.mode));
        Probe owner;
        Probe::Parameters().load(probe.streams, 0, owner);
        EXPECT_FLOAT_EQ(owner.mSize, c.wantSize);
        EXPECT_FLOAT_EQ(owner.mOpacity, c.wantOpacity);
        EXPECT_EQ(owner.mMode, c.wantMode);
    }
}

TEST(ParameterTable, ReadHoldsNumbersTheFieldCannotHold) {
    // A number beyond the field's type (1e308 for a float or an int) or NaN gives the nearest end
    // of the row's range, or the default where the row has none or the value is NaN.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // What counts is whether the field's own type can hold the number. 1e9 fits both a float and a
    // 32-bit integer, so angle and steps keep it. -3e38 still fits a float but not an integer, so
    // angle keeps it while steps falls back to 4. Size and mode have ranges, so they end at a
    // bound for the large values and at their default only for NaN.
    struct Case {
        double value;
        float wantAngle;
        float wantSize;
        int wantSteps;
        int wantMode;
    };
    const Case cases[] = {
        {1e308, 45.0f, 100.0f, 4, 2},
        {-1e308, 45.0f, 0.0f, 4, 0},
        {nan, 45.0f, 10.0f, 4, 1},
        // Large numbers the fields can hold stay.
        {1e9, 1e9f, 100.0f, 1000000000, 2},
        {-3e38, -3e38f, 0.0f, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ProbeStreams probe;
        for (Probe::Parameter row : {Probe::kAngle, Probe::kSize, Probe::kSteps, Probe::kMode}) {
            probe.streams.setConstant(row, number(c.value));
        }
        Probe owner;
        Probe::Parameters().load(probe.streams, 0, owner);
        EXPECT_FLOAT_EQ(owner.mAngle, c.wantAngle);
        EXPECT_FLOAT_EQ(owner.mSize, c.wantSize);
        EXPECT_EQ(owner.mSteps, c.wantSteps);
        EXPECT_EQ(owner.mMode, c.wantMode);
    }
}

// One component that is not finite discards the whole value, not just that component. The tint's
// red of 0.5 is usable, yet the default red of 1.0 comes back with the rest; likewise the centre's
// y becomes 540 rather than 1.
TEST(ParameterTable, ReadHoldsVectorsWithComponentsThatAreNotFinite) {
    const float inf = std::numeric_limits<float>::infinity();
    ProbeStreams probe;
    probe.streams.setConstant(Probe::kTint, PropertyValue(ColorT<float>(0.5f, inf, 0.0f, 1.0f)));
    probe.streams.setConstant(
        Probe::kCentre,
        PropertyValue(Vec2T<float>(std::numeric_limits<float>::quiet_NaN(), 1.0f), true));
    probe.streams.setConstant(Probe::kOrigin, PropertyValue(Vec3T<float>(1.0f, 1.0f, -inf), true));
    Probe owner;
    Probe::Parameters().load(probe.streams, 0, owner);
    EXPECT_TRUE(owner.mTint.equal(ColorT<float>(1.0f, 0.5f, 0.25f, 1.0f)));
    EXPECT_FLOAT_EQ(owner.mCentre.x, 960.0f);
    EXPECT_FLOAT_EQ(owner.mCentre.y, 540.0f);
    EXPECT_FLOAT_EQ(owner.mOrigin.z, 3.0f);
}

// Three loads at different times must log each held row once, so playing many frames does not
// flood the log. Size stays within its range and must not be named.
TEST(ParameterTable, AHeldValueLogsOnceForItsRow) {
    ProbeStreams probe;
    probe.streams.setConstant(Probe::kAngle, number(1e308));
    probe.streams.setConstant(Probe::kSteps, number(-1e308));
    Probe owner;
    const std::string log = CapturedStdout([&] {
        for (int64_t ms = 0; ms < 3; ++ms) Probe::Parameters().load(probe.streams, ms, owner);
    });
    EXPECT_EQ(CountOccurrences(log, "TL_Probe-0014 (Angle)"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "TL_Probe-0004 (Steps)"), 1u) << log;
    EXPECT_EQ(CountOccurrences(log, "TL_Probe-0001"), 0u) << log;
}

TEST(ParameterTable, CopyKeepsKeyframesInNewStreams) {
    ProbeStreams probe;
    // A reference to the pointer in the model's row list, so the keys added here are the model's
    // own.
    const std::shared_ptr<KeyframeStream>& size = probe.streams.stream(Probe::kSize);
    size->addKeyframe(0, number(20.0), kInterpolatorLinear);
    size->addKeyframe(1000, number(60.0), kInterpolatorLinear);

    // The group is copied first because copyFrom needs the new group: the copied row list and that
    // group must end up sharing streams, just as the originals do.
    NamedGroupStream copyGroup(probe.group);
    ParameterStreams copy;
    copy.copyFrom(probe.streams, copyGroup);
    ASSERT_EQ(copy.size(), probe.streams.size());
    const std::shared_ptr<KeyframeStream>& copied = copy.stream(Probe::kSize);
    ASSERT_NE(copied, nullptr);
    // A different object from the model's stream, yet with its two keyframes and its range.
    EXPECT_NE(copied, size);
    EXPECT_EQ(copyGroup.getKeyframeStreamByMatchName("TL_Probe-0001"), copied);
    EXPECT_EQ(copied->keyframeSize(), 2);
    EXPECT_DOUBLE_EQ(copied->maxValue()->number(), 100.0);

    // The copy stands alone: changing the model leaves it as it was.
    size->clearKeyframes();
    // With the model's keys cleared, the copy still gives (20 + 60) / 2 = 40 at 500 ms; shared
    // keyframes would have left it at the default of 10.
    Probe owner;
    Probe::Parameters().load(copy, 500, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 40.0f);
}

TEST(ParameterTable, SetConstantReplacesTheKeyframes) {
    ProbeStreams probe;
    probe.streams.stream(Probe::kSize)->addKeyframe(0, number(20.0), kInterpolatorLinear);
    probe.streams.stream(Probe::kSize)->addKeyframe(1000, number(60.0), kInterpolatorLinear);
    // The constant removes both keys. Had they stayed, the load at 500 ms below would give 40
    // instead of 30.
    EXPECT_TRUE(probe.streams.setConstant(Probe::kSize, number(30.0)));
    EXPECT_EQ(probe.streams.stream(Probe::kSize)->keyframeSize(), 0);
    // A value of another code is refused and changes nothing; so is a row outside the table.
    EXPECT_FALSE(probe.streams.setConstant(Probe::kSize, PropertyValue(ColorT<float>())));
    // Row 42 is reported by the return value alone, and the 30 set earlier survives both refusals.
    EXPECT_FALSE(probe.streams.setConstant(42, number(1.0)));
    Probe owner;
    Probe::Parameters().load(probe.streams, 500, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 30.0f);
}

TEST(ParameterTable, KeyHeldByAGroupGivesNoStreamAndLeavesTheField) {
    NamedGroupStream group("TL_Probe", "Probe");
    // Takes the Size key before create() runs, and with a group rather than a keyframe stream.
    // create() then leaves that row null and carries on with the others, so rows keep their
    // positions.
    group.addStream(std::make_shared<NamedGroupStream>("TL_Probe-0001", "Taken"));
    ParameterStreams streams;
    Probe::Parameters().create(group, streams);
    EXPECT_EQ(streams.stream(Probe::kSize), nullptr);
    EXPECT_NE(streams.stream(Probe::kOpacity), nullptr);
    Probe owner;
    // 33 is neither the initial value nor the row's default, so finding it after the load proves
    // that a row without a stream is skipped, not reset.
    owner.mSize = 33.0f;
    Probe::Parameters().load(streams, 0, owner);
    EXPECT_FLOAT_EQ(owner.mSize, 33.0f);
    // A copy keeps the gap in its row.
    NamedGroupStream copyGroup(group);
    // copyFrom has to pass over the null row without shifting the later ones; Opacity is still
    // found at its own position.
    ParameterStreams copy;
    copy.copyFrom(streams, copyGroup);
    EXPECT_EQ(copy.stream(Probe::kSize), nullptr);
    EXPECT_NE(copy.stream(Probe::kOpacity), nullptr);
}

}  // namespace
