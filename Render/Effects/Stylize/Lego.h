// "ZE_Lego": the picture as a wall of toy bricks seen from above. The canvas holds canvas ÷ Brick
// Size bricks across and down (whole numbers, the bricks stretched slightly to fill it); each
// brick takes one colour of the picture and gets a shaded stud with a rim and a shadow, and
// darker bands along its right and top edges. Brick Size is in layer pixels, converted by the
// resolution ratio; a size that converts to 0 or less would divide by zero: the input passes,
// with one log line. A brick larger than the canvas counts as one brick across that side.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class Lego : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Lego";
    enum Parameter { kBrickSize };
    static const ParameterTable<Lego>& Parameters();

    explicit Lego(RenderLayer* layer);
    Lego(const Lego& other);
    ~Lego() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    EffectPass mPass;
    EffectValueLog mSizeLog;
    EffectValueLog mGridLog;
    int32_t mBrickSize = 30;
};

}  // namespace Tolvane::Core
