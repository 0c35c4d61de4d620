// Which shapes are meshed and which take the coverage route depends on the frame alone: a frame
// drawn after others in one tree, as an export draws them, has the pixels of the same frame drawn
// in a fresh tree, as `tolvane frame` draws it.
//
// The file (support/ShapeCostTemplates' BudgetDecidedFillsJson): nine layers of even-odd fills
// over 40 circles each, whose unions are built and fail the mesher's area check, then 24 fills
// whose unions the frame's budget admits one after another until it runs out, the rest painted
// from their coverage. The circles' unions take their work from the budget in the frame that
// builds them; were it not taken again in the frames that keep their result, more of the later
// fills would be meshed there than in a fresh frame. With 4 more such fills drawn first in frame
// 0 alone, frame 0 leaves more of the 24 to the coverage route than the later frames do: were
// they kept there, fewer would be meshed in the later frames than in fresh ones. Either way the
// meshed fills' edges differ from the painted ones' by a few levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/RenderContext.h"
#include "support/ShapeCostTemplates.h"
#include "support/TemplateTreeTest.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr double kFps = 10.0;

// Counts the occurrences of what in text.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class FrameAloneRoute : public TemplateTreeTest {
protected:
    // Frame k drawn by the context, its RGBA pixels.
    static std::vector<Rgba8> frame(RenderContext& context, int k) {
        context.draw(nullptr, TimeUnit(k / kFps, kFps));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        EXPECT_TRUE(output);
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }
};

}  // namespace

TEST_F(FrameAloneRoute, FramesDrawnInSequenceEqualFreshFramesWhereMeshesFailTheirCheck) {
    for (int early : {0, 4}) {
        SCOPED_TRACE(std::to_string(early) + " fills drawn first in frame 0");
        mFolder.write("data.json", BudgetDecidedFillsJson(24, early));
        std::vector<std::vector<Rgba8>> sequence;
        testing::internal::CaptureStdout();
        {
            std::unique_ptr<RenderContext> context = open();
            ASSERT_TRUE(context);
            for (int k = 0; k < 4; ++k) sequence.push_back(frame(*context, k));
        }
        const std::string log = testing::internal::GetCapturedStdout();
        // Every circle layer's union was built and failed its check, and the budget decided the
        // route of some later fill.
        EXPECT_EQ(count(log,
                        "outlines (its triangles do not cover its outlines exactly) takes the "
                        "coverage route"),
                  static_cast<int>(FailedCheckSeeds().size()))
            << log;
        EXPECT_NE(log.find("passes what is left of the frame's budget"), std::string::npos) << log;
        ASSERT_EQ(sequence[0].size(), 320u * 240u);

        for (int k = 1; k < 4; ++k) {
            testing::internal::CaptureStdout();
            std::vector<Rgba8> fresh;
            {
                std::unique_ptr<RenderContext> context = open();
                if (context) fresh = frame(*context, k);
            }
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(fresh.size(), sequence[k].size());
            size_t differing = 0;
            int largest = 0;
            for (size_t i = 0; i < fresh.size(); ++i) {
                differing += fresh[i] != sequence[k][i];
                for (int c = 0; c < 4; ++c)
                    largest = std::max(largest, std::abs(fresh[i][c] - sequence[k][i][c]));
            }
            EXPECT_EQ(differing, 0u) << "frame " << k << ": by up to " << largest;
        }
    }
}
