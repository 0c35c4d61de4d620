// When a drawable shape rebuilds its mesh (counted by the mesher), its transform and opacity
// bookkeeping, and the painter's program choice for each brush.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLGradientFillBrush.h"
#include "Render/Shape/PLPainter.h"
#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLPatternShader.h"
#include "Render/Shape/PLShape.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Shape/PLSolidStrokeBrush.h"

using namespace Tolvane::Core;

namespace {

// Every frame uses this same time, so a rebuild comes from an edit to the shape, brush or path and
// never from time passing.
const TimeUnit kStart(0.0, 30.0);

// A shape over a 10 x 10 square; each frame is prepare then handleChanged.
struct Fixture {
    // The stroke settings are in place before frame() builds the first mesh, so width 4 and miter
    // limit 4 are the baseline that later edits are measured against.
    Fixture() {
        shape.addPath(PLPath::rect(RectT<double>(0, 0, 10, 10)));
        shape.setBrush(stroke);
        stroke->setWidth(4.0f);
        stroke->setLineJoinStyle(kPLLineJoinMiter);
        stroke->setMiterLimit(4.0f);
        frame();
    }
    // Returns the running total of mesh builds, so a test compares it with an earlier total to see
    // whether this frame built one.
    uint64_t frame() {
        shape.prepareForTime(kStart);
        shape.handleChanged();
        return shape.mesher().constructCount();
    }
    std::shared_ptr<PLSolidStrokeBrush> stroke = std::make_shared<PLSolidStrokeBrush>(1, 0, 0);
    PLShape shape{nullptr};
};

}  // namespace

TEST(PLShape, StrokeWidthAndMiterChangesRebuildOnlyBeyondTheirThresholds) {
    Fixture f;
    const uint64_t built = f.shape.mesher().constructCount();
    EXPECT_EQ(built, 1u);
    EXPECT_EQ(f.frame(), built);  // nothing changed
    f.stroke->setWidth(4.15f);
    EXPECT_EQ(f.frame(), built);
    // This is only 0.1 more than the last setting but 0.25 more than the width that was meshed.
    // The comparison is with the meshed width, so small steps add up until they cause a rebuild.
    f.stroke->setWidth(4.25f);
    EXPECT_EQ(f.frame(), built + 1);
    EXPECT_FLOAT_EQ(f.shape.brushAttr().width, 4.25f);
    f.stroke->setMiterLimit(4.05f);
    EXPECT_EQ(f.frame(), built + 1);
    // The miter threshold lies between the 0.05 step that was ignored and this 0.2 step from the
    // meshed limit of 4.
    f.stroke->setMiterLimit(4.2f);
    EXPECT_EQ(f.frame(), built + 2);
    // Colour and opacity never rebuild.
    f.stroke->setColor(0, 1, 0);
    f.stroke->setOpacity(50);
    EXPECT_EQ(f.frame(), built + 2);
    // On a round join the miter limit does not matter; the join itself does.
    f.stroke->setLineJoinStyle(kPLLineJoinRound);
    EXPECT_EQ(f.frame(), built + 3);
    // Under the miter join a far smaller change forced a rebuild; the round join ignores a jump
    // from 4.2 to 9.
    f.stroke->setMiterLimit(9.0f);
    EXPECT_EQ(f.frame(), built + 3);
    f.stroke->setLineCapStyle(kPLLineCapRound);
    EXPECT_EQ(f.frame(), built + 4);
}

TEST(PLShape, FillRuleAndBrushKindRebuildColoursDoNot) {
    Fixture f;
    const uint64_t built = f.shape.mesher().constructCount();
    auto fill = std::make_shared<PLSolidFillBrush>(1, 0, 0);
    // Replacing the stroke by a fill changes the geometry itself, an interior instead of an
    // outline, so the next frame must mesh again.
    f.shape.setBrush(fill);
    EXPECT_EQ(f.frame(), built + 1);
    EXPECT_EQ(f.shape.brushAttr().type, kPLBrushFill);
    fill->setColor(0, 0, 1);
    EXPECT_EQ(f.frame(), built + 1);
    // The count rises only because a new fill starts with a different rule.
    fill->setFillRule(kPLFillRuleNonZero);
    EXPECT_EQ(f.frame(), built + 2);
}

TEST(PLShape, ReflattenedPathRebuildsTheMesh) {
    PLShape shape(nullptr);
    auto path = std::make_shared<PLPath>();
    path->moveTo({0, 0});
    // A curve is needed here: the polyline that stands for it depends on the zoom.
    path->cubicTo({10, 0}, {10, 10}, {0, 10});
    shape.addPath(path);
    shape.setBrush(std::make_shared<PLSolidFillBrush>(1, 0, 0));
    shape.prepareForTime(kStart);
    shape.handleChanged();
    const uint64_t built = shape.mesher().constructCount();
    // Zoomed 4x: re-flattened, so meshed again.
    shape.scale(4.0f);
    shape.prepareForTime(kStart);
    // The count has already risen without handleChanged, so the mesh is built inside
    // prepareForTime.
    EXPECT_EQ(shape.mesher().constructCount(), built + 1);
}

// Path and brush are both set, so the zero scale alone keeps the mesher from running and makes
// draw() return false.
TEST(PLShape, ScaleZeroIsNeitherMeshedNorDrawn) {
    PLShape shape(nullptr);
    shape.addPath(PLPath::rect(RectT<double>(0, 0, 10, 10)));
    shape.setBrush(std::make_shared<PLSolidFillBrush>(1, 0, 0));
    shape.scale(0.0f);
    shape.prepareForTime(kStart);
    EXPECT_FALSE(shape.drawable());
    EXPECT_EQ(shape.mesher().constructCount(), 0u);
    EXPECT_FALSE(shape.draw());
}

TEST(PLShape, OpacityAndTransformBookkeeping) {
    PLShape shape(nullptr);
    // Settles the state of the new shape first, so the checks below see only the effect of the
    // setters.
    shape.handleChanged();
    // 100 is the opacity a shape starts with, and setting the same value marks nothing.
    shape.setOpacity(100.0f);
    EXPECT_FALSE(shape.stateChanged());
    shape.setOpacity(50.0f);
    EXPECT_TRUE(shape.stateChanged());
    shape.handleChanged();
    shape.setTransform(AffineT<double>());
    EXPECT_TRUE(shape.stateChanged());
    shape.offset({3, 4});
    // The translation sits in the last column, x in row 0 and y in row 1.
    EXPECT_FLOAT_EQ(shape.matrix().at(0, 3), 3.0f);
    EXPECT_FLOAT_EQ(shape.matrix().at(1, 3), 4.0f);
    shape.scale(2.0f);
    EXPECT_FLOAT_EQ(shape.matrix().at(0, 0), 2.0f);
    // The offset stays 3 instead of becoming 6: scaling acts about the shape's own origin, before
    // the translation.
    EXPECT_FLOAT_EQ(shape.matrix().at(0, 3), 3.0f);
    const RectT<double> box = shape.boundingBox();
    EXPECT_EQ(box.x, 0.0);
    EXPECT_EQ(box.width, 0.0);
    const RectT<float> rough = shape.getRoughlyRect();
    EXPECT_EQ(rough.height, 0.0f);
    // No paths: an empty mesh, one empty draw command.
    shape.setBrush(std::make_shared<PLSolidFillBrush>(1, 0, 0));
    shape.prepareForTime(kStart);
    ASSERT_EQ(shape.mesher().drawCommands().size(), 1u);
    EXPECT_EQ(shape.mesher().drawCommands()[0].count, 0u);
}

// The key joins the pattern number and the gradient type. Solid fills and strokes give the same
// key and so share a program, while a gradient brush starts as linear, type 1.
TEST(PLPainter, ProgramKeysByPatternAndGradientType) {
    EXPECT_EQ(PLPainter::programKey(PLSolidFillBrush(1, 0, 0)), "PLPainter_0_1");
    EXPECT_EQ(PLPainter::programKey(PLSolidStrokeBrush(1, 0, 0)), "PLPainter_0_1");
    PLGradientFillBrush gradient;
    EXPECT_EQ(PLPainter::programKey(gradient), "PLPainter_2_1");
    gradient.setGradientType(kPLGradientRadial);
    EXPECT_EQ(PLPainter::programKey(gradient), "PLPainter_2_2");
    gradient.setGradientType(kPLGradientSweep);
    EXPECT_EQ(PLPainter::programKey(gradient), "PLPainter_2_3");
    // No program for another type: no key, nothing painted.
    gradient.setGradientType(static_cast<PLGradientType>(7));
    EXPECT_EQ(PLPainter::programKey(gradient), "");
    EXPECT_EQ(PLPatternShader::CreateShaderByGradient(7), nullptr);
    // Pattern 2 is the gradient pattern, which the pattern factory does not make; gradient shaders
    // come from CreateShaderByGradient.
    EXPECT_EQ(PLPatternShader::CreateShaderByPattern(2), nullptr);
    ASSERT_NE(PLPatternShader::CreateShaderByGradient(2), nullptr);
    EXPECT_EQ(PLPatternShader::CreateShaderByGradient(2)->type(), kPLShaderRadial);
    // Every program binds the two attributes by name.
    for (int type = 1; type <= 5; ++type) {
        const auto shader = PLPatternShader::Create(type);
        EXPECT_NE(shader->getVertexString().find("avertex"), std::string::npos);
        EXPECT_NE(shader->getFragmentString().find("stroke_mask"), std::string::npos) << type;
    }
    // Unlike the two factories above, Create returns a shader even for an unknown type, one whose
    // fragment source holds opaque red.
    EXPECT_NE(PLPatternShader::Create(9)->getFragmentString().find("vec4(1.0, 0.0, 0.0, 1.0)"),
              std::string::npos);
}
