// How a camera layer is scaled into its composition by fit type, for a composition 1.5 times the
// camera's width and twice its height (and the other way round).
#include <gtest/gtest.h>

#include "Camera/CameraLayerFit.h"

using Tolvane::Core::CameraFitForType;
using Tolvane::Core::CameraLayerFit;

TEST(CameraLayerFit, ScaleAndFillByFitType) {
    struct Case {
        int fitType;
        float sx;
        float sy;
        bool setsScale;
        float scale;
        bool fill;
    };
    const Case cases[] = {
        {0, 1.5f, 2.0f, true, 2.0f, false},  {0, 2.0f, 1.5f, true, 2.0f, false},
        {1, 1.5f, 2.0f, true, 1.5f, true},   {1, 2.0f, 1.5f, true, 1.5f, true},
        {2, 1.5f, 2.0f, true, 1.5f, false},  {2, 2.0f, 1.5f, true, 1.5f, false},
        {3, 1.5f, 2.0f, true, 1.5f, false},  {3, 2.0f, 1.5f, true, 2.0f, false},
        {4, 2.0f, 1.5f, true, 2.0f, true},   {5, 1.5f, 2.0f, true, 2.0f, false},
        {5, 2.0f, 1.5f, true, 1.5f, false},  {6, 2.0f, 1.5f, true, 1.5f, true},
        {7, 1.5f, 2.0f, false, 1.0f, false}, {-1, 1.5f, 2.0f, false, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fit " << c.fitType << " sx " << c.sx);
        const CameraLayerFit fit = CameraFitForType(c.fitType, c.sx, c.sy);
        EXPECT_EQ(fit.setsScale, c.setsScale);
        if (c.setsScale) {
            EXPECT_FLOAT_EQ(fit.scale, c.scale);
        }
        EXPECT_EQ(fit.blurredFill, c.fill);
    }
}
