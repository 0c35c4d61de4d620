/*
 * Checks that TextMoreOptions turns its keyframed render order into a value one lower, and that a
 * copy can be animated apart from its source. The tests add keyframes to the stream, call
 * prepareForFrame for a time and then read renderOrderValue for the result.
 */
#include <gtest/gtest.h>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Text/TextMoreOptions.h"

using namespace Tolvane::Core;

namespace {

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

}  // namespace

TEST(TextMoreOptions, RenderOrderIsZeroBased) {
    TextMoreOptions fresh;
    // Returns false although changed is true below, so the two must not be taken for one another.
    EXPECT_FALSE(fresh.prepareForFrame(TimeUnit(2.0, 30)));
    EXPECT_EQ(fresh.renderOrderValue, 0);
    EXPECT_TRUE(fresh.changed);
    EXPECT_NE(fresh.group->getKeyframeStreamByMatchName("ADBE Text Render Order"), nullptr);
    EXPECT_NE(fresh.group->getKeyframeStreamByMatchName("ADBE Text Anchor Point Align"), nullptr);

    TextMoreOptions options;
    options.renderOrder->addKeyframe(0, number(3), kInterpolatorHold);
    EXPECT_TRUE(options.prepareForFrame(TimeUnit(0.5, 30)));
    EXPECT_EQ(options.renderOrderValue, 2);
    // The hold keyframe still gives 2 at 0.6 s, so the second call has no change to report.
    EXPECT_FALSE(options.prepareForFrame(TimeUnit(0.6, 30)));
}

TEST(TextMoreOptions, CopiesShareNoStream) {
    TextMoreOptions source;
    source.renderOrder->addKeyframe(0, number(2), kInterpolatorHold);
    TextMoreOptions copy(source);
    EXPECT_NE(copy.renderOrder, source.renderOrder);
    copy.prepareForFrame(TimeUnit(1.0, 30));
    source.prepareForFrame(TimeUnit(1.0, 30));
    EXPECT_EQ(copy.renderOrderValue, source.renderOrderValue);
    EXPECT_EQ(copy.renderOrderValue, 1);
    // This keyframe at time 0 wins over the copied one: 3 gives 2 in the copy, while the source
    // stays at 1.
    copy.renderOrder->addKeyframe(0, number(3), kInterpolatorHold);
    copy.prepareForFrame(TimeUnit(1.0, 30));
    source.prepareForFrame(TimeUnit(1.0, 30));
    EXPECT_EQ(copy.renderOrderValue, 2);
    EXPECT_EQ(source.renderOrderValue, 1);
}
