// How a set of paths is painted: as a fill or a stroke, with a solid colour, a gradient or a
// texture, at an opacity, with a blend mode and a composite order. Every animatable attribute is
// a keyframe stream in the brush's own parameter group, so template readers fill brushes by match
// name. The shape group prepares a brush each frame and decides with valid whether it paints.
//
// Used on the thread that owns the render tree; no GL resources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/BlendMode.h"

namespace Tolvane::Core {

enum PLBrushType : int32_t { kPLBrushStroke = 0, kPLBrushFill = 1 };
enum PLPatternType : int32_t { kPLPatternSolid = 0, kPLPatternImage = 1, kPLPatternGradient = 2 };
// Only exactly 1 selects non-zero winding; every other value means even-odd.
enum PLFillRule : int32_t { kPLFillRuleNonZero = 1, kPLFillRuleEvenOdd = 2 };
enum PLLineCapStyle : int32_t { kPLLineCapButt = 1, kPLLineCapRound = 2, kPLLineCapSquare = 3 };
enum PLLineJoinStyle : int32_t {
    kPLLineJoinMiter = 1,
    kPLLineJoinRound = 2,
    kPLLineJoinBevel = 3,
};
// How the group stacks the brush's paint against what it drew so far: 2 puts it on top.
using PLCompositeOrder = int32_t;
constexpr PLCompositeOrder kPLCompositeAbove = 2;

class PLBrush : public NamedStreamCollector {
public:
    PLBrush(PLBrushType brushType, PLPatternType patternType, const char* matchName);
    PLBrush& operator=(const PLBrush&) = delete;
    ~PLBrush() override;

    // Evaluates the streams at the time; the brush is marked changed when a value moved.
    virtual void prepareForTime(const TimeUnit& time);
    // Whether the brush paints anything at all.
    virtual bool valid() const = 0;
    // A new brush of the same class evaluating to the same values, with a new id.
    virtual std::shared_ptr<PLBrush> copy() const = 0;

    void setCompositeOrder(PLCompositeOrder order);
    void setBlendMode(BlendMode mode);
    void setOpacity(float percent);

    PLBrushType brushType() const { return mBrushType; }
    PLPatternType patternType() const { return mPatternType; }
    float opacity() const { return mOpacity; }  // percent
    const std::string& id() const { return mId; }
    BlendMode blendMode() const { return static_cast<BlendMode>(mBlendMode); }
    PLCompositeOrder compositeOrder() const { return mCompositeOrder; }
    const std::shared_ptr<KeyframeStream>& opacityStream() const { return mOpacityStream; }

protected:
    // The copy's group holds deep copies of the streams under their own match names; the
    // evaluated values other than the types and the opacity start afresh.
    PLBrush(const PLBrush& other);

    // Stream helpers: store the value as the stream's only (default) value.
    static void setNumberDefault(const std::shared_ptr<KeyframeStream>& stream, double value);
    // Evaluates a float field; true when it moved by more than 1e-6.
    static bool loadFloat(const std::shared_ptr<KeyframeStream>& stream, int64_t ms, float& field);

    PLBrushType mBrushType;
    PLPatternType mPatternType;
    float mOpacity = 100.0f;
    std::string mId;
    int mBlendMode = kBlendNormal;
    int mCompositeOrder = kPLCompositeAbove;
    std::shared_ptr<KeyframeStream> mOpacityStream;
    std::shared_ptr<KeyframeStream> mCompositeStream;
    std::shared_ptr<KeyframeStream> mBlendModeStream;
};

}  // namespace Tolvane::Core
