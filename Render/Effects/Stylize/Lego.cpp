/*
 * Draws the picture as bricks by handing one program the canvas size and a whole number of bricks
 * for each side. The constructor creates the parameter stream and registers the program,
 * prepareForFrame() loads Brick Size, and drawSelf() converts it and derives the grid. drawSelf()
 * uses the size loaded last, so it relies on prepareForFrame() having run for the frame.
 */
#include "Render/Effects/Stylize/Lego.h"

#include <algorithm>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Stylize_LegoFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<Lego> LegoHelper(Lego::kMatchName);

}  // namespace

const ParameterTable<Lego>& Lego::Parameters() {
    using Row = ParameterTable<Lego>::Row;
    static const ParameterTable<Lego> table({
        Row::Integer(1, "Brick Size", &Lego::mBrickSize, 30),
    });
    return table;
}

Lego::Lego(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mPass(kMatchName, Render_Effects_Stylize_LegoFragment_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

Lego::Lego(const Lego& other) : RenderEffect(other), mPass(other.mPass) {}

Lego::~Lego() = default;

void Lego::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool Lego::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    // The check is made on the converted size, since that is the divisor below and integer
    // division by zero is undefined.
    const int brick = mParent->convertByResolutionRatio(mBrickSize);
    if (brick <= 0) {
        mSizeLog.once(*this, mBrickSize, "Brick Size %d leaves no bricks; the layer is kept");
        return false;
    }
    mSizeLog.clear();
    const Vec2i canvas = EffectCanvasSize(*this);
    GLShader* shader = mPass.begin(mParent, *input, true, false, "videoTexture");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(canvas.x), static_cast<float>(canvas.y));
    if (canvas.x / brick == 0 || canvas.y / brick == 0) {
        mGridLog.once(*this, mBrickSize, "Brick Size %d exceeds the layer: one brick across");
    }
    // Integer division drops the remainder: a canvas 1000 wide with bricks of 30 gives 33 columns,
    // each about 30.3 wide. A brick of 1200 gives 0, which max() lifts to 1.
    shader->setUniform2f("gridRes", static_cast<float>(std::max(canvas.x / brick, 1)),
                         static_cast<float>(std::max(canvas.y / brick, 1)));
    mPass.draw();
    return true;
}

void Lego::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
