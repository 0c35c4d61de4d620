// The three programs of the game screen (GameScreenEffect) and the tables they are made from.
// The vertex stage hands the texture coordinate on as it stands ("uv"); each fragment stage
// flips its picture reads by "t_flip". The tables are the single source of their numbers: the
// programs are assembled from GameScreenPrograms.glsl with the numbers put in.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

struct GameScreenShaderLib {
    // EightBit's dither, in steps of 0.005, by [x mod 4][y mod 4] of the cell.
    static const int kEightBitDither[4][4];
    // ZXSpectrum's thresholds in sixteenths, by [x mod 4][y mod 4] of the cell.
    static const int kZXSpectrumThresholds[4][4];
    // GameBoy's four shades of green, 8-bit red, green and blue, darkest first.
    static const uint8_t kGameBoyPalette[4][3];

    static const char* VertexShader();
    static const std::string& EightBitFragmentShader();
    static const std::string& GameBoyFragmentShader();
    static const std::string& ZXSpectrumFragmentShader();
};

}  // namespace Tolvane::Core
