// "ZE_Shape_Echo": cuts the layer's picture with one of nine distance-field shapes and repeats
// the cut-out as up to 20 echoes, each moved, scaled, turned, resized and faded a step further
// than the one before, with a soft shadow or a stroke along the shape's edge. One fragment
// program per shape type (registered under "ZE_Shape_Echo_<type>") draws background and echoes
// in one pass, the last echo first so that echo 0, the untransformed picture, lies on top.
//
// Lengths are layer pixels, converted by the tree's resolution ratio when drawn; every scalar,
// the pop-ups included, is read as stored (Fill Type 1 keeps the picture outside the shape, Edge
// Type 1 draws a shadow, Transparent Background 1 hides the unechoed picture). A Shape Type
// outside 1..9 (the stored default 0 among them) has no program: the effect then draws nothing
// and the input passes, with one log line. Instances is held to 0..20, the size of the echo
// table. The program needs kUniformVectors fragment uniform vectors, more than OpenGL ES 2
// promises (16): a driver with fewer skips the effect with one log line.
//
// Drawing thread only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class ShapeEcho : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Shape_Echo";
    // The shapes, as Shape Type stores them.
    enum ShapeType {
        kCircle = 1,
        kRing,
        kCross,
        kTriangle,
        kRectangle,
        kHexagon,
        kOctagon,
        kUpsideDownT,
        kChevron,
    };
    // The echo table and the program's "transforms" array hold this many echoes.
    static constexpr int kMaxInstances = 20;
    // Fragment uniform vectors the program declares, each uniform counted whole (20 mat3 of the
    // echo table, the shape matrix, and fifteen vectors and scalars).
    static constexpr int kUniformVectors = 78;

    enum Parameter {
        kShapeType,
        kShapeSize1,
        kShapeSize2,
        kCenter,
        kRotation,
        kFillType,
        kTransparentBackground,
        kEdgeType,
        kShadowSize,
        kShadowColor,
        kShadowOpacity,
        kStrokeSize,
        kStrokeColor,
        kStrokeOpacity,
        kInstances,
        kSize1Offset,
        kSize2Offset,
        kPosXOffset,
        kPosYOffset,
        kScaleXOffset,
        kScaleYOffset,
        kRotationOffset,
        kOpacityOffset,
    };
    static const ParameterTable<ShapeEcho>& Parameters();

    // The shape's distance function (GLSL); empty for a value outside 1..9.
    static std::string shapeFunc(int type);
    // The fragment program of a shape type; empty for a value outside 1..9.
    static std::string fragmentSource(int type);
    // The program key of a shape type: the match name, "_" and the type.
    static std::string programKey(int type);
    // Whether a driver with that many fragment uniform vectors can run the program.
    static bool uniformsFit(int maxFragmentUniformVectors) {
        return maxFragmentUniformVectors >= kUniformVectors;
    }

    explicit ShapeEcho(RenderLayer* layer);
    ShapeEcho(const ShapeEcho& other);
    ~ShapeEcho() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    int shapeType() const { return mShapeType; }
    int instances() const { return mInstances; }

protected:
    // The driver's GL_MAX_FRAGMENT_UNIFORM_VECTORS, asked once per process; a subclass may give
    // another limit (a driver that offers fewer).
    virtual int fragmentUniformVectors() const;

private:
    // Registers the program of a shape type in the tree's shader manager.
    void addShaderToManager(int type) const;
    void setUniforms(GLShader& shader, const Vec2i& canvas);

    EffectPass mPass;
    int mShapeType = kCircle;
    int mInstances = 5;
    EffectValueLog mTypeLog;
    EffectValueLog mInstancesLog;
    EffectValueLog mUniformLog;

    // The parameters of the frame, as the template stores them.
    float mShapeTypeValue = 0.0f;
    float mShapeSize1 = 300.0f;
    float mShapeSize2 = 50.0f;
    Vec2T<float> mCenter;
    float mRotation = 0.0f;
    float mFillType = 2.0f;
    float mTransparentBackground = 0.0f;
    float mEdgeType = 1.0f;
    float mShadowSize = 100.0f;
    ColorT<float> mShadowColor = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    float mShadowOpacity = 0.4f;
    float mStrokeSize = 10.0f;
    ColorT<float> mStrokeColor = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    float mStrokeOpacity = 1.0f;
    float mInstancesValue = 5.0f;
    float mSize1Offset = 0.0f;
    float mSize2Offset = 0.0f;
    float mPosXOffset = 0.0f;
    float mPosYOffset = 0.0f;
    float mScaleXOffset = 0.1f;
    float mScaleYOffset = 0.1f;
    float mRotationOffset = 0.0f;
    float mOpacityOffset = 0.0f;

    AffineT<float> mEchoes[kMaxInstances];
};

}  // namespace Tolvane::Core
