// Past the bound of kept geometry (KeptGeometry), shape layers let go of theirs once drawn and
// build it again when next drawn: the frames a tree draws one after another, as an export draws
// them, keep their pixels, each equal to the same frame drawn without the bound and to the frame
// drawn in a fresh tree, and what the layers keep after each frame stays within the bound.
//
// The files (support/ShapeCostTemplates): six layers of a ZE2 grid of 66 x 60 circles made by two
// repeaters under one fill each (the copies and a meshed union per layer); and the layers whose
// routes the frame's union budget decides (BudgetDecidedFillsJson: meshes that fail their check
// and take the coverage route after their union, meshes admitted one after another until the
// budget runs out, four more drawn first in frame 0 alone), where a mesh built again must take
// the same route as the one kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/KeptGeometry.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Import/RenderContext.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "support/ShapeCostTemplates.h"
#include "support/TemplateTreeTest.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr int kFrames = 4;

class KeptGeometryBound : public TemplateTreeTest {
protected:
    void TearDown() override {
        KeptGeometry::setBound(-1);
        GLTest::TearDown();
    }

    // Frame k drawn by the context, its RGBA pixels; kept, the bytes its shape layers keep after
    // it (their own count, not the account's).
    std::vector<Rgba8> frame(RenderContext& context, int k, int64_t* kept = nullptr) {
        const double fps = context.frameRate();
        context.draw(nullptr, TimeUnit(k / fps, fps));
        EXPECT_LE(KeptGeometry::total(), KeptGeometry::bound());
        if (kept != nullptr) {
            *kept = 0;
            for (RenderLayer* layer : context.layers()) {
                if (auto* shapes = dynamic_cast<RenderShapeLayer*>(layer))
                    *kept += shapes->keptGeometryBytes();
            }
        }
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        EXPECT_TRUE(output);
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    // Frames 0 to kFrames - 1 drawn in one tree, with what was kept after each.
    std::vector<std::vector<Rgba8>> sequence(std::vector<int64_t>& kept) {
        std::vector<std::vector<Rgba8>> frames;
        kept.assign(kFrames, 0);
        testing::internal::CaptureStdout();
        {
            std::unique_ptr<RenderContext> context = open();
            if (context) {
                for (int k = 0; k < kFrames; ++k) frames.push_back(frame(*context, k, &kept[k]));
            }
        }
        testing::internal::GetCapturedStdout();
        return frames;
    }

    static size_t differing(const std::vector<Rgba8>& a, const std::vector<Rgba8>& b) {
        if (a.size() != b.size()) return std::max(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }
};

}  // namespace

TEST_F(KeptGeometryBound, LayersPastTheBoundLetGoAndDrawTheSameFrames) {
    const struct {
        const char* name;
        const char* fileName;
        std::string text;
    } files[] = {
        {"six circle grids", "ze.json", CircleGridLayersJson(6, 66, 60)},
        {"budget-decided fills", "data.json", BudgetDecidedFillsJson(24, 4, kFrames)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        mFolder.write(file.fileName, file.text);
        KeptGeometry::setBound(std::numeric_limits<int64_t>::max());
        std::vector<int64_t> unboundedKept;
        const std::vector<std::vector<Rgba8>> unbounded = sequence(unboundedKept);
        ASSERT_EQ(unbounded.size(), static_cast<size_t>(kFrames));
        const int64_t most = *std::max_element(unboundedKept.begin(), unboundedKept.end());
        ASSERT_GT(most, 0);

        // Half of what they keep without it: some layers keep theirs, the rest let go.
        const int64_t bound = most / 2;
        KeptGeometry::setBound(bound);
        std::vector<int64_t> kept;
        const std::vector<std::vector<Rgba8>> bounded = sequence(kept);
        ASSERT_EQ(bounded.size(), static_cast<size_t>(kFrames));
        for (int k = 0; k < kFrames; ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            EXPECT_GT(kept[k], 0);
            EXPECT_LE(kept[k], bound);
            EXPECT_EQ(differing(bounded[k], unbounded[k]), 0u);
            if (k == 0) continue;
            std::vector<Rgba8> fresh;
            testing::internal::CaptureStdout();
            {
                std::unique_ptr<RenderContext> context = open();
                if (context) fresh = frame(*context, k);
            }
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(differing(fresh, bounded[k]), 0u);
        }
    }
}
