/*
 * Redraws a layer as coarse cells in the look of an old game screen. The constructor sets up three
 * passes, and each frame drawSelf picks one by Screen Type, gives it the cell counts (layer size
 * divided by Pixel Size) and draws. Only the GameBoy look needs a second texture, the dither
 * table, which is made on its first draw and kept until unprepare or destruction. This object owns
 * that GL texture by its raw name, so creating and deleting it go through one pair of methods.
 */
#include "Render/Effects/Stylize/GameScreenEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Stylize/GameScreenShaderLib.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<GameScreenEffect> GameScreenEffectHelper(GameScreenEffect::kMatchName);

// The dither table is this many cells across and down.
constexpr int kBayerSide = 8;

// Gives each look its own key, such as "ZE_Game_Screen_GameBoy", to keep the three programs apart.
std::string programKey(const char* look) {
    return std::string(GameScreenEffect::kMatchName) + look;
}

}  // namespace

// The upload reads kBayerSide * kBayerSide = 64 bytes from this array with no check, so the two
// must change together.
const uint8_t GameScreenEffect::kBayerColors[64] = {
    0,   118, 30,  151, 15,  126, 36,  160,  // row 0
    185, 56,  220, 85,  194, 64,  230, 93,   // row 1
    41,  168, 18,  133, 48,  177, 24,  143,  // row 2
    240, 100, 203, 70,  248, 108, 212, 77,   // row 3
    17,  129, 38,  164, 10,  122, 33,  154,  // row 4
    199, 67,  235, 96,  190, 60,  226, 89,   // row 5
    54,  181, 26,  146, 46,  171, 21,  138,  // row 6
    255, 113, 216, 80,  244, 105, 207, 75,   // row 7
};

const ParameterTable<GameScreenEffect>& GameScreenEffect::Parameters() {
    using Row = ParameterTable<GameScreenEffect>::Row;
    static const ParameterTable<GameScreenEffect> table({
        Row::Integer(2, "Screen Type", &GameScreenEffect::mScreenTypeValue, 0),
        Row::Number(3, "Pixel Size", &GameScreenEffect::mPixelSize, 5.0),
    });
    return table;
}

GameScreenEffect::GameScreenEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mEightBit(programKey("_EightBit"), GameScreenShaderLib::EightBitFragmentShader(),
                EffectPassNaming::kB, GameScreenShaderLib::VertexShader()),
      mGameBoy(programKey("_GameBoy"), GameScreenShaderLib::GameBoyFragmentShader(),
               EffectPassNaming::kB, GameScreenShaderLib::VertexShader()),
      mZXSpectrum(programKey("_ZXSpectrum"), GameScreenShaderLib::ZXSpectrumFragmentShader(),
                  EffectPassNaming::kB, GameScreenShaderLib::VertexShader()) {
    buildShader();
    Parameters().create(*mStreamGroup, mParameters);
}

// mBayerTexture is left at 0 in the copy. Sharing the name would have both destructors delete one
// texture; the copy makes its own when it needs it.
GameScreenEffect::GameScreenEffect(const GameScreenEffect& other)
    : RenderEffect(other),
      mEightBit(other.mEightBit),
      mGameBoy(other.mGameBoy),
      mZXSpectrum(other.mZXSpectrum) {}

GameScreenEffect::~GameScreenEffect() { deleteBayerTexture(); }

// All three are registered whatever the Screen Type is, as the type is a parameter that is loaded
// again for every frame.
void GameScreenEffect::buildShader() {
    mEightBit.registerProgram(mParent);
    mGameBoy.registerProgram(mParent);
    mZXSpectrum.registerProgram(mParent);
}

// Leaves texture unit 0 active with no 2D texture bound. drawSelf calls it before the pass begins,
// so it cannot undo a binding made by begin.
void GameScreenEffect::createBayerTexture() {
    if (mBayerTexture != 0) return;
    OpenGLSuite* gl = Driver::GL();
    gl->glGenTextures(1, &mBayerTexture);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mBayerTexture);
    // One byte per texel: rows of 8 bytes are not 4-byte aligned in general.
    GLint alignment = 4;
    // Pixel store settings belong to the whole context, so the current value is saved here and put
    // back after the upload.
    gl->glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Luminance is the one-channel format of both OpenGL ES 2 and 3; the program reads red.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, kBayerSide, kBayerSide, 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, kBayerColors);
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    // Exactly one entry per cell, the table repeated every 8 cells.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // The default minification filter expects mipmaps. Only level 0 is uploaded, so without
    // GL_NEAREST or GL_LINEAR the texture would be incomplete.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL ES 2 allows GL_REPEAT only for power-of-two sizes, which 8 x 8 meets.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

void GameScreenEffect::deleteBayerTexture() {
    if (mBayerTexture != 0) Driver::GL()->glDeleteTextures(1, &mBayerTexture);
    // The zero lets createBayerTexture make a new texture later, and makes a second call, as from
    // the destructor after unprepare, do nothing.
    mBayerTexture = 0;
}

void GameScreenEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool GameScreenEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    const float ps = mPixelSize;
    // Written as a negation so that NaN is refused along with 0 and negative sizes.
    if (!(ps > 0.0f)) {
        // The limits keep the cast within the range of int. A NaN comes out of fmin as 1e9 and is
        // logged as 1000000000; -0.5 is logged as 0.
        mSizeLog.once(*this, static_cast<int>(std::fmax(std::fmin(ps, 1e9f), -1e9f)),
                      "Pixel Size %d leaves no cells; the layer is kept");
        return false;
    }
    mSizeLog.clear();
    const Vec2i size = EffectLayerSize(*this);
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    // A stored 1 becomes kGameBoy and 2 becomes kZXSpectrum. The default 0 becomes -1, which
    // matches neither and so draws the eight-bit look.
    const int type = mScreenTypeValue - 1;
    if (type == kGameBoy) createBayerTexture();
    EffectPass& pass =
        type == kGameBoy ? mGameBoy : (type == kZXSpectrum ? mZXSpectrum : mEightBit);
    GLShader* shader = pass.begin(mParent, *input, true, false, "t0");
    if (shader == nullptr) return false;
    shader->setUniform2f("viewSize", w, h);
    if (type == kGameBoy) {
        // Cells across and down, and the same counts computed from the shorter side.
        float z = 0.0f;
        float v = 0.0f;
        // Both branches come to w / ps and h / ps, apart from rounding. For 200 x 100 and a size
        // of 5, z is 20 * 200 / 100 = 40 and v is 20.
        if (w < h) {
            z = w / ps;
            v = (w / ps) * h / w;
        } else {
            z = (h / ps) * w / h;
            v = h / ps;
        }
        shader->setUniform4f("res", w / ps, h / ps, z, v);
        pass.bindTexture("t1", mBayerTexture, 1);
    } else if (type == kZXSpectrum) {
        shader->setUniform2f("resolution", w / ps, h / ps);
    } else {
        // Every other value draws the eight-bit look, with the cell count it needs.
        const float m = std::max(w, h);
        // For 1920 x 1080 and a size of 5, m / ps is 384, which gives 384 by 384 * 1080 / 1920 =
        // 216 cells.
        shader->setUniform2f("size", (m / ps) * w / m, (m / ps) * h / m);
    }
    // The sign tells the fragment program which way up to read the picture.
    shader->setUniform1f("t_flip", input->upsideDown ? -1.0f : 1.0f);
    pass.draw();
    return true;
}

void GameScreenEffect::unprepare() {
    // Uses GL, so the context must be current. A later GameBoy draw makes the texture again.
    deleteBayerTexture();
    mEightBit.release();
    mGameBoy.release();
    mZXSpectrum.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
