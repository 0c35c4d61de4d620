/*
 * Assembles mosaic programs from named pieces of one shader text and caches them by key.
 * getShader() looks the key up and, on a miss, has createShader() join VertexSource() and
 * FragmentSource() into a new program, which it stores.
 */
#include "Render/Effects/Stylize/MosaicShaderManager.h"

#include "Render/Effects/Common/EffectShaderText.h"

extern const char Render_Effects_Stylize_MosaicProgram_glsl[];

namespace Tolvane::Core {

namespace {

std::string piece(const char* name) {
    return EffectGlslPiece(Render_Effects_Stylize_MosaicProgram_glsl, name);
}

// The result is pasted into the shader as an expression; without a transition it is the constant
// 1.0.
const char* transitionCall(int type) {
    switch (type) {
        case 1:
            return "linearTransition(centre)";
        case 2:
            return "radialInTransition(centre)";
        case 3:
            return "radialOutTransition(centre)";
        default:
            return "1.0";
    }
}

}  // namespace

std::string MosaicShaderManager::VertexSource() { return piece("vertex"); }

std::string MosaicShaderManager::FragmentSource(const MosaicRenderParam& key) {
    std::string dissolve = piece("dissolve");
    // The call has the same name with or without feathering, so both transition pieces have to
    // define it.
    EffectReplaceToken(dissolve, "TRANSITION", transitionCall(key.transitionType));
    std::string cells;
    std::string step;
    if (key.shapeType == 1 || key.shapeType == 2) {
        cells = piece(key.shapeType == 1 ? "squareCells" : "triangleCells");
        step = piece("cellStep");
    }
    std::string main = piece("main");
    // With no cell shape the step is empty, and the token's line vanishes from main.
    EffectReplaceToken(main, "CELL_STEP\n", step);
    // GLSL needs a function declared before its use, so the transitions precede the dissolve that
    // calls them and main comes last.
    return piece("common") + piece(key.feather ? "transitionsFeathered" : "transitionsHard") +
           dissolve + piece("colour") + cells + main;
}

std::shared_ptr<GLShader> MosaicShaderManager::getShader(const MosaicRenderParam& key) {
    // A linear search over whole keys: shape types 5 and 7 yield the same text but take two
    // entries.
    for (auto& entry : mEntries) {
        if (!(entry.first == key)) continue;
        if (entry.second) return entry.second;
        entry.second = createShader(key);
        return entry.second;
    }
    mEntries.emplace_back(key, createShader(key));
    return mEntries.back().second;
}

std::shared_ptr<GLShader> MosaicShaderManager::createShader(const MosaicRenderParam& key) {
    auto program = std::make_shared<GLShader>(VertexSource(), FragmentSource(key), false);
    // The locations are fixed before the program is handed out, ahead of its first use.
    program->addAttributeBinding("position", 0);
    program->addAttributeBinding("input_uv", 1);
    return program;
}

}  // namespace Tolvane::Core
