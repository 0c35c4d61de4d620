/*
 * Assembles the fragment programs of the game screen looks. Each is the "common" piece followed by
 * the look's own piece of one GLSL source, with tokens replaced by numbers from the tables here.
 * The text is built on the first call and kept in a function-local static, so the returned
 * references stay valid and later calls cost nothing more.
 */
#include "Render/Effects/Stylize/GameScreenShaderLib.h"

#include "Render/Effects/Common/EffectShaderText.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Stylize_GameScreenPrograms_glsl[];

namespace Tolvane::Core {

namespace {

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_Stylize_GameScreenPrograms_glsl, name);
}

// A 4 x 4 table as four GLSL vec4 columns, each entry scaled, put in place of TOKEN0..TOKEN3.
void putTable(std::string& text, const char* token, const int (&table)[4][4], double scale) {
    // The first index picks the column: DITHER_X0 takes the values -4, 0, -3, 1. Swapping the
    // indices would transpose the pattern.
    for (int x = 0; x < 4; ++x) {
        std::string column = "vec4(";
        for (int y = 0; y < 4; ++y) {
            column += EffectGlslFloat(table[x][y] * scale) + (y < 3 ? ", " : ")");
        }
        EffectReplaceToken(text, token + std::to_string(x), column);
    }
}

}  // namespace

const int GameScreenShaderLib::kEightBitDither[4][4] = {
    {-4, 0, -3, 1},
    {2, -2, 3, -1},
    {-3, 1, -4, 0},
    {3, -1, 2, -2},
};

// Holds each of 0 to 15 once, so the scaled thresholds run from 0 to 15 / 16 = 0.9375 in even
// steps.
const int GameScreenShaderLib::kZXSpectrumThresholds[4][4] = {
    {0, 12, 3, 15},
    {8, 4, 11, 7},
    {2, 14, 1, 13},
    {10, 6, 9, 5},
};

const uint8_t GameScreenShaderLib::kGameBoyPalette[4][3] = {
    {8, 24, 32},
    {52, 104, 86},
    {136, 192, 112},
    {224, 248, 208},
};

const char* GameScreenShaderLib::VertexShader() {
    return Render_Effects_Common_EffectVertexPlainB_glsl;
}

const std::string& GameScreenShaderLib::EightBitFragmentShader() {
    static const std::string text = [] {
        std::string made = piece("common") + piece("eightBit");
        putTable(made, "DITHER_X", kEightBitDither, 1.0);
        return made;
    }();
    return text;
}

const std::string& GameScreenShaderLib::GameBoyFragmentShader() {
    static const std::string text = [] {
        std::string made = piece("common") + piece("gameBoy");
        for (int i = 0; i < 4; ++i) {
            const uint8_t* c = kGameBoyPalette[i];
            // PALETTE_0 becomes vec3 of 8, 24, 32, divided by 255.0. The quotient has no outer
            // parentheses, which matters if the GLSL puts the token after a division.
            EffectReplaceToken(made, "PALETTE_" + std::to_string(i),
                               "vec3(" + EffectGlslFloat(c[0]) + ", " + EffectGlslFloat(c[1]) +
                                   ", " + EffectGlslFloat(c[2]) + ") / 255.0");
        }
        return made;
    }();
    return text;
}

const std::string& GameScreenShaderLib::ZXSpectrumFragmentShader() {
    static const std::string text = [] {
        std::string made = piece("common") + piece("zxSpectrum");
        // Dividing by 16 turns the first column, 0, 12, 3, 15, into 0, 0.75, 0.1875, 0.9375.
        putTable(made, "THRESHOLD_X", kZXSpectrumThresholds, 1.0 / 16.0);
        return made;
    }();
    return text;
}

}  // namespace Tolvane::Core
