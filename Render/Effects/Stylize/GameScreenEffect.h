// "ZE_Game_Screen": the picture cut into square cells of Pixel Size layer pixels, each redrawn
// in a restricted palette, opaque. Screen Type 1 is GameBoy (four greens, an 8 x 8 ordered
// dither read from a one-channel texture of kBayerColors), 2 ZXSpectrum (two colours per block
// of 4 x 4 cells, normal or bright), 3 and any other value EightBit (four levels per channel
// over a 4 x 4 dither). The cells follow the layer's size in template pixels, whatever the
// render resolution. A Pixel Size of 0 or less leaves no cells: the input passes, with one log
// line.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GameScreenEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Game_Screen";
    enum Parameter { kScreenType, kPixelSize };
    // Screen Type - 1.
    enum ScreenType { kGameBoy = 0, kZXSpectrum = 1, kEightBit = 2 };
    // GameBoy's dither thresholds, an 8 x 8 grid row by row: the cells in the order of the
    // standard Bayer matrix, with these byte values.
    static const uint8_t kBayerColors[64];
    static const ParameterTable<GameScreenEffect>& Parameters();

    explicit GameScreenEffect(RenderLayer* layer);
    GameScreenEffect(const GameScreenEffect& other);
    ~GameScreenEffect() override;

    // Registers the three programs ("_EightBit", "_GameBoy", "_ZXSpectrum").
    void buildShader();
    // Makes the 8 x 8 dither texture when there is none.
    void createBayerTexture();

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    GLuint bayerTexture() const { return mBayerTexture; }

private:
    void deleteBayerTexture();

    EffectPass mEightBit;
    EffectPass mGameBoy;
    EffectPass mZXSpectrum;
    GLuint mBayerTexture = 0;
    EffectValueLog mSizeLog;

    // The parameters of the frame: Screen Type as stored, and the cell size.
    int32_t mScreenTypeValue = 0;
    float mPixelSize = 5.0f;
};

}  // namespace Tolvane::Core
