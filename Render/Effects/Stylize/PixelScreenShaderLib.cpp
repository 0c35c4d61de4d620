/*
 * Gives access to the two shader texts, which are global arrays, so the returned pointers stay
 * valid throughout the run and are not the caller's to free.
 */
#include "Render/Effects/Stylize/PixelScreenShaderLib.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Stylize_PixelScreenShadowMask_glsl[];

namespace Tolvane::Core {

const char* PixelScreenShaderLib::VertexShader() {
    return Render_Effects_Common_EffectVertexPlainB_glsl;
}

const char* PixelScreenShaderLib::ShadowMaskFragmentShader() {
    return Render_Effects_Stylize_PixelScreenShadowMask_glsl;
}

}  // namespace Tolvane::Core
